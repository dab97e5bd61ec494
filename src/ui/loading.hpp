#pragma once
// The loading screen's look: a panel in the middle of the screen with the hazard strip along its
// top, a numbered heading, the loading job's current step and a 32-cell progress bar.
#include <string>

#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "phase/phase.hpp"
#include "ui/components.hpp"

namespace vorl::ui {

// The screen's root node.
struct LoadingPage {};
// The progress bar, with the real seconds the screen has been shown.
struct LoadingBar {
    float seconds = 0.0f;
};
// The text showing the job's current step.
struct LoadingStep {};

inline constexpr std::uint32_t LOADING_CELLS = 32;

// Lit cells after `seconds`: eases towards the whole bar but keeps the last cell dark, since the
// screen goes away when the job is done.
std::uint64_t loading_cells(float seconds);

// Spawns the screen as a root node; `camera` (may be null) is the camera it is drawn over.
engine::Entity spawn_loading_screen(engine::Commands& commands, engine::Entity camera);

// Spawns the screen and asks for "match_enter"; the phase calls it when loading begins, right
// after spawning the loading camera.
void open_loading_screen(engine::World& world);

// Hands open_loading_screen to the phase and runs update_loading_screen while loading.
struct LoadingScreenPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::ui
