#pragma once
// The blade-trail effect's message, written by the melee. The effect module is not in the build
// yet: this is the message as it will read it; the module's code joins this folder later and
// nothing changes for the writers.
#include <glm/vec3.hpp>

#include "engine/world.hpp"

namespace vorl::slashfx {

// One blade hit on a character: sparks at the hit point.
struct Hit {
    engine::Entity attacker;
    glm::vec3 point{0.0f};
    glm::vec3 dir{0.0f};  // unit
};

}  // namespace vorl::slashfx
