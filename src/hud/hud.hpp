#pragma once
// The HUD's message: a one-line notice. The HUD's systems and plugin join this header when the
// module is built.
#include <string>

namespace vorl::hud {

// Message: one line of text for the HUD to show.
struct Notice {
    std::string text;
};

}  // namespace vorl::hud
