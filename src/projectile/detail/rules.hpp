#pragma once
// The geometry and numbers of projectiles apart from the systems that use them.
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "actor/catalogue/catalogue.hpp"
#include "game/game.hpp"

namespace vorl::projectile::detail {

// Per-frame steps of flight and healing are capped: a longer frame counts as this long.
inline constexpr float kMaxStep = 0.05f;

// Where a ray first enters an upright capsule standing on `feet` (two spheres of `radius` at
// radius and height - radius above the feet, the cylinder between them), along the unit
// direction; 0 when the origin lies inside, none when it misses.
std::optional<float> ray_capsule(glm::vec3 origin, glm::vec3 dir, glm::vec3 feet,
                                 const game::HitShape& shape);

// The capsule's axis point nearest to a blast at `x`.
glm::vec3 closest_point(glm::vec3 x, glm::vec3 feet, const game::HitShape& shape);

// The share of a blast's damage and push that reaches a capsule surface `d - radius` away from
// the blast, 0 at the blast radius and beyond.
float falloff(float d, float radius, float blast_radius);

// A grenade's velocity after meeting a face of normal `n`, and whether it comes to rest there.
struct Bounce {
    glm::vec3 velocity{0.0f};
    bool resting = false;
};
Bounce bounce(glm::vec3 velocity, glm::vec3 n);

// The velocity a held grenade leaves the hand with, from the unit aim direction (or zero).
glm::vec3 throw_velocity(glm::vec3 aim);

// The seconds a flash bang blinds for: `base` at the blast, half at the edge of the radius; the
// local player's `facing` (the flash's direction from the eyes against the view, -1 to 1) cuts it
// down to 30 % looking away.
float blind_time(float base, float d, float radius, std::optional<float> facing);

// How a kind's detonation looks and sounds.
struct Detonation {
    std::string_view effect;  // the effect model
    float scale = 1.0f;
    std::string_view blast;  // the game::Blast name
    bool explosive = false;
};
Detonation detonation_of(actor::WeaponKind kind);

// "Rocket", "Frag", "Flashbang", "Smoke", "Stun", "Mine"; "Other" for the rest.
const char* kind_name(actor::WeaponKind kind);

// `value` + `amount` up to `maximum`; past it when the maximum is not a number.
float restore(float value, float amount, float maximum);

// "x, y, z" with one decimal each.
std::string vec_text(glm::vec3 v);

}  // namespace vorl::projectile::detail
