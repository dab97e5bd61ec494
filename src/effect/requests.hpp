#pragma once
// What gameplay and the menu hand the effects: the dash pulse and the blade hit, the spark spray
// between the two effects, the swing mark on a weapon model and the detonation to show. They
// live here, below the effects' own folders, because their writers (the character driver, the
// melee, the projectiles and the menu) sit under the profile and the phases that the effects
// read.
#include <cstdint>
#include <limits>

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

namespace vorl::boom {

// Message: one detonation to show.
struct Boom {
    glm::vec3 pos{0.0f};  // metres, Y up
    float radius = 4.0f;  // blast radius, metres
    bool fire = false;    // rockets, grenades and mines; not flash bangs, smoke or gas
};

}  // namespace vorl::boom
