#pragma once
// The sound effects of a match: the sound table built from the data set's clips, its effect list
// and the map, cue playback by name (flat or positional, with surface variants, a hearing
// distance and a cap of live sounds), and the systems that turn the match's messages into cues.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/app.hpp"
#include "engine/asset.hpp"
#include "engine/audio/audio.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "level/level.hpp"
#include "pex/pex.hpp"
#include "view/shot.hpp"

namespace pugi {
class xml_node;
}

namespace vorl::profile {
struct Profile;
}

namespace vorl::audio {

using engine::Entity;
using ClipHandle = engine::Handle<engine::audio::AudioClip>;

// ---- records --------------------------------------------------------------------------------

// What the effect list says of one cue.
struct Cue {
    float distance = 40.0f;  // hearing distance, metres
    bool flat = false;       // always heard the same in both ears
};

// The ten surface codes and their names, in code order; every other polygon is concrete.
inline constexpr std::string_view kSurfaceNames[10] = {"con", "drt", "met", "wod", "pnt",
                                                       "snd", "snw", "wat", "gls", "fsh"};
// The surface whose cue a missing variant falls back to, by code.
inline constexpr std::uint8_t kSurfaceFallback[10] = {0, 0, 0, 0, 0, 0, 5, 0, 2, 7};

// A map polygon of a non-concrete surface: code 1 to 9, three or more points in metres, Y up.
struct SurfacePoly {
    std::uint8_t material = 0;
    std::vector<glm::vec3> points;
};

// A 2 m cell of the surface grid: the floors of the coordinates times 0.5.
struct Cell {
    std::int32_t x = 0, y = 0, z = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};
struct CellHash {
    std::size_t operator()(const Cell& c) const {
        return (std::size_t(std::uint32_t(c.x)) * 73856093u) ^
               (std::size_t(std::uint32_t(c.y)) * 19349663u) ^
               (std::size_t(std::uint32_t(c.z)) * 83492791u);
    }
};
using SurfaceGrid = std::unordered_map<Cell, std::vector<std::uint32_t>, CellHash>;

// A polygon covering more cells than this is left out of the grid (a broken or absurdly large
// polygon must not stall the load), and the grid as a whole holds at most kMaxGridEntries.
inline constexpr std::uint64_t kMaxPolygonCells = 65536;
inline constexpr std::uint64_t kMaxGridEntries = std::uint64_t{4} << 20;

// One ambient zone of the map: a sphere (radius in every component of `half`) or a box.
struct AmbientZone {
    std::string file;  // cue key, lower case
    std::optional<Entity> emitter;
    glm::vec3 center{0.0f};
    glm::vec3 half{0.0f};
    bool sphere = false;
};

// The map's ambient zones in map order. Match-scoped.
struct Ambients {
    std::vector<AmbientZone> zones;
};

// The match's sound table.
struct Sounds {
    std::unordered_map<std::string, std::string> files;  // cue key -> data-set path
    std::unordered_map<std::string, Cue> cues;
    // Cue key -> clip; an entry without a handle: the cue is not playable.
    std::unordered_map<std::string, std::optional<ClipHandle>> clips;
    // Cue key -> seconds of its clip, for the entities' expiry.
    std::unordered_map<std::string, float> lengths;
    std::vector<SurfacePoly> polys;
    SurfaceGrid grid;
    std::uint32_t rng = 0x9E3779B9u;
    std::uint64_t serial = 0;  // a new number for every table built (every match)
    // Sounds queued in this frame and not yet spawned, so that a burst keeps to the cap.
    std::uint32_t queued_frame = 0;
    std::size_t queued = 0;
};

// The xorshift step of the variant generator; stores and returns the new state.
std::uint32_t step_rng(std::uint32_t& state);

// ---- components, resources and messages -----------------------------------------------------

// The clock time after which a sound entity is despawned; marks a live sound for the cap.
struct Expires {
    float at = 0.0f;
};

// The one entity of the flash-bang ring.
struct Ringing {};

// Delayed cues, played by audio::later once their time has come. Match-scoped.
struct Later {
    struct Entry {
        std::string name;
        float due = 0.0f;
        glm::vec3 position{0.0f};
    };
    std::vector<Entry> entries;
};

inline constexpr std::size_t kMaxLiveSounds = 48;
// Voices of the output kept apart from the cued sounds: ambient loops, the ring, the music
// voices of a cross-fade and the interface sounds.
inline constexpr std::uint32_t kReservedVoices = 16;

// What every system that plays cues holds.
struct Sfx {
    using Params = engine::ParamList<
        engine::Commands, engine::Res<level::Level>, engine::Res<engine::Time<>>,
        engine::ResMut<Sounds>, engine::ResMut<engine::Assets<engine::audio::AudioClip>>,
        engine::Query<const engine::GlobalTransform&, engine::With<engine::render::Camera3d>>,
        engine::Query<Entity, engine::With<Expires>>, engine::HasRes<view::Shot>,
        engine::OptRes<engine::audio::AudioOutput>, engine::OptRes<engine::FrameCount>>;
    Sfx(engine::Commands c, engine::Res<level::Level> l, engine::Res<engine::Time<>> t,
        engine::ResMut<Sounds> s, engine::ResMut<engine::Assets<engine::audio::AudioClip>> a,
        engine::Query<const engine::GlobalTransform&, engine::With<engine::render::Camera3d>> cam,
        engine::Query<Entity, engine::With<Expires>> live, engine::HasRes<view::Shot> sh,
        engine::OptRes<engine::audio::AudioOutput> out, engine::OptRes<engine::FrameCount> f)
        : commands(c),
          level(l),
          time(t),
          sounds(s),
          assets(a),
          cameras(cam),
          live(live),
          shot(sh),
          output(out),
          frame(f) {}

