#pragma once
// A type of a module that is not in the build yet, which the mine trigger spawns: the
// projectile that explodes where a mine went off. It stands in here until the projectiles
// exist; then it becomes an alias of the real type (using Projectile = projectile::Projectile;)
// and nothing else changes.
#include <cstdint>

#include <glm/vec3.hpp>

#include "actor/catalogue.hpp"
#include "engine/world.hpp"

namespace vorl::spy::links {

struct Projectile {
    engine::Entity owner;
    std::uint32_t item = 0;
    glm::vec3 velocity{0.0f};
    float timer = 0.0f;  // hold time
    float fuse = 0.0f;
    float trail = 0.0f;
    actor::WeaponKind kind = actor::WeaponKind::Rocket;
    bool resting = false;  // kept where it is
};

}  // namespace vorl::spy::links
