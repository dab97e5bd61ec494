#pragma once
// The explosion effect's message: one detonation to show. The explosion effect itself (its
// plugin, look and pieces) joins this module when the visual-effects subsystem is built; until
// then projectiles write the message and the light flashes read it.
#include <glm/vec3.hpp>

namespace vorl::boom {

struct Boom {
    glm::vec3 pos{0.0f};  // metres
    float radius = 0.0f;  // blast radius, metres
    bool fire = false;    // rockets, grenades and mines; not flash bangs or smoke
};

}  // namespace vorl::boom
