#pragma once
// How often the menu is drawn: only when its picture changes, and while nothing is touched (no
// input for kQuietAfter seconds, no toast showing, another page than PLAYER, whose preview
// moves) at most kQuietRate times a second, which steps the metal buttons' sweep of light.
#include "engine/ecs.hpp"
#include "engine/input.hpp"
#include "engine/render/render.hpp"
#include "engine/time.hpp"
#include "menu/chrome/chrome.hpp"
#include "menu/menu.hpp"

namespace vorl::menu {

constexpr float kQuietAfter = 2.0f;  // seconds
constexpr float kQuietRate = 8.0f;   // frames a second

struct Pace {
    float quiet = 0.0f;  // seconds without input
};

// On entering the menu: every change is drawn until it is quiet. On leaving it: every frame.
void start_pacing(engine::Commands commands);
void stop_pacing(engine::Commands commands);

// The rate of this frame, from the input taken in it.
void pace(engine::Res<engine::Time<engine::Real>> time, engine::Res<State> state,
          engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
          engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
          engine::Res<engine::AccumulatedMouseMotion> motion,
          engine::Res<engine::AccumulatedMouseScroll> scroll,
          engine::MessageReader<engine::KeyboardInput> typed,
          engine::Query<engine::Entity, engine::With<chrome::ToastView>> toasts,
          engine::ResMut<Pace> pacing, engine::ResMut<engine::render::RedrawOnChange> redraw);

}  // namespace vorl::menu
