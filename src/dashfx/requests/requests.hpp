#pragma once
// What the character driver and the menu hand the dash effect: a dash pulse, and the spark
// spray that the blade trails hand it too. A module folder of its own, because their writers sit
// under the profile and the phases that the effect reads.
#include <cstdint>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/world.hpp"

namespace vorl::dashfx {

// Message: one dash pulse of one character, about every 0.04 s of the first 0.3 s of a dash.
struct Dash {
    engine::Entity entity;      // the character's root: its meshes below, its origin
    glm::vec3 dir{0.0f};        // horizontal unit direction (x, 0, z); zero when it has none
    std::uint8_t team = 255;    // game::Team's first byte, 255 without a team
    std::uint8_t team_aux = 0;  // game::Team's second byte
    bool player = false;        // the local player's character
};

// Message: a fan of sparks from one point.
struct Spray {
    glm::vec4 color{1.0f};  // linear RGBA; alpha unused
    std::uint64_t count = 0;
    glm::vec3 pos{0.0f};
    glm::vec3 dir{0.0f};  // base velocity per unit of speed; not normalised
};

}  // namespace vorl::dashfx
