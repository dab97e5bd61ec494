/*
 * Turns the window's size into one UI scale and stores it in UiScale. The system measures with
 * window_size, passes the result through fit_scale and writes only when the value differs.
 */
#include "menu/fit.hpp"

#include <algorithm>
#include <cmath>

#include "gfx/settings/settings.hpp"
#include "view/shot.hpp"

namespace vorl::menu {

namespace {

// The smaller of the two, where a NaN gives way to the other.
float min_of(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}

}  // namespace

std::pair<float, float> window_size(const engine::window::Window* window) {
    if (window) {
        // A scale factor of zero or below counts as 1, which keeps the division finite.
        const float f = window->scale_factor > 0.0f ? window->scale_factor : 1.0f;
        return {static_cast<float>(window->physical_width) / f,
                static_cast<float>(window->physical_height) / f};
    }
    const view::Size s = view::shot_size();
    return {static_cast<float>(s.width), static_cast<float>(s.height)};
}

float fit_scale(float width, float height, bool paused, float hud_size) {
    float s = min_of(width / 1920.0f, height / 1080.0f);
    // At 1280 x 720 with HUD size 1 the paused scale is 0.667; in play the floor min(1, 1.25, 1)
    // lifts it to 1.
    if (!paused)
        s = std::max(s, std::min({width / 1280.0f, 1.25f * height / 720.0f, 1.0f})) * hud_size;
    return s;
}

void fit_hud(engine::OptRes<engine::window::Window> window,
             engine::ResMut<engine::ui::UiScale> scale, engine::OptRes<game::Frozen> frozen,
             engine::OptRes<profile::Profile> profile) {
    const auto [w, h] = window_size(window.get());
    const float hud_size = profile ? profile->graphics.sliders[gfx::kHudScale]
                                   : gfx::SLIDERS[gfx::kHudScale].presets[0];
    const float s = fit_scale(w, h, static_cast<bool>(frozen), hud_size);
    // A window without area gives 0, in which case the last usable scale stays.
    if (s > 0.0f && s != scale.get().value) scale->value = s;
}

}  // namespace vorl::menu
