#pragma once
// Combat: shots of firearms traced against the map and the characters' hit capsules, the one
// place where hits change health and armour, and the effects that show hits (combat/fx.hpp holds
// the match's effect resources). The module's messages are the visual-effect request every
// gameplay module writes and the wound of a hit that landed.
//
// Units: metres, seconds; Y is up. Directions are unit vectors unless a field says otherwise.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include <glm/vec3.hpp>

#include "combat/vfx/vfx.hpp"
#include "engine/app.hpp"
#include "engine/transform.hpp"
#include "engine/world.hpp"

namespace vorl::combat {

using engine::Entity;

// Message: a hit that landed (also when both losses are zero).
struct Wounded {
    engine::Entity victim;
    engine::Entity attacker;  // the victim itself for self-inflicted or sourceless damage
    float health_lost = 0.0f;
    float armour_lost = 0.0f;
};

// ---- components -----------------------------------------------------------------------------

// How much a character's shots spread: how fast it moves, whether it is in the air and how much
// its recent shots have opened the spread. One per character with game::Vitals.
struct Spread {
    glm::vec3 last_pos{0.0f};  // position at the previous update
    float movement = 0.0f;     // smoothed horizontal speed / 10 m/s, at most 1
    float air = 0.0f;          // smoothed airborne indicator, 0 to 1
    float bloom = 0.0f;        // 0 to 1
    float last_shot = 0.0f;    // clock time
    std::uint32_t shots = 0;
};

// The hand of a two-gun weapon that fired last: 0 or 1.
struct Hand {
    std::uint8_t hand = 0;
};

// ---- plugin ---------------------------------------------------------------------------------

// The per-frame combat chain in Update, inside the match, one stage after another: spread and
// shots, projectiles, damage, effect models and sprites, the flash overlay, effect lifetimes.
// Requests and hits written by an earlier stage reach the later ones in the same frame. Other
// modules place their systems in a stage or order against the set, never against its systems.
struct CombatSystems {};
enum class CombatStage : std::uint8_t {
    Fire = 0,
    Projectiles = 1,
    Damage = 2,
    Effects = 3,
    Overlay = 4,
    Expire = 5,
};
// "Fire", "Projectiles", ...
const char* name_of(CombatStage stage);
std::ostream& operator<<(std::ostream& s, CombatStage stage);

struct CombatPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::combat
