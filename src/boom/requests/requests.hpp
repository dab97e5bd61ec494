#pragma once
// What the projectiles hand the explosions: the detonation to show. A module folder of its own,
// because its writers sit under the profile and the phases that the explosions read.
#include <glm/vec3.hpp>

namespace vorl::boom {

// Message: one detonation to show.
struct Boom {
    glm::vec3 pos{0.0f};  // metres, Y up
    float radius = 4.0f;  // blast radius, metres
    bool fire = false;    // rockets, grenades and mines; not flash bangs, smoke or gas
};

}  // namespace vorl::boom
