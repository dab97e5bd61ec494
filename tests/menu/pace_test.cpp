// The menu's pacing: every change drawn while the player is at it, a capped rate once nothing
// is touched.
#include <gtest/gtest.h>

#include <functional>

#include "menu/pace.hpp"
#include "support/systems.hpp"

namespace vorl::menu {
namespace {

// A world holding the resources that pace is run against, and that one system. Time passes only
// through frame(), so a wait of two seconds costs no real waiting.
struct Pacing {
    engine::World w;
    test_support::Sys system;

    Pacing() {
        w.insert_resource(engine::Time<engine::Real>{});
        w.insert_resource(State{});
        w.insert_resource(engine::ButtonInput<engine::KeyCode>{});
        w.insert_resource(engine::ButtonInput<engine::MouseButton>{});
        w.insert_resource(engine::AccumulatedMouseMotion{});
        w.insert_resource(engine::AccumulatedMouseScroll{});
        w.insert_resource(engine::Messages<engine::KeyboardInput>{});
        w.insert_resource(Pace{});
        w.insert_resource(engine::render::RedrawOnChange{});
        system = test_support::add_system(w, &pace);
    }
    // One frame of `seconds`; the rate it leaves.
    float frame(float seconds) {
        // The clock is moved by whole nanoseconds: 0.9 s becomes about 900 million. It has to move
        // before the system runs, so that the system sees the frame's own time.
        w.resource_mut<engine::Time<engine::Real>>()->advance_by(std::int64_t(seconds * 1e9));
        system.run();
        // Input put in before a call counts for that one frame: left in place, a mouse move would
        // look like a new touch in the next frame. The KeyboardInput messages are not emptied
        // here.
        w.resource_mut<engine::ButtonInput<engine::KeyCode>>()->clear();
        w.resource_mut<engine::ButtonInput<engine::MouseButton>>()->clear();
        *w.resource_mut<engine::AccumulatedMouseMotion>() = {};
        *w.resource_mut<engine::AccumulatedMouseScroll>() = {};
        return w.resource<engine::render::RedrawOnChange>()->max_rate;
    }
};

TEST(Pace, EveryChangeIsDrawnUntilNothingIsTouchedForAWhile) {
    // One world serves the whole test, so the clock and the time of the last touch carry over from
    // each step to the next.
    Pacing p;
    EXPECT_EQ(p.frame(1.0f), 0.0f);
    EXPECT_EQ(p.frame(0.9f), 0.0f);
    EXPECT_EQ(p.frame(0.2f), kQuietRate);  // 2.1 s without input

    struct Case {
        const char* what;
        std::function<void(engine::World&)> input;
    };
    const Case touches[] = {
        {"a mouse move",
         [](engine::World& w) {
             w.resource_mut<engine::AccumulatedMouseMotion>()->delta = {3, 0};
         }},
        {"a wheel notch",
         [](engine::World& w) {
             w.resource_mut<engine::AccumulatedMouseScroll>()->lines = {0, -1};
         }},
        {"a precise scroll",
         [](engine::World& w) {
             w.resource_mut<engine::AccumulatedMouseScroll>()->pixels = {0, 2};
         }},
        {"a button held",
         [](engine::World& w) {
             w.resource_mut<engine::ButtonInput<engine::MouseButton>>()->press(
                 engine::MouseButton::Left);
         }},
        {"a key held",
         [](engine::World& w) {
             w.resource_mut<engine::ButtonInput<engine::KeyCode>>()->press(engine::KeyCode::KeyA);
         }},
        {"a key typed",
         [](engine::World& w) {
             w.resource_mut<engine::Messages<engine::KeyboardInput>>()->write(
                 {engine::KeyCode::Enter, true, false});
         }},
    };
    for (const Case& c : touches) {
        // The input goes in ahead of the frame that is to notice it. Each case starts from the
        // quiet rate, so the 0 below shows that this input alone lifted the cap.
        c.input(p.w);
        EXPECT_EQ(p.frame(0.1f), 0.0f) << c.what;
        // The held button or key must be let go, or it would go on counting as a touch and the
        // quiet rate would not return.
        p.w.resource_mut<engine::ButtonInput<engine::MouseButton>>()->release_all();
        p.w.resource_mut<engine::ButtonInput<engine::KeyCode>>()->release_all();
        // Counted from the frame with the input, this is 1.95 s, still uncapped; the next frame
        // makes it 2.05 s and caps the rate. For the typed key this also shows that a message
        // already read is not a touch again.
        EXPECT_EQ(p.frame(1.95f), 0.0f) << c.what;
        EXPECT_EQ(p.frame(0.1f), kQuietRate) << c.what;
    }

    // The PLAYER page, whose preview moves, and a toast are drawn as they change.
    p.w.resource_mut<State>()->tab = 1;
    EXPECT_EQ(p.frame(0.1f), 0.0f);
    p.w.resource_mut<State>()->tab = 2;
    // Leaving the page caps the rate at once, with no new wait, because the last touch is already
    // more than two seconds old. The same holds once the toast is gone.
    EXPECT_EQ(p.frame(0.1f), kQuietRate);
    const engine::Entity toast = p.w.spawn(chrome::ToastView{});
    EXPECT_EQ(p.frame(0.1f), 0.0f);
    p.w.despawn(toast);
    EXPECT_EQ(p.frame(0.1f), kQuietRate);
}

}  // namespace
}  // namespace vorl::menu