    engine::Commands commands;
    engine::Res<level::Level> level;
    engine::Res<engine::Time<>> time;
    engine::ResMut<Sounds> sounds;
    engine::ResMut<engine::Assets<engine::audio::AudioClip>> assets;
    engine::Query<const engine::GlobalTransform&, engine::With<engine::render::Camera3d>> cameras;
    engine::Query<Entity, engine::With<Expires>> live;
    engine::HasRes<view::Shot> shot;
    engine::OptRes<engine::audio::AudioOutput> output;
    engine::OptRes<engine::FrameCount> frame;
    std::size_t queued = 0;                 // spawned by this run, without a frame count
    std::optional<std::size_t> live_count;  // the live sounds, counted at the run's first cue

    float now() const { return time->elapsed_secs(); }
};

// ---- playback -------------------------------------------------------------------------------

// Whether the bytes look like a clip the output plays: Ogg, or RIFF WAVE with integer PCM.
bool playable_header(const std::vector<std::uint8_t>& bytes);

// Plays the cue `name` (any folder and letter case): flat, or at `position` (metres).
void play_named(Sfx& sfx, std::string_view name, bool flat, glm::vec3 position);
// Applies the record, distance, screenshot and cap rules to an already normalised key.
void spawn_sound(Sfx& sfx, const std::string& key, ClipHandle clip, bool flat, glm::vec3 position);
// The cached clip of a cue, or the clip loaded now; none (reported once) when not playable.
std::optional<ClipHandle> sound_handle(Sounds& sounds, const pex::Index& data,
                                       engine::Assets<engine::audio::AudioClip>& assets,
                                       const std::string& key);
// Narration line n, flat: "nar05", "nar28", "nar123".
void narrate(Sfx& sfx, std::uint32_t line);
std::string narration_key(std::uint32_t line);

// The surface code under a point; with a direction, only planes facing along it count.
std::uint8_t surface_at(const Sounds& sounds, glm::vec3 position,
                        std::optional<glm::vec3> direction = std::nullopt);
// The indexed cue key of `base`'s variant for that surface (or its fallbacks).
std::string surface_key(const Sounds& sounds, std::string_view base, std::uint8_t code);

// What decoding a clip found; the numbers mean something only when it is valid.
struct ClipFacts {
    bool valid = false;
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    float duration = 0.0f;
};
// Decodes the clip (probe: at most 96,000 samples; else the whole clip); faults count as invalid.
ClipFacts decode_clip(const engine::audio::Bytes& bytes, std::uint64_t length, bool probe);

// ---- the table's sources --------------------------------------------------------------------

void read_effect_xml(const pugi::xml_node& document, std::unordered_map<std::string, Cue>& cues);
std::optional<std::string> read_ambient_entry(const pugi::xml_node& element,
                                              std::string_view child);
std::optional<glm::vec3> parse_vec3(const std::optional<std::string>& text);
std::optional<AmbientZone> read_ambient(const pugi::xml_node& element);
// The AMBIENTSOUND zones of the map's ".kt.xml" file beside its geometry.
std::vector<AmbientZone> read_map_ambients(const pex::Index& data, std::string_view folder);

// The surface code of a material name; 0 for concrete and anything unknown.
std::uint8_t surface_of_material(std::string_view name);
// The non-concrete polygons of the map and their grid; `dropped` counts the polygons left out
// for covering too many cells.
void index_surfaces(const map::Map& map, std::vector<SurfacePoly>& polys, SurfaceGrid& grid,
                    std::size_t* dropped = nullptr);

// The cue file index of the data set: every "sound/" path ending ".wav" or ".ogg".
std::unordered_map<std::string, std::string> index_cue_files(const std::vector<std::string>& keys);

// "custom/hitsound.wav" in the folder of the profile file; none without one.
std::optional<std::filesystem::path> load_custom_hitsound(const profile::Profile& profile);
// The custom hit sound's bytes: a regular file within this size, or none.
inline constexpr std::uintmax_t kMaxCustomHitsoundBytes = 4u << 20;
inline constexpr std::string_view kCustomHitsoundKey = "custom/hitsound";

// ---- systems --------------------------------------------------------------------------------

// The set of every sound system of the match (Update, inside phase::MatchSystems), and the set
// of the match's sound load before them.
struct SoundSystems {};
struct SoundLoad {};

// Registers the delayed-cue queue and the sound systems.
struct AudioPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::audio
