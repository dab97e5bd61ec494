#pragma once
// What the steps of one brain frame share: the frame's values (the same for every bot) and one
// bot's view of itself and its target for this frame. The system fills both from its queries;
// the steps only read the world through them and write the bot's intent and memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "actor/actor.hpp"
#include "bot/bot.hpp"
#include "col/col.hpp"
#include "engine/world.hpp"
#include "game/game.hpp"
#include "nav/nav.hpp"
#include "pickup/pickup.hpp"

namespace vorl::bot::detail {

using engine::Entity;

// A character the bot may target: alive, with vitals.
struct Candidate {
    Entity entity;
    glm::vec3 pos{0.0f};  // feet
    std::optional<game::Team> team;
};

// What the brain reads of a character's motion.
struct Motion {
    const game::Acting* acting = nullptr;
    const game::Motor* motor = nullptr;
    bool guarding = false;
};

struct Item {
    glm::vec3 pos{0.0f};
    const pickup::WorldItem* item = nullptr;
};

struct Smoke {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
};

// The values shared by all bots within one frame.
struct Frame {
    float dt = 0.0f;
    float now = 0.0f;  // the frame clock's elapsed seconds
    float s = 0.5f;    // skill, clamped to 0..1
    const actor::ActorData* data = nullptr;
    const col::MapCollision* collision = nullptr;
    nav::Nav* nav = nullptr;
    const std::vector<glm::vec3>* spawns = nullptr;
    std::span<const Candidate> targets;
    std::span<const Motion> motions;  // of each target, in the same order
    std::span<const Item> items;
    std::span<const Smoke> smokes;
    std::uint64_t budget = 2500;   // route-search expansions left this frame
    bool search_started = false;   // a bot started a route search this frame
    bool throw_evaluated = false;  // a bot evaluated a throw this frame

    float turn_step() const { return (3.0f + 6.0f * s) * dt; }
};

// The weapon in hand, as the brain sees it.
struct Profile {
    float engage = 35.0f;
    float preferred = 9.0f;
    bool melee = false;
    bool usable = false;
};

// One bot in one frame. The brain fills the first block; each step fills its own block for the
// steps after it.
struct Self {
    // the bot
    Entity entity;
    const std::string* name = nullptr;
    glm::vec3 pos{0.0f};  // feet
    game::Intent* intent = nullptr;
    BotAi* ai = nullptr;
    const game::Loadout* loadout = nullptr;
    const game::Vitals* vitals = nullptr;
    std::optional<game::Team> team;
    bool flashed = false;
    const game::Status* status = nullptr;
    const game::Motor* motor = nullptr;
    Motion own;

    // senses (step 3 and 7)
    std::optional<Candidate> target;
    Motion target_motion;
    float d = kLargest;  // horizontal distance to the target
    bool visible = false;

    // weapons (steps 5 and 6)
    std::optional<std::size_t> melee_slot;
    Profile profile;

    // throws and mines (steps 4 and 7)
    std::optional<std::size_t> mine_slot;
    std::optional<std::size_t> smoke_slot;
    bool releasing = false;    // a throw is released in this frame
    float throw_pitch = 0.0f;  // its pitch

    // goals (steps 9 and 10)
    bool fleeing = false;                  // counts as fleeing this frame
    std::optional<glm::vec3> chosen_item;  // the pickup walked to this frame
    std::optional<glm::vec3> steer_goal;

    // movement (steps 11 and 12)
    std::optional<glm::vec3> steer_point;
    bool stance = false;       // the combat stance ("fight")
    bool lining_up = false;    // lining up precisely for a kick link
    bool dash_attack = false;  // the forward dash's attack window is open
    bool press_jump = false;
    glm::vec2 move{0.0f};  // in the bot's frame

    bool throwing() const { return ai->throw_run.kind != ThrowRun::None; }
    bool laying_mine() const { return ai->mine.has_value(); }
    bool on_ground() const { return motor && motor->grounded; }
    bool technique_running() const { return ai->technique.kind != TechRun::None; }
};

// ---- the item catalogue as the brain reads it ----

// The weapon kind of an item, or none for an item the catalogue does not list or that is not a
// weapon.
std::optional<actor::WeaponKind> weapon_type(const actor::ActorData& data, std::uint32_t item);

// ---- the steps of one bot's frame, in their order ----

// brain.cpp: one bot's frame in the order of its steps (a living bot; the system handles a
// dead one), and the senses, goals, pickups and the trace (steps 2, 3, 7, 9, 10, 17).
void think(Frame& f, Self& b);
// A dead bot lets go of its buttons and forgets its route and movement (step 1).
void rest(Self& b);
// Whether a character of team `other` is an enemy of a bot of team `own` (no team: always).
bool hostile(const std::optional<game::Team>& own, const std::optional<game::Team>& other);
// "flee", "fight", "hunt" or "see".
const char* state_word(const Self& b);
void held(Frame& f, Self& b);
void choose_target(Frame& f, Self& b);
void sight(Frame& f, Self& b);
void choose_goal(Frame& f, Self& b);
void choose_pickup(Frame& f, Self& b);
void trace(Frame& f, Self& b);

// throws.cpp: mines, smoke and grenades (steps 4, 7, 8, 14).
void mine_bookkeeping(Frame& f, Self& b);
void smoke_check(Frame& f, Self& b);
void throws(Frame& f, Self& b);
void lay_mine(Frame& f, Self& b);

// weapons.cpp: the melee slot, weapon choice, aim and the buttons (steps 5, 6, 13, 14).
// The weapon type of a slot's item; none for an unknown item or a slot past the loadout.
std::optional<actor::WeaponKind> slot_type(const Frame& f, const game::Loadout& loadout,
                                           std::size_t slot);
// Metres between two points over the ground (x and z).
float ground_distance(glm::vec3 a, glm::vec3 b);
// The bot's name for its log lines.
const std::string& name_of(const Self& b);
void find_melee_slot(Frame& f, Self& b);
void choose_weapon(Frame& f, Self& b);
void aim(Frame& f, Self& b);
void fight(Frame& f, Self& b);

// movement.cpp: routes, movement and the intent's move, jump and yaw (steps 11, 12, 13).
void plan_route(Frame& f, Self& b);
void move(Frame& f, Self& b);
void write_motion(Frame& f, Self& b);

// techniques.cpp: technique scripts (step 15).
void techniques(Frame& f, Self& b);

}  // namespace vorl::bot::detail
