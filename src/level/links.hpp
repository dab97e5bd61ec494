#pragma once
// Types of modules that are not in the build yet, which the lighting and props code reads: the
// visual-effect request and the explosion effect that make light flashes.
// Each stands in with the fields this code reads; once its module exists it becomes an alias
// of the real type (using Vfx = combat::Vfx; and so on) and nothing else changes.
#include <cstdint>
#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/world.hpp"

namespace vorl::links {

// A detonation as the effects show it; heavy for rockets, grenades and traps.
struct Boom {
    glm::vec3 position{0.0f};
    bool heavy = false;
};
// A visual-effect request; `tag` says which fields it carries: 0 a muzzle flash of a character
// (direction, position, owner), 1 an effect model by name (name, position, rotation, scale),
// 2 the same with its own name text, 3 an effect model attached to a character (owner, name,
// and position, rotation and scale local to the owner), 5 a shot striking the map (position =
// impact point, normal).
struct Vfx {
    std::uint8_t tag = 0;
    std::string name;
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f};
    glm::vec3 normal{0.0f};
    engine::Entity owner;
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};

}  // namespace vorl::links
