#pragma once
// The match characters: the per-character component, the loaded character data of a match, the
// local player's set-up, the spawn request and the system set of the character systems.
//
// Units: metres, seconds, radians; Y is up; a yaw of 0 faces -Z and positive yaw turns left.
// Game times that have not happened yet hold kNever.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "actor/catalogue/catalogue.hpp"
#include "actor/stage.hpp"
#include "anim/anim.hpp"
#include "character/look.hpp"
#include "engine/result.hpp"
#include "engine/world.hpp"
#include "level/level.hpp"

namespace vorl::actor {

using engine::Entity;

// A recorded game time that has not happened yet.
inline constexpr float kNever = std::numeric_limits<float>::lowest();

// Parts (indexes into the base character's part files) and tints per slot: head, face, chest,
// hands, legs, feet.
using Look = character::Look;

// The request to build one character.
struct SpawnSpec {
    std::string name;
    std::vector<std::uint32_t> items;  // slot 0 first; empty: the default loadout
    glm::vec3 position{0.0f};          // feet
    float yaw = 0.0f;
    Look look;
    bool woman = false;
    bool bot = false;  // game::Bot, else game::Player
};

// The local player's set-up, written at every match entry from the launch options and the
// profile.
struct PlayerSetup {
    std::vector<std::uint32_t> items;  // empty: the default loadout
    std::string name;                  // empty: "Player"
    std::optional<glm::vec3> at;       // feet, overriding the spawn point
    std::optional<float> yaw;          // overriding the spawn point's facing
    Look look;
    bool woman = false;
    // Where the items come from ("--loadout", or the profile file), for the messages; empty when
    // not known.
    std::string items_from;
    bool items_from_line = false;  // the command line chose them
};

enum class LoopMode : std::uint8_t { Loop = 0, Once = 1, OnceIdle = 2, OnceLowerBody = 3 };
// "loop", "onceidle" or "lonceidle", "onceLowerbody"; every other word plays once.
LoopMode loop_mode_of(std::string_view word);

// One animation of a character's list, as written (paths normalised).
struct AnimEntry {
    std::string name;
    std::string filename;
    std::string sound;  // empty when absent
    std::string motion_loop_type;
    std::uint32_t motion_type = 0;
    bool gm = false;
};

struct CharacterDef {
    std::string name;  // "heroman1" or "herowoman1"
    std::string dir;   // folder of the list file, ending "/"; empty without one
    std::string list;  // the list file itself
    std::string base;  // the base model
    std::vector<std::string> parts;
    std::vector<AnimEntry> animations;
};

struct Clip {
    std::string sound;
    anim::ClipRef anim;  // shared by every clip naming the same file
    float seconds = 0.0f;
    LoopMode looping = LoopMode::Once;
};

// Motion type -> clip name -> clip.
using ClipMap = std::map<std::uint32_t, std::unordered_map<std::string, Clip>>;

// An equipment item that dresses a slot: its shown text and the part file it puts on.
struct PartChoice {
    std::string text;
    std::uint16_t part = 0;
};
// Head, face, chest, hands, legs, feet.
using PartTable = std::array<std::vector<PartChoice>, 6>;

// The character data of a match: built while the match loads, never changed in it.
struct ActorData {
    std::array<CharacterDef, 2> characters;  // 0 the man, 1 the woman
    std::array<PartTable, 2> parts;
    std::vector<level::SpawnPoint> spawn_points;
    ItemCatalogue catalogue;
    std::array<ClipMap, 2> clips;
    // Feet below it respawn: the lowest spawn point minus 40 m. A level without spawn points
    // has no such floor.
    float kill_height = -std::numeric_limits<float>::infinity();
    std::uint64_t seed = 0;  // the match's random seed

    // The clip of that exact name; "reload" falls back to "load" of the same motion type.
    const Clip* find_clip(std::uint8_t body, std::uint32_t motion, std::string_view name) const;
};

// The driver's states and what each carries.
namespace states {
struct Free {};
struct Dash {
    glm::vec3 direction{0.0f};  // horizontal, unit
    float left = 0.0f;
    float total = 0.0f;
    std::string_view clip;
};
struct Kick {
    float left = 0.0f;
    glm::vec3 normal{0.0f};
    std::string_view clip;  // "jumpwallF", "jumpwallB", "jumpwallL" or "jumpwallR"
};
struct WallRun {
    glm::vec3 normal{0.0f};
    int side = 0;  // 0 up the wall, -1 or +1 along it
    float left = 0.0f;
};
struct Hang {
    glm::vec3 normal{0.0f};
};
struct Action {
    float time = 0.0f;
    float length = 0.0f;  // at the requested speed; may be infinite
    float speed = 1.0f;
    float cancel = std::numeric_limits<float>::infinity();
    std::string clip;            // the request's, "stun" or an emote
    std::uint8_t move_mode = 0;  // 0 plain clip, 1 ground attack, 2 air attack
    float move_factor = 0.0f;
};
struct Reload {
    float left = 0.0f;
};
struct Blast {
    std::uint8_t phase = 0;  // 0 thrown, 1 airborne, 2 down, 3 standing up
    bool dagger = false;
    float time = 0.0f;
};
struct Dead {};
}  // namespace states
using DriveState =
    std::variant<states::Free, states::Dash, states::Kick, states::WallRun, states::Hang,
                 states::Action, states::Reload, states::Blast, states::Dead>;

// The main clip last started: the weapon's motion type and the clip name.
struct ClipKey {
    std::uint32_t motion = 0;
    std::string name;
    friend bool operator==(const ClipKey&, const ClipKey&) = default;
};

struct WallContact {
    glm::vec3 normal{0.0f};  // horizontal, unit
    float time = 0.0f;
};

inline constexpr std::size_t kNoSlot = std::numeric_limits<std::size_t>::max();

// Every character's presentation, equipment bookkeeping and driver state. Built only by
// spawn_character.
struct Actor {
    // Presentation and equipment.
    Entity model;                                    // the model root, with the anim::Animator
    std::vector<std::vector<Entity>> weapon_models;  // per group: one model per attach node
    std::vector<std::uint32_t> model_items;          // per group: the item it shows
    std::vector<std::size_t> slot_models;            // per loadout slot: its group
    std::vector<float> ready_at;                     // per loadout slot: may act from then on
    ClipKey clip;
    std::string death_clip = "die";
    Look look;
    std::uint8_t body = 0;      // 0 man, 1 woman
    std::size_t last_slot = 0;  // kNoSlot: the driver handles the slot in hand again

