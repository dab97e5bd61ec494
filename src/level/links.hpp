#pragma once
// Types of modules that are not in the build yet, which the lighting and props code reads: the
// visual-effect request that makes light flashes (the explosion effect's message is its own).
// Each stands in with the fields this code reads; once its module exists it becomes an alias
// of the real type (using Vfx = combat::Vfx; and so on) and nothing else changes.
#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "boom/boom.hpp"
#include "engine/world.hpp"

namespace vorl::links {

// A detonation as the effects show it.
using Boom = boom::Boom;
// A visual-effect request; `tag` says which fields it carries: 0 an effect attached to a
// character (direction, position, owner), 1 an effect model by name (name, position), 5 a
// shot striking the map (position = impact point, normal).
struct Vfx {
    std::uint8_t tag = 0;
    std::string name;
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f};
    glm::vec3 normal{0.0f};
    engine::Entity owner;
};

}  // namespace vorl::links
