/*
 * Slows the redraws of an idle menu and lifts the limit on the next input. Entering inserts the
 * two resources that the per-frame system needs, and leaving removes both, so that system has to
 * run between the two.
 */
#include "menu/pace.hpp"

namespace vorl::menu {

using namespace engine;

void start_pacing(Commands commands) {
    commands.insert_resource(Pace{});
    commands.insert_resource(render::RedrawOnChange{});
}

void stop_pacing(Commands commands) {
    commands.remove_resource<Pace>();
    commands.remove_resource<render::RedrawOnChange>();
}

void pace(Res<Time<Real>> time, Res<State> state, Res<ButtonInput<KeyCode>> keys,
          Res<ButtonInput<MouseButton>> mouse, Res<AccumulatedMouseMotion> motion,
          Res<AccumulatedMouseScroll> scroll, MessageReader<KeyboardInput> typed,
          Query<Entity, With<chrome::ToastView>> toasts, ResMut<Pace> pacing,
          ResMut<render::RedrawOnChange> redraw) {
    const bool touched = !typed.is_empty() || !keys->get_pressed().empty() ||
                         !mouse->get_pressed().empty() || motion->delta != glm::vec2(0.0f) ||
                         scroll->lines != glm::vec2(0.0f) || scroll->pixels != glm::vec2(0.0f);
    // Marks the messages as read, so that an old key press does not count as input in the next
    // frame too.
    typed.clear();
    float& quiet = pacing->quiet;
    quiet = touched ? 0.0f : quiet + time->delta_secs();
    // With 1.9 quiet seconds the rate is still 0, no limit; from 2.0 it is 8.
    const bool busy = quiet < kQuietAfter || state->tab == 1 || toasts.count() > 0;
    const float rate = busy ? 0.0f : kQuietRate;
    if (redraw.get().max_rate != rate) redraw->max_rate = rate;
}

}  // namespace vorl::menu
