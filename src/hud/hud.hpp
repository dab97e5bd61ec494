#pragma once
// The HUD's messages that other modules write before the HUD itself exists.
#include <string>

namespace vorl::hud {

// One line of text for the HUD.
struct Notice {
    std::string text;
};

}  // namespace vorl::hud
