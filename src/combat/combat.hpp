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

#include "engine/app.hpp"
#include "engine/transform.hpp"
#include "engine/world.hpp"

namespace vorl::combat {

using engine::Entity;

// The kinds of a visual-effect request. Lengths in metres, directions in the system's axes (Y
// up). Every kind owns its names.

// A muzzle flash at the shooter's hands.
struct Muzzle {
    std::uint8_t hand = 2;  // 0 or 1: which gun of a two-gun weapon fired; 2: a one-gun weapon
    glm::vec3 dir{0.0f};    // aim direction
    glm::vec3 origin{0.0f};
    engine::Entity shooter;
    std::string name;
};
// An effect model placed in the world.
struct Model {
    engine::Transform transform;
    std::string name;
};
struct ModelOwned {
    std::string name;
    engine::Transform transform;
};
// An effect model made a child of the target, if the target still exists.
struct Attached {
    engine::Entity target;
    engine::Transform transform;  // local to the target
    std::string name;
};
struct Blood {
    glm::vec3 point{0.0f};
    glm::vec3 dir{0.0f};  // of the hit
    float amount = 0.0f;  // damage points
};
struct Spark {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // of the surface
};
struct Smoke {
    glm::vec3 point{0.0f};
    float radius = 0.0f;
    float duration = 0.0f;
};
// An effect model turned toward the camera; with a normal, its up axis follows the normal.
struct Facing {
    glm::vec3 pos{0.0f};
    float scale = 1.0f;
    std::string name;
    std::optional<glm::vec3> normal;
};

// Message: a visual-effect request; its kind's number is the variant's index.
using Vfx = std::variant<Muzzle, Model, ModelOwned, Attached, Blood, Spark, Smoke, Facing>;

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
