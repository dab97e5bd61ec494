#pragma once
// The combat rules apart from the systems that apply them: the firearm table, spread and pellet
// patterns, the hit capsule, the hostility rule and the armour share of each weapon kind.
#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

#include "actor/catalogue/catalogue.hpp"
#include "combat/combat.hpp"
#include "game/game.hpp"

namespace vorl::combat::detail {

// The firearms (actor::is_firearm).
struct Firearm {
    actor::WeaponKind kind;
    std::string_view name;    // the kind's text in the shot trace
    std::uint32_t pellets;    // a shotgun also doubles its spread
    bool two_guns;            // fires from either hand in turn
    std::string_view muzzle;  // the flash effect
};
// None for every kind that is not a firearm.
const Firearm* firearm_of(actor::WeaponKind kind);

// A shooter and a target that are not friends: the target is hit. A shooter or target without a
// team is hostile to everyone.
bool hostile(const std::optional<game::Team>& shooter, const std::optional<game::Team>& target);

// The spread of one shot (radians per unit of aim) from the shooter's spread state at `now` with
// the weapon's control value `ctrl`, and the index of its fixed pattern; the shot then opens the
// spread further and is counted.
struct ShotSpread {
    float spread = 0.0f;
    std::uint32_t pattern = 0;
};
ShotSpread open_spread(Spread& spread, float now, float ctrl);

// Two unit vectors that make an orthonormal basis with the unit vector `d`.
struct Basis {
    glm::vec3 u{0.0f};
    glm::vec3 v{0.0f};
};
Basis basis_around(glm::vec3 d);

// Where a pellet goes off the aim: the angle around it and the share of the spread's area.
struct Offset {
    float angle = 0.0f;
    float q = 0.0f;
};
// Pellet `i` of `n` in the fixed pattern (the shot's pattern index for a single pellet).
Offset fixed_offset(std::uint32_t i, std::uint32_t n, std::uint32_t pattern);
// A random pellet; advances the state twice.
Offset random_offset(std::uint32_t& state);
// The unit direction of a pellet of a shot along unit `d` with spread `s`.
glm::vec3 pellet_direction(glm::vec3 d, const Basis& basis, Offset offset, float s);

// The distance along the unit direction at which a ray from `origin` enters an upright capsule
// standing on `feet` (two spheres of `radius` centred `radius` and `height - radius` above the
// feet and the cylinder between them); 0 from inside, none when it misses.
std::optional<float> ray_capsule(glm::vec3 origin, glm::vec3 dir, glm::vec3 feet, float radius,
                                 float height);

// The share of a hit that passes the armour for an item (null: unknown or no weapon data).
float pierce_of(const actor::WeaponDef* weapon);

// A killing hit from a firearm at least 1.5 m above the feet of a target without a hit shape.
bool is_headshot(const actor::WeaponDef* weapon, std::optional<glm::vec3> target_feet,
                 bool target_has_shape, glm::vec3 point);

}  // namespace vorl::combat::detail