    // Driver.
    DriveState state = states::Free{};
    glm::vec3 velocity{0.0f};
    bool grounded = false;
    float air_time = 0.0f;
    float fall_time = 0.0f;
    float hover = 0.0f;
    float climb_time = 0.0f;
    float hang_start = 0.0f;
    std::optional<WallContact> wall_contact;
    bool air_dash_used = false;
    bool gravity_cancel_used = false;
    bool kicked = false;
    bool run_used = false;
    bool hang_used = false;
    bool reload_quick = false;
    bool slash_dash = false;
    bool phantom = false;
    bool fired = false;
    bool drawn = false;
    bool flinch_toggle = false;
    bool clip_dirty = false;
    bool lunge = false;
    std::optional<glm::vec3> lunge_velocity;
    std::optional<std::string> emote;
    bool jump_latch = false;
    bool fire_latch = false;
    bool dash_latch = false;
    std::array<bool, 4> tap_held{};
    std::size_t last_shot_slot = kNoSlot;
    float last_shot_time = kNever;
    float switch_cancel_time = kNever;
    float reload_cancel_time = kNever;
    float launch_cancel_time = kNever;
    float jump_time = kNever;
    float fire_time = kNever;
    std::array<float, 4> taps{kNever, kNever, kNever, kNever};
    float dry_time = 0.0f;
    std::optional<std::string> overlay;
    std::optional<std::string> overlay_next;
    float overlay_speed = 1.0f;
    std::int32_t step = -1;  // footstep count of the running clip; -1 none
    float model_yaw = 0.0f;
    float aim_pitch = 0.0f;
};

// The double tap that the driver reads from an Actor before it steps it. Direction k (0
// forward, 1 back, 2 left, 3 right) is tapped again at `now` when `move` presses it (its axis
// beyond 0.5), it was not held in the last frame, and its last tap is less than 0.3 s old.
bool second_tap(const Actor& actor, glm::vec2 move, float now, int k);
// A dash asked for at `now`: a second tap of any direction of the move axes, or a fresh press of
// the dash key (`dash` held now, not in the last frame).
bool dash_asked(const Actor& actor, glm::vec2 move, bool dash, float now);

// The aim assist's memory of the player's view angles; match-scoped.
struct AimLast {
    bool valid = false;
    float yaw = 0.0f;
    float pitch = 0.0f;
};

// ---- character data --------------------------------------------------------------------------

// The two base characters, their clips, the item catalogue and its part tables, the level's
// spawn points and the kill height. The first error ends the load.
engine::Result<ActorData> load_actor_data(const level::Level& level);

// One base character's files as model/character.xml and its list name them.
engine::Result<CharacterDef> read_character_xml(const pex::Index& index, std::string_view name);

// One body's clips, read on worker threads; a clip file that cannot be read is left out with
// a warning.
engine::Result<ClipMap> load_character_anims(const pex::Index& index,
                                             const std::vector<AnimEntry>& animations);
// How many workers load `files` clip files on `processors` processors, and how many files
// each takes: at most one worker per processor (4 when none is reported).
struct ClipChunks {
    std::size_t workers = 0;
    std::size_t per_worker = 0;
};
ClipChunks clip_chunks(std::size_t files, unsigned processors);

// The equipment items that dress each slot of one body (0 man, 1 woman).
PartTable load_actor_parts(const CharacterDef& def, const ItemCatalogue& catalogue,
                           std::uint8_t body);

// ---- building characters ---------------------------------------------------------------------

// The items of a spec without items when no arsenal exists.
inline constexpr std::array<std::uint32_t, 3> kDefaultLoadout = {2010000, 2050000, 2100001};

// The attach nodes of a weapon kind's models; a two-handed kind has the right hand first.
std::vector<std::string_view> attach_nodes(WeaponKind kind);

// Where a character respawns: the point whose nearest other character (any of `characters`
// but `leave_out`) is farthest away, by the rule of level::farthest_point. `initial` (the first
// point) is the first choice, and each later point replaces the choice when its distance is not
// smaller, so ties go to the later point and with nobody else the last point is taken.
level::SpawnPoint farthest_spawn_point(const std::vector<level::SpawnPoint>& points,
                                       const level::SpawnPoint& initial,
                                       const std::vector<std::pair<Entity, glm::vec3>>& characters,
                                       Entity leave_out);

// The look with every part index below `part_count` and every tint in the palette; the rest
// falls back to the base model's own part, untinted.
Look validate_look(const Look& look, std::size_t part_count);

}  // namespace vorl::actor
