#pragma once
// The UI scale of the match's HUD, following the window (or the screenshot size) and the
// profile's HUD size.
#include <utility>

#include "engine/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/game.hpp"
#include "profile/profile.hpp"

namespace vorl::menu {

// The logical size of the window; the screenshot size without one.
std::pair<float, float> window_size(const engine::window::Window* window);

// The HUD's scale for a logical size W x H: min(W / 1920, H / 1080), raised to
// min(W / 1280, 1.25 H / 720, 1) and times the HUD size unless the match is paused.
float fit_scale(float width, float height, bool paused, float hud_size);

void fit_hud(engine::OptRes<engine::window::Window> window,
             engine::ResMut<engine::ui::UiScale> scale, engine::OptRes<game::Frozen> frozen,
             engine::OptRes<profile::Profile> profile);

}  // namespace vorl::menu
