#pragma once
// What the melee and the menu hand the blade trails: a landed sword blow and the swing mark on a
// weapon model. A module folder of its own, because their writers sit under the profile and the
// phases that the trails read.
#include <cstdint>
#include <limits>

#include <glm/vec3.hpp>

#include "engine/world.hpp"

namespace vorl::slashfx {

// Message: a sword blow landed.
struct Hit {
    engine::Entity entity;  // the attacker
    glm::vec3 pos{0.0f};    // the victim's body centre
    glm::vec3 dir{0.0f};    // unit, from the attacker toward the victim
};

// On a weapon-model entity while its blow lasts: its blade leaves a trail.
struct Swing {
    float life = std::numeric_limits<float>::max();  // bound of the trail samples' age, s
    std::uint8_t team = 255;                         // game::Team's first byte, 255 without one
    bool player = false;                             // the local player's weapon
};

}  // namespace vorl::slashfx
