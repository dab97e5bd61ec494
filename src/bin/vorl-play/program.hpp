#pragma once
// The program's plugins, in their order, as the entry adds them to the application.
#include "engine/app.hpp"

namespace vorl {

// Phases, UI toolkit and loading screen, level, effects (their clock unset), game, effect
// warm-up, menu. The application needs phase::Mount and phase::Launch first.
void add_program_plugins(engine::App& app);

}  // namespace vorl
