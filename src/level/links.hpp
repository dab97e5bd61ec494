#pragma once
// A type of a module that is not in the build yet, which the lighting code reads: the explosion
// effect that makes light flashes. It stands in with the fields this code reads; once its module
// exists it becomes an alias of the real type (using Boom = boom::Boom;) and nothing else
// changes.
#include <glm/vec3.hpp>

#include "engine/world.hpp"

namespace vorl::links {

// A detonation as the effects show it; heavy for rockets, grenades and traps.
struct Boom {
    glm::vec3 position{0.0f};
    bool heavy = false;
};

}  // namespace vorl::links
