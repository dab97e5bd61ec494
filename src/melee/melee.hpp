#pragma once
// The sword melee of every armed character, player and bot alike: ground combos, air and dive
// slashes, dagger lunges, the charged heavy slash, the guard with its phases, and the hurt and
// recovery states a blow causes. It reads only a character's intent, movement summary and
// loadout, asks the character driver to play its clips and hits through game::Damage.
//
// Units: times are seconds on the match clock, lengths metres, arcs degrees.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "engine/app.hpp"
#include "engine/world.hpp"

namespace vorl::melee {

using engine::Entity;

// What a blow does to a fighter it hits.
enum class Effect : std::uint8_t { Flinch = 0, Knockdown = 1, Launch = 2, Massive = 3 };

// A strike record: the weapon's range and damage are scaled by `reach` and `damage`; `arc` is
// the full opening of the hit sector. The driver knows a blow by comparing it with the records
// below.
struct Blow {
    std::string_view name;
    float reach = 1.0f;
    float arc = 90.0f;
    float damage = 1.0f;
    Effect effect = Effect::Flinch;
    friend constexpr bool operator==(const Blow&, const Blow&) = default;
};

inline constexpr Blow kSlash{"slash", 1.0f, 90.0f, 1.0f, Effect::Flinch};
inline constexpr Blow kFinisher{"finisher", 1.0f, 110.0f, 1.0f, Effect::Knockdown};
inline constexpr Blow kAirSlash{"air slash", 1.0f, 100.0f, 1.0f, Effect::Flinch};
inline constexpr Blow kDiveSlash{"dive slash", 1.1f, 120.0f, 1.2f, Effect::Flinch};
inline constexpr Blow kLandingSlam{"landing slam", 1.0f, 120.0f, 0.6f, Effect::Flinch};
inline constexpr Blow kLunge{"lunge", 1.0f, 70.0f, 1.0f, Effect::Launch};
inline constexpr Blow kExtendedLunge{"extended lunge", 2.0f, 70.0f, 1.0f, Effect::Launch};
inline constexpr Blow kUppercut{"uppercut", 0.9f, 70.0f, 1.0f, Effect::Launch};
inline constexpr Blow kMassive{"massive", 1.2f, 160.0f, 1.0f, Effect::Massive};

enum class GuardPhase : std::uint8_t { Start = 0, Hold = 1, Block = 2, BlockRet = 3, Release = 4 };

namespace state {
struct Idle {};
// `strike`: seconds after the start at which the blow hits; `ret`: the clip played when it
// ends; `dive`: a dive slash, which ends on landing.
struct Blow {
    melee::Blow blow;
    float strike = 0.0f;
    std::optional<std::string_view> ret;
    bool dive = false;
};
// From `act_from` seconds on, guard, attack and charge may cut the recovery short.
struct Recover {
    float act_from = 0.0f;
};
struct Charge {};
struct Guard {
    GuardPhase phase = GuardPhase::Start;
};
// `stand`: ends in the stand-up recovery.
struct Hurt {
    bool stand = false;
};
}  // namespace state
using State = std::variant<state::Idle, state::Blow, state::Recover, state::Charge, state::Guard,
                           state::Hurt>;

// The texts of the melee trace: Idle, Guard(Hold), Hurt { stand: true },
// Blow { name: "slash", reach: 1.0, arc: 90.0, damage: 1.0, effect: Flinch }.
const char* name_of(Effect effect);
const char* name_of(GuardPhase phase);
std::string text_of(const Blow& blow);
std::string text_of(const State& state);
std::ostream& operator<<(std::ostream& s, const State& state);

// One per armed character: its melee state and the input it remembers between frames.
struct Melee {
    std::uint64_t step = 0;  // the next step of the ground combo
    State state = state::Idle{};
    float since = 0.0f;         // when the state began
    float length = 0.0f;        // of the state's clip; infinite for a held guard
    float combo_until = 0.0f;   // the combo goes on from `step` only before this
    float attack_until = 0.0f;  // a fire press is wanted until then
    float ready_at = 0.0f;      // no new attack before then
    float fire_at = 0.0f;       // last press of fire
    float charge = 0.0f;        // of the current blow, 0 to 1
    float flash_until = 0.0f;   // a flash step is possible until then
    float lunge_until = 0.0f;   // the dagger lunge is open until then
    std::uint32_t weapon = 0;   // item id the state belongs to; 0 none
    float guard_at = 0.0f;      // last press of guard
    std::uint8_t juggles = 0;   // hits taken in the air since the last landing
    bool fire_held = false;
    bool struck = false;     // the current blow has struck
    bool charged = false;    // the charge is full
    bool alt_clip = false;   // the second block and flinch clip next; flipped at each use
    bool air_guard = false;  // the guard began in the air
    bool guard_held = false;
};

// One blow reaching its hit time. `weapon`: the item in hand when the blow began.
struct Strike {
    Entity attacker;
    Blow blow;
    std::uint32_t weapon = 0;
    float charge = 0.0f;  // of a released charge; 0 for every other blow
};

// The melee chain in Update, inside the match: after the character input and before the driver.
// Other modules order against this set, never against the systems in it.
struct MeleeSystems {};

struct MeleePlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::melee
