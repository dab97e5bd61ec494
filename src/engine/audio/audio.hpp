#pragma once
// Sound as components. An entity with an AudioPlayer and PlaybackSettings starts playing in the
// next PostUpdate; the engine then gives it an AudioSink (flat) or a SpatialAudioSink (heard from
// its GlobalTransform through the SpatialListener), through which it is changed while it plays.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/app.hpp"
#include "engine/asset.hpp"
#include "engine/audio/clip.hpp"
#include "engine/audio/output.hpp"
#include "engine/commands.hpp"
#include "engine/query.hpp"
#include "engine/system.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace engine::audio {

enum class PlaybackMode : uint8_t {
    Once,     // play to the end; the entity stays, its sink reads finished
    Loop,     // play forever
    Despawn,  // despawn the entity (and its children) when the clip ends
};

struct PlaybackSettings {
    PlaybackMode mode = PlaybackMode::Once;
    Volume volume;  // linear 1
    float speed = 1.0f;
    bool paused = false;
    bool muted = false;
    bool spatial = false;
    std::optional<float> spatial_scale;   // none: distances as they are
    std::optional<float> start_position;  // seconds into the clip; none: from the start
    std::optional<float> duration;        // seconds to play; none: the whole clip

    static PlaybackSettings once() { return {}; }
    static PlaybackSettings loop() { return with_mode(PlaybackMode::Loop); }
    static PlaybackSettings despawn() { return with_mode(PlaybackMode::Despawn); }
    static PlaybackSettings with_mode(PlaybackMode m) {
        PlaybackSettings s;
        s.mode = m;
        return s;
    }
};

struct AudioPlayer {
    Handle<AudioClip> clip;
};

// Live controls of a playing flat sound; changes reach the voice in the next PostUpdate.
struct AudioSink {
    float volume = 1.0f;  // linear; the level the voice moves to
    float fade = 0.0f;    // seconds a volume change takes; 0: at once
    float speed = 1.0f;
    bool paused = false;
    bool muted = false;
    bool finished = false;  // set by the engine when a Once clip has ended
};

// The same controls for a spatial sound.
struct SpatialAudioSink : AudioSink {};

// Put on the entity the sounds are heard from (the camera). Ear offsets are metres in the
// entity's own space: x right, y up, looking along -z.
struct SpatialListener {
    glm::vec3 left_ear{-0.1f, 0.0f, 0.0f};
    glm::vec3 right_ear{0.1f, 0.0f, 0.0f};

    static SpatialListener with_gap(float metres) {
        return {{-metres / 2, 0.0f, 0.0f}, {metres / 2, 0.0f, 0.0f}};
    }
};

// The output device: which one is wanted, which is open, and what the system offers.
struct AudioDevice {
    std::string chosen;              // wanted device name; empty: the system default
    std::string opened;              // the device in use; empty while silent
    std::vector<std::string> names;  // the system's devices as of the last refresh
    bool reopen = false;             // set to reopen with `chosen` in the next frame

    void refresh() { names = output_devices(); }
};

enum class OutputKind : uint8_t {
    Device,    // the chosen or default device, silent when there is none
    Loopback,  // rendered into memory on request (tests, offline rendering)
    Silent,    // no device at all (automated runs)
};

// The open output and the voices of the playing entities. Systems of this module only.
struct AudioOutput {
    struct Playing {
        VoiceId voice;
        AudioSink applied;  // what the voice was last told
        bool spatial = false;
        glm::vec3 position{0.0f};
    };

    OutputKind kind = OutputKind::Device;
    Output output;
    std::unordered_map<Entity, Playing, EntityHash> playing;
    std::unordered_map<uint64_t, bool> failed_clips;  // asset id -> warned once
};

// Marks a player whose clip could not be played, so it is not tried again every frame.
struct PlaybackFailed {};

// The chain in PostUpdate that reopens the device, follows the listener, updates and starts voices.
struct AudioSystems {};

struct AudioPlugin : Plugin {
    std::string device;  // wanted device; empty: the system default
    OutputKind output = OutputKind::Device;

    void build(App& app) override;
};

// Systems, PostUpdate, after transform propagation, in this order.
void reopen_audio(ResMut<AudioDevice> device, ResMut<AudioOutput> out);
void update_listener(Query<const SpatialListener&, const GlobalTransform&> listeners,
                     ResMut<AudioOutput> out);
void start_players(
    Commands commands,
    Query<Entity, const AudioPlayer&, const PlaybackSettings&, const GlobalTransform*,
          Without<AudioSink>, Without<SpatialAudioSink>, Without<PlaybackFailed>>
        players,
    Res<Assets<AudioClip>> clips, ResMut<AudioOutput> out);
void update_voices(Commands commands,
                   Query<Entity, const PlaybackSettings&, const AudioSink*, const SpatialAudioSink*,
                         const GlobalTransform*, With<AudioPlayer>>
                       players,
                   Res<Time<Real>> time, ResMut<AudioOutput> out);

}  // namespace engine::audio
