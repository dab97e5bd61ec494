#pragma once
// Messages of modules that are not in the build yet, which the character systems write: the dash
// after-image request of the dash effect and the HUD's one-line notice. Each stands in with the
// fields the effect and the HUD read; once its module exists it becomes an alias of the real type
// (using Dash = dashfx::Dash; and so on) and nothing else changes.
#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include "engine/world.hpp"

namespace vorl::links {

// One after-image of a dash.
struct Dash {
    engine::Entity model;          // the character's model root
    glm::vec3 direction{0.0f};     // horizontal, unit; zero when the dash has no ground speed
    std::uint8_t team_kind = 255;  // game::Team's kind, 255 without a team
    std::uint8_t team_number = 0;  // meaningful for duel sides only
    bool player = false;           // the local player's character
};

// One line of text for the HUD to show.
struct Notice {
    std::string text;
};

}  // namespace vorl::links
