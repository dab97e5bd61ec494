#pragma once
// The audio output: one device, its voices and the listener. Mixing runs on the device's own
// thread; `update` once a frame refills streamed voices, advances fades and notices ended clips.
// Without any device the output runs silent: voices still start, time out and end as if heard.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/audio/clip.hpp"
#include "engine/result.hpp"

namespace engine::audio {

enum class VolumeScale : uint8_t { Linear, Decibels };

struct Volume {
    VolumeScale scale = VolumeScale::Linear;
    float value = 1.0f;

    static Volume linear(float v) { return {VolumeScale::Linear, v}; }
    static Volume decibels(float db) { return {VolumeScale::Decibels, db}; }
    // Amplitude factor; negative or non-finite values are silence.
    float as_linear() const;
};

struct VoiceSettings {
    bool loop = false;
    float volume = 1.0f;  // linear amplitude factor
    float speed = 1.0f;   // playback rate; pitch follows
    bool paused = false;
    bool muted = false;
    // Spatial voices are heard from `position` through the listener; flat ones the same in both
    // ears.
    bool spatial = false;
    glm::vec3 position{0.0f};    // metres, world space
    float spatial_scale = 1.0f;  // stretches the distance to the listener
    float start = 0.0f;          // seconds into the clip
    float duration = 0.0f;       // seconds to play; 0 plays to the end
};

struct VoiceId {
    uint32_t slot = UINT32_MAX;
    uint32_t generation = 0;

    bool valid() const { return slot != UINT32_MAX; }
    bool operator==(const VoiceId&) const = default;
};

// Where the sounds are heard: a transform and two ear offsets in its own space (x to the right,
// y up, looking along -z). The mixer hears from the point between the ears and takes the line
// from the left ear to the right one as its right-hand axis.
struct Listener {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 left_ear{-0.1f, 0.0f, 0.0f};
    glm::vec3 right_ear{0.1f, 0.0f, 0.0f};
};

// Names of the output devices the system offers, in its order.
std::vector<std::string> output_devices();

class Output {
public:
    static constexpr uint32_t max_voices = 128;
    // Distance (metres) at which a spatial voice plays at its own volume.
    static constexpr float reference_distance = 2.0f;

    // Opens `device` (empty: the system default), else the default, else runs silent.
    static Output open(std::string_view device = {});
    static Output silent_output();
    // Renders into memory through `render` instead of a sound card.
    static Result<Output> open_loopback(uint32_t sample_rate = 48000, uint16_t channels = 2);

    Output(Output&&) noexcept;
    Output& operator=(Output&&) noexcept;
    ~Output();

    bool silent() const;
    bool loopback() const;
    const std::string& device() const;  // empty when silent
    uint16_t channels() const;          // of the loopback rendering; 2 otherwise

    // Loopback only: mixes the next out.size() / channels() frames, -1 .. 1.
    void render(std::span<float> out);

    // Fails when the clip does not decode or every voice is busy.
    Result<VoiceId> play(const AudioClip& clip, const VoiceSettings& settings);
    void stop(VoiceId voice);
    // False once the clip ended, the voice was stopped or the id is stale.
    bool active(VoiceId voice) const;
    uint32_t active_voices() const;
    // The voices the output could make (OpenAL may give fewer than max_voices).
    uint32_t voice_limit() const;

    // Moves the volume to `linear` over `fade_seconds` (0: at once).
    void set_volume(VoiceId voice, float linear, float fade_seconds = 0.0f);
    float volume(VoiceId voice) const;  // current, part way through a fade
    void set_speed(VoiceId voice, float speed);
    void set_paused(VoiceId voice, bool paused);
    void set_muted(VoiceId voice, bool muted);
    void set_position(VoiceId voice, glm::vec3 position);

    void set_listener(const Listener& listener);

    // seconds: real time since the last update.
    void update(float seconds);

private:
    struct Impl;
    explicit Output(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::audio
