// The frame limiter, and the save of the profile when the graphics record changed.
#include <cmath>
#include <thread>

#include "gfx/systems.hpp"

namespace vorl::gfx {

std::chrono::nanoseconds frame_period(std::uint16_t fps) {
    return std::chrono::nanoseconds(std::llround(1e9 / double(fps)));
}

void limit(engine::OptRes<profile::Profile> profile, engine::OptRes<view::Shot> shot,
           engine::Local<std::optional<Clock::time_point>> last) {
    if (!profile || profile->graphics.fps == 0 || shot) {
        last->reset();
        return;
    }
    const Clock::time_point now = Clock::now();
    const Clock::time_point target = *last ? **last + frame_period(profile->graphics.fps) : now;
    if (target > now) {
        std::this_thread::sleep_until(target);
        *last = target;
    } else {
        *last = now;  // a late frame starts the schedule again; no catching up
    }
}

void persist(engine::OptRes<engine::ButtonInput<engine::MouseButton>> mouse,
             engine::OptRes<profile::Profile> profile,
             engine::Local<std::optional<Settings>> saved) {
    if (!profile) return;
    if (!*saved) {
        *saved = profile->graphics;
        return;
    }
    if (profile->graphics == **saved) return;
    // A slider being dragged: saved in the first frame after the button is let go.
    if (mouse && mouse->pressed(engine::MouseButton::Left)) return;
    profile::save_profile(*profile);
    *saved = profile->graphics;
}

}  // namespace vorl::gfx
