#pragma once
// The dash effect's message: one after-image of a dash. The effect's systems and plugin join this
// header when the module is built.
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/world.hpp"

namespace vorl::dashfx {

// Message: one after-image of a dash.
struct Dash {
    engine::Entity model;          // the character's model root
    glm::vec3 direction{0.0f};     // horizontal, unit; zero when the dash has no ground speed
    std::uint8_t team_kind = 255;  // game::Team's kind, 255 without a team
    std::uint8_t team_number = 0;  // meaningful for duel sides only
    bool player = false;           // the local player's character
};

}  // namespace vorl::dashfx
