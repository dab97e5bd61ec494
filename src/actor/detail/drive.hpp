#pragma once
// The character driver's room: the weapon record of the weapon in hand, what one frame shares
// between the characters, one character as the steps see it, and the steps themselves in the
// order the driver runs them. Lengths in metres, speeds in m/s, times in seconds of game time.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "actor/actor.hpp"
#include "col/col.hpp"
#include "combat/vfx/vfx.hpp"
#include "engine/ecs.hpp"
#include "game/angles.hpp"
#include "game/game.hpp"
#include "game/movement.hpp"

namespace vorl::actor::detail {

// ---- constants ----

// Shared with the navigation's simulated bodies.
using game::movement::kAirSteer;
using game::movement::kFastestFall;
using game::movement::kGravity;
using game::movement::kJumpSpeed;
using game::movement::kKickAway;
using game::movement::kKickUp;
using game::movement::kRunSpeed;
using game::movement::kSideRunGravity;
using game::movement::kSideWallRun;
using game::movement::kUpWallRun;
using game::movement::kWallTouch;

inline constexpr float kLongestStep = 0.05f;
inline constexpr float kDashGravity = 6.25f;  // in the air
inline constexpr float kGroundStick = 0.05f;
inline constexpr float kRadius = 0.35f;
inline constexpr float kHeight = 1.75f;
inline constexpr float kSeparation = 0.7f;
inline constexpr float kSpawnLift = 0.1f;

inline constexpr float kDashSpeed = 16.0f;  // at the start, falling to the run speed
inline constexpr float kDashFade = 0.3f;    // seconds over which it falls
inline constexpr float kDefaultMoveClip = 0.6f;
inline constexpr float kJumpBuffer = 0.15f;
inline constexpr float kDoubleTap = 0.3f;
inline constexpr float kSuperDashFall = 1.5f;
inline constexpr float kDrawDelay = 0.3f;
inline constexpr float kFireBuffer = 0.12f;
inline constexpr float kDryClick = 0.4f;

// ---- the weapon in hand ----

// A weapon's numbers as the driver uses them, from the item catalogue.
struct WeaponStats {
    std::uint32_t item = 0;
    std::uint32_t motion = 0;
    float interval = 0.0f;  // seconds between shots
    float reload = 4.0f;    // seconds; the character's reload clip's length when it has one
    std::uint32_t magazine = 0;
    std::uint32_t reserve = 0;
    float speed = 1.0f;  // run-speed factor
    bool melee = false;
    bool automatic = false;
    bool wall_moves = true;
    bool dagger = false;
    // False for an item without a weapon record: the character holds nothing it can use.
    bool armed = false;
    const ItemDef* def = nullptr;  // null when the catalogue lacks the item
};

// The record of `item`; unarmed (`armed` false, motion `fallback_motion`, speed 1) when the
// catalogue has no weapon record for it.
WeaponStats weapon_stats(const ItemCatalogue& catalogue, std::uint32_t item,
                         std::uint32_t fallback_motion);

// The item's name for traces: its display name, "?" without one.
std::string_view item_name(const WeaponStats& weapon);

// ---- the queries ----

// Every character, with what the driver reads and writes of it.
using Characters =
    engine::Query<Entity, engine::Transform&, Actor&, game::Intent&, game::Loadout&, game::Vitals&,
                  game::Motor&, const game::SpawnAt*, game::Dead*, engine::Has<game::Player>,
                  const game::Status*, const game::Mods*, engine::Has<game::Remote>,
                  const engine::Name*, const game::Push*, const game::Team*, game::Acting*>;
// The weapon models shown and hidden on switches.
using WeaponModels = engine::Query<engine::Visibility&, engine::Without<Actor>>;
// The model roots: turned by the driver, their animators driven by it.
using ModelRoots = engine::Query<engine::Transform&, anim::Animator*, engine::Without<Actor>>;

// ---- one frame ----

struct Placed {
    Entity entity;
    glm::vec3 position{0.0f};
    std::optional<game::Team> team;
};

// What the driver gathers once per frame, before the characters.
struct Frame {
    float dt = 0.0f;   // capped at kLongestStep
    float now = 0.0f;  // elapsed game time
    int death_index = 0;
    std::vector<game::ActionRequest> requests;           // in order
    std::vector<std::pair<Entity, std::uint32_t>> hits;  // damage above 0: target, item
    std::vector<Placed> placed;                          // updated as characters move
};

// The driver's shared inputs and outputs for one frame.
struct Drive {
    Frame frame;
    const ActorData& data;
    const col::MapCollision& map;
    engine::Commands& commands;
    engine::MessageWriter<game::Fire>& fire;
    engine::MessageWriter<combat::Vfx>& vfx;
    engine::MessageWriter<game::ActorSound>& sounds;
    std::set<std::pair<Entity, std::uint32_t>>& warned;  // unarmed items already reported
    WeaponModels& weapon_models;
};

// ---- one character ----

struct Body {
    Entity entity;
    std::string_view name;  // "?" without one
    engine::Transform& place;
    Actor& actor;
    engine::Mut<game::Intent> intent;
    engine::Mut<game::Loadout> loadout;
    engine::Mut<game::Vitals> vitals;
    game::Motor& motor;
    engine::Mut<game::Dead> dead;  // empty while alive
    const game::SpawnAt* spawn_at = nullptr;
    const game::Status* status = nullptr;
    const game::Mods* mods = nullptr;
    const game::Push* push = nullptr;
    engine::Mut<game::Acting> acting;  // empty without one
    bool player = false;
    bool remote = false;
    std::optional<game::Team> team;
    anim::Animator* animator = nullptr;  // on the model root; null when it has none
    engine::Transform* model_place = nullptr;

