#pragma once
// The explosion effect's message. The module's look, systems and plugin join this header when
// the module is built.
#include <glm/vec3.hpp>

namespace vorl::boom {

// Message: one detonation to show.
struct Boom {
    glm::vec3 pos{0.0f};  // metres, Y up
    float radius = 4.0f;  // blast radius, metres
    bool fire = false;    // rockets, grenades and mines; not flash bangs, smoke or gas
};

}  // namespace vorl::boom