    // Worked out during the frame.
    WeaponStats weapon;
    glm::quat aim{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 fire_origin{0.0f};
    glm::vec3 fire_dir{0.0f, 0.0f, -1.0f};
    glm::vec2 move{0.0f};  // the move axes; zero while dead
    bool jump_pressed = false;
    bool jumped = false;  // the jump of this frame was carried out
    bool switch_requested = false;
    bool state_ended = false;  // a state ended in the timer step
    bool dash_started = false;
    glm::vec3 root_motion{0.0f};  // this frame's, in world axes

    bool alive() const { return !dead; }
    const game::Intent& in() const { return intent.get(); }
};

// ---- helpers shared by the steps ----

template <class S>
bool is(const DriveState& state) {
    return std::holds_alternative<S>(state);
}
template <class S>
S* as(DriveState& state) {
    return std::get_if<S>(&state);
}

// Horizontal forward and right of a yaw: yaw 0 looks along -Z, positive turns left.
using game::forward_of;
using game::right_of;
// Directions of the move axes, numbered 0 forward, 1 back, 2 left, 3 right: which are pressed
// (the axis beyond 0.5), the dominant one (sideways when that axis is larger, else back when
// pulled back, else forward, also for no input), and each as a horizontal vector of a yaw.
std::array<bool, 4> pressed_directions(glm::vec2 move);
int dominant_direction(glm::vec2 move);
glm::vec3 direction_of(int k, float yaw);
using game::heading_of;
using game::wrap_angle;
using game::yaw_rotation;
bool starts_with(std::string_view text, std::string_view prefix);
// Attack and air-slash clips, whose moves other techniques may cancel.
bool is_slash(std::string_view clip);

// Free, an action past its cancel time, or a state that ended this frame.
bool free_to_act(const Body& b);

// A clip of the character for the weapon in hand, or null.
const Clip* clip_of(const Drive& d, const Body& b, std::string_view name);
// A clip's length, or `missing` when the character has none.
float clip_length(const Drive& d, const Body& b, std::string_view name, float missing);

std::string stamp(float now);  // "t=12.34"
// A debug trace of a technique: "t=1.23 tech: <what> <name><rest>".
void tech(const Drive& d, const Body& b, std::string_view what, std::string_view rest = {});

// ---- the steps, in the order the driver runs them ----

// Death countdown and kill height; may respawn the character.
void death(Drive& d, Body& b);
void respawn(Drive& d, Body& b, bool restore);
// Weapon switch requests and the switch itself.
void weapon_switch(Drive& d, Body& b);
// The weapon record of the slot in hand, its reload time, and the aim.
void weapon_and_aim(Drive& d, Body& b);
// Move axes, jump and fire presses.
void sample_input(Drive& d, Body& b);
void action_requests(Drive& d, Body& b);
void stun_and_flinch(Drive& d, Body& b);
// Timers of the timed states and their ends.
void state_timers(Drive& d, Body& b);
// Dash, jump, wall kick, wall hang and wall run.
void techniques(Drive& d, Body& b);
// Emotes, reloading, firing and the halved hit capsule.
void emotes_and_firing(Drive& d, Body& b);
// Velocity, impulse, gravity, the capsule move, separation and contacts.
void physics(Drive& d, Body& b);
// Facing, the model's turn, the main and upper-body clips, footsteps.
void animation(Drive& d, Body& b);
// The main clip of a character's state, with the move axes it was driven by this frame.
std::string_view main_clip(const Actor& actor, const game::Intent& intent, glm::vec2 move);
// game::Motor and game::Acting.
void publish(Drive& d, Body& b);

// Starts a reload of the weapon in hand.
void start_reload(Drive& d, Body& b);

}  // namespace vorl::actor::detail
