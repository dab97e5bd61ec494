// Player input: keys, mouse buttons and wheel through the bindings, a scripted pad, mouse look
// with its settings, the sensitivity keys, the pause, and the replay of input scripts.
#include <gtest/gtest.h>

#include <cmath>

#include "actor/detail/input.hpp"
#include "support/systems.hpp"

namespace vorl::actor {
namespace {

using engine::Entity;
using engine::KeyCode;
using engine::MouseButton;

// Drives the player input system through a small world without an app and checks the Intent it
// writes. A test presses keys, moves the mouse, sets the pad or inserts a script, then calls
// frame(), which advances the clock, runs the system once and wipes what belonged to that frame
// alone. Intents, settings and notices are then read back from the same world. Held keys, the pad
// and the settings carry over from frame to frame, so each table row builds a fresh Controls.
struct Controls {
    engine::World w;
    test_support::Sys input;
    Entity player;
    std::uint64_t notice_cursor = 0;

    // The loadout gets only a number of slots, since the weapons in them stay default. Without a
    // profile there is no Profile resource, and settings() must not be called because it
    // dereferences it.
    explicit Controls(std::size_t slots = 3, bool with_profile = true) {
        w.insert_resource(engine::Time<>{});
        engine::Time<engine::Real> real;
        // Real time gets this one step and frame() leaves it alone, so its delta stays 16.67 ms
        // whatever dt a test passes.
        real.advance_by(16'666'667);
        w.insert_resource(real);
        w.insert_resource(engine::ButtonInput<KeyCode>{});
        w.insert_resource(engine::ButtonInput<MouseButton>{});
        w.insert_resource(engine::AccumulatedMouseMotion{});
        w.insert_resource(engine::AccumulatedMouseScroll{});
        w.insert_resource(controls::Pad{});
        w.insert_resource(engine::Messages<game::Notice>{});
        if (with_profile) {
            profile::Profile p;
            p.controls = profile::default_controls();
            w.insert_resource(std::move(p));
        }
        game::Loadout loadout;
        loadout.weapons.resize(slots);
        player = w.spawn(game::Intent{}, std::move(loadout), game::Player{});
        // Registered last, when the player and the resources above are in the world. It does not
        // run until frame() calls it.
        input = test_support::add_system(w, &player_input);
    }

    engine::ButtonInput<KeyCode>& keys() { return *w.resource_mut<engine::ButtonInput<KeyCode>>(); }
    engine::ButtonInput<MouseButton>& mouse() {
        return *w.resource_mut<engine::ButtonInput<MouseButton>>();
    }
    controls::Pad& pad() { return *w.resource_mut<controls::Pad>(); }
    profile::Controls& settings() { return w.resource_mut<profile::Profile>()->controls; }
    // This refers to the component in the world, not to a copy: a reference kept from one frame
    // shows the values of the next one after another frame() call.
    const game::Intent& intent() { return *w.get<game::Intent>(player); }

    // One frame: the edges of this frame's presses are forgotten after it, as the input layer
    // does at the end of a frame.
    const game::Intent& frame(float dt = 1.0f / 60.0f) {
        // The seconds become whole nanoseconds, cut off rather than rounded: the default 1/60
        // gives 16666667.
        w.resource_mut<engine::Time<>>()->advance_by(static_cast<std::int64_t>(dt * 1e9));
        input.run();
        keys().clear();
        mouse().clear();
        // Motion and scroll are amounts for one frame. Left in place, they would turn the view and
        // cycle the weapon again in the next frame.
        w.resource_mut<engine::AccumulatedMouseMotion>()->delta = glm::vec2(0.0f);
        w.resource_mut<engine::AccumulatedMouseScroll>()->lines = glm::vec2(0.0f);
        return intent();
    }
    // The cursor belongs to the fixture, so a later call goes on after the notices already read
    // instead of returning them again.
    std::vector<std::string> notices() {
        std::vector<std::string> out;
        w.resource<engine::Messages<game::Notice>>()->read_from(
            notice_cursor, [&](const game::Notice& n) { out.push_back(n.text); });
        return out;
    }
};

TEST(PlayerInput, HeldKeysAndButtonsMakeTheIntent) {
    struct Case {
        const char* what;
        std::vector<KeyCode> keys;
        std::vector<MouseButton> buttons;
        glm::vec2 move;
        std::optional<std::size_t> slot;
        std::optional<std::string_view> emote;
        // The rows fill these by position: a row for reload has to write out false for jump, fire
        // and guard first.
        bool jump = false, fire = false, guard = false, reload = false, dash = false, taunt = false;
    } cases[] = {
        {"forward and right", {KeyCode::KeyW, KeyCode::KeyD}, {}, {0.70710677f, 0.70710677f}},
        {"forward and back", {KeyCode::KeyW, KeyCode::KeyS}, {}, {0, 0}},
        {"left", {KeyCode::KeyA}, {}, {-1, 0}},
        {"melee and primary: melee", {KeyCode::Digit1, KeyCode::Digit2}, {}, {0, 0}, 0},
        {"secondary", {KeyCode::Digit3}, {}, {0, 0}, 2},
        {"jump", {KeyCode::Space}, {}, {0, 0}, {}, {}, true},
        {"fire by mouse", {}, {MouseButton::Left}, {0, 0}, {}, {}, false, true},
        {"fire by its second key", {KeyCode::ControlLeft}, {}, {0, 0}, {}, {}, false, true},
        {"guard", {}, {MouseButton::Right}, {0, 0}, {}, {}, false, false, true},
        {"reload", {KeyCode::KeyR}, {}, {0, 0}, {}, {}, false, false, false, true},
        {"dash", {KeyCode::KeyC}, {}, {0, 0}, {}, {}, false, false, false, false, true},
        {"taunt", {KeyCode::KeyT}, {}, {0, 0}, {}, {}, false, false, false, false, false, true},
        {"bow", {KeyCode::F5}, {}, {0, 0}, {}, "bow"},
        {"cry before laugh", {KeyCode::F8, KeyCode::F7}, {}, {0, 0}, {}, "cry"},
        {"dance", {KeyCode::Numpad6}, {}, {0, 0}, {}, "dance"},
    };
    // Held over two frames, and tapped: down and up again within one frame, which counts as
    // held for that frame and is gone in the next.
    for (const Case& c : cases) {
        // Each row needs a world of its own for both passes, as keys held in the first would still
        // be down in the second.
        for (const bool tapped : {false, true}) {
            const std::string what = std::string(c.what) + (tapped ? ", tapped" : ", held");
            Controls ctl;
            for (KeyCode k : c.keys) ctl.keys().press(k);
            for (MouseButton b : c.buttons) ctl.mouse().press(b);
            if (tapped) {
                for (KeyCode k : c.keys) ctl.keys().release(k);
                for (MouseButton b : c.buttons) ctl.mouse().release(b);
            } else {
                // This frame uses up the press edges, so the frame checked below sees keys that
                // are down but not newly pressed.
                ctl.frame();
                for (KeyCode k : c.keys) ctl.keys().press(k);  // still held, no longer new
                for (MouseButton b : c.buttons) ctl.mouse().press(b);
            }
            const game::Intent& in = ctl.frame();
            // Forward is +y and right is +x. A diagonal is scaled to length 1: (1, 1) becomes
            // (0.7071, 0.7071), so walking diagonally is no faster.
            EXPECT_NEAR(in.move.x, c.move.x, 1e-6f) << what;
            EXPECT_NEAR(in.move.y, c.move.y, 1e-6f) << what;
            // In the held pass this is the second frame of the hold, and the slot is still there:
            // direct slot keys count as long as they are down, unlike previous and next. With two
            // of them down the lower slot wins.
            EXPECT_EQ(in.switch_to, c.slot) << what;
            EXPECT_EQ(in.emote, c.emote) << what;
            EXPECT_EQ(in.jump, c.jump) << what;
            EXPECT_EQ(in.fire, c.fire) << what;
            EXPECT_EQ(in.guard, c.guard) << what;
            EXPECT_EQ(in.reload, c.reload) << what;
            EXPECT_EQ(in.dash, c.dash) << what;
            EXPECT_EQ(in.taunt, c.taunt) << what;
            // The held pass ends here, because its keys are still down and the intent would
            // rightly not be empty.
            if (!tapped) continue;
            const game::Intent& after = ctl.frame();
            EXPECT_EQ(after.move, glm::vec2(0.0f)) << what;
            EXPECT_FALSE(after.switch_to || after.emote || after.jump || after.fire ||
                         after.guard || after.reload || after.dash || after.taunt)
                << what;
        }
    }
}

// Cycling wraps around: from slot 0 of 3, previous gives 2 and next gives 1. With no weapons there
// is nothing to wrap over, and the request stays empty even with key and wheel together.
TEST(PlayerInput, PrevAndNextCycleOnPressesAndWheelTurns) {
    struct Case {
        const char* what;
        std::size_t slots;
        std::optional<KeyCode> key;
        float wheel;
        std::optional<std::size_t> slot;
    } cases[] = {
        {"prev from slot 0 of 3", 3, KeyCode::KeyQ, 0, 2},
        {"next from slot 0 of 3", 3, KeyCode::KeyE, 0, 1},
        {"wheel up: prev", 3, {}, 1, 2},
        {"wheel down: next", 3, {}, -1, 1},
        {"no weapons", 0, KeyCode::KeyQ, 1, {}},
    };
    for (const Case& c : cases) {
        Controls ctl(c.slots);
        if (c.key) ctl.keys().press(*c.key);
        // A positive y is a turn up and means previous, a negative one means next.
        ctl.w.resource_mut<engine::AccumulatedMouseScroll>()->lines.y = c.wheel;
        EXPECT_EQ(ctl.frame().switch_to, c.slot) << c.what;
        if (c.key) ctl.keys().press(*c.key);  // held on: no new press
        // The wheel was reset by the frame before and the key has no new edge, so neither asks for
        // a switch again.
        EXPECT_EQ(ctl.frame().switch_to, std::nullopt) << c.what;
    }
}

// The pad keeps its state in two arrays, and cycling needs held set while held_before is not. Here
// held_before starts at zero, so the first frame counts as the press.
TEST(PlayerInput, APadHoldsActionsAndCyclesOnARisingEdge) {
    Controls ctl;
    ctl.pad().held[controls::Forward] = 1;
    ctl.pad().held[controls::Jump] = 1;
    ctl.pad().held[controls::NextWeapon] = 1;
    const game::Intent& in = ctl.frame();
    EXPECT_EQ(in.move, glm::vec2(0, 1));
    EXPECT_TRUE(in.jump);
    EXPECT_EQ(in.switch_to, std::optional<std::size_t>(1));
    // frame() does not touch the pad, so the test itself has to carry the state over. Without this
    // line the next frame would look like a second press.
    ctl.pad().held_before = ctl.pad().held;  // held for a second frame
    EXPECT_EQ(ctl.frame().switch_to, std::nullopt);
    ctl.pad().held[controls::Item1] = 1;  // a direct slot counts while held
    // Slot 3 lies past the end of this loadout of three weapons: a direct slot is passed on
    // without checking it against the weapon count, so whoever reads switch_to must expect that.
    EXPECT_EQ(ctl.frame().switch_to, std::optional<std::size_t>(3));
}

// The setting stays within 0.1 and 5. At a limit the value does not move but the notice still
// appears, so the player sees why; both keys together cancel out and give no notice.
TEST(PlayerInput, SensitivityKeysStepByFiveHundredthsWithinLimits) {
    struct Case {
        float before;
        std::vector<KeyCode> keys;
        float after;
        const char* notice;
    } cases[] = {
        {1.0f, {KeyCode::BracketRight}, 1.05f, "Mouse sensitivity x1.05"},
        {1.0f, {KeyCode::BracketLeft}, 0.95f, "Mouse sensitivity x0.95"},
        {5.0f, {KeyCode::BracketRight}, 5.0f, "Mouse sensitivity x5.00"},
        {0.1f, {KeyCode::BracketLeft}, 0.1f, "Mouse sensitivity x0.10"},
        {1.0f, {KeyCode::BracketLeft, KeyCode::BracketRight}, 1.0f, nullptr},
    };
    for (const Case& c : cases) {
        Controls ctl;
        ctl.settings().mouse_sens = c.before;
        for (KeyCode k : c.keys) ctl.keys().press(k);
        ctl.frame();
        EXPECT_NEAR(ctl.settings().mouse_sens, c.after, 1e-6f) << c.before;
        const std::vector<std::string> notices = ctl.notices();
        if (c.notice) {
            // An assertion that stops the test, since the next line reads the first element.
            ASSERT_EQ(notices.size(), 1u) << c.before;
            EXPECT_EQ(notices[0], c.notice);
        } else {
            EXPECT_TRUE(notices.empty());
        }
    }
    Controls none(3, false);  // without a profile the keys do nothing
    none.keys().press(KeyCode::BracketRight);
    none.frame();
    EXPECT_TRUE(none.notices().empty());
}

// One count is 0.0025 rad at sensitivity 1, so 100 counts make 0.25. Right lowers the yaw and down
// lowers the pitch. The capped row moves 60 counts per ms: 1 + 0.05 x 60 = 4 is cut to 2, and 1000
// x 0.0025 x 2 = 5. That result also shows that yaw is not wrapped to a half turn.
TEST(PlayerInput, MouseMotionTurnsTheViewByTheSettings) {
    struct Case {
        const char* what;
        glm::vec2 motion;
        float sens = 1.0f, vertical = 1.0f, accel = 0.0f, cap = 2.0f;
        bool invert = false, touch = false;
        float yaw, pitch;
    } cases[] = {
        {"a hundred counts right turns right", {100, 0}, 1, 1, 0, 2, false, false, -0.25f, 0},
        {"down looks down", {0, 100}, 1, 1, 0, 2, false, false, 0, -0.25f},
        {"sensitivity", {100, 100}, 2, 1, 0, 2, false, false, -0.5f, -0.5f},
        {"vertical factor", {0, 100}, 1, 2, 0, 2, false, false, 0, -0.5f},
        {"inverted", {0, 100}, 1, 1, 0, 2, true, false, 0, 0.25f},
        // 100 counts in 16.67 ms: 6 counts per ms; 1 + 1 x 0.05 x 6 = 1.3.
        {"acceleration", {100, 0}, 1, 1, 1, 2, false, false, -0.325f, 0},
        {"acceleration capped", {1000, 0}, 1, 1, 1, 2, false, false, -5.0f, 0},
        {"touch ignores the settings", {100, 100}, 2, 2, 1, 2, true, true, -0.25f, -0.25f},
        {"pitch stops at 1.3", {0, -1000}, 1, 1, 0, 2, false, false, 0, 1.3f},
    };
    for (const Case& c : cases) {
        Controls ctl;
        profile::Controls& s = ctl.settings();
        s.mouse_sens = c.sens;
        s.mouse_vertical = c.vertical;
        s.mouse_accel = c.accel;
        s.mouse_accel_cap = c.cap;
        s.mouse_invert = c.invert;
        // The presence of this resource is what matters; it carries no value here.
        if (c.touch) ctl.w.insert_resource(game::TouchScreen{});
        ctl.w.resource_mut<engine::AccumulatedMouseMotion>()->delta = c.motion;
        const game::Intent& in = ctl.frame();
        EXPECT_NEAR(in.yaw, c.yaw, 1e-5f) << c.what;
        EXPECT_NEAR(in.pitch, c.pitch, 1e-5f) << c.what;
    }
}

// The script's first step lasts one second and the loop runs one and a half, so a script that went
// on during the pause would have reached the yaw step. The pitch starts out of range on purpose:
// the limit of 1.3 is applied even while paused.
TEST(PlayerInput, APauseClearsTheActionsAndHoldsTheViewAndTheScript) {
    Controls ctl;
    Script script;
    script.steps = *parse_script("w:1;yaw=90:0");
    ctl.w.insert_resource(std::move(script));
    ctl.w.get_mut<game::Intent>(ctl.player)->pitch = 2.0f;
    ctl.w.insert_resource(game::Frozen{});
    // Only the first paused frame sees this motion, as frame() clears it afterwards; W stays down
    // for the whole loop.
    ctl.w.resource_mut<engine::AccumulatedMouseMotion>()->delta = glm::vec2(500, 0);
    ctl.keys().press(KeyCode::KeyW);
    for (int i = 0; i < 90; ++i) ctl.frame();
    const game::Intent& in = ctl.intent();
    EXPECT_EQ(in.move, glm::vec2(0.0f));
    EXPECT_EQ(in.yaw, 0.0f);
    EXPECT_EQ(in.pitch, 1.3f);
    EXPECT_EQ(ctl.w.resource<Script>()->index, 0u);
}

TEST(PlayerInput, AScriptReplacesLiveInputStepByStep) {
    Controls ctl;
    Script script;
    // Steps are split by semicolons, the parts of a step by plus signs, and the number after the
    // colon is its length in seconds. Angles are in degrees.
    script.steps = *parse_script("yaw=90+pitch=100:0;w+d+tab:0.5;2+jump:0.25;wait:0");
    script.start = 0.1f;
    ctl.w.insert_resource(std::move(script));
    ctl.keys().press(KeyCode::KeyS);        // ignored: the script drives
    const game::Intent* in = &ctl.frame();  // t < 0: before the start
    EXPECT_EQ(in->yaw, 0.0f);
    EXPECT_EQ(in->move, glm::vec2(0.0f));
    // Six frames of 16.67 ms cover the start delay of 0.1 s. The view step has length 0, so the
    // same frame goes straight on to the step that walks.
    for (int i = 0; i < 6; ++i) ctl.frame();  // t reaches 0: the view step and the next act at once
    in = &ctl.intent();
    EXPECT_NEAR(in->yaw, 1.5707963f, 1e-6f);
    EXPECT_EQ(in->pitch, 1.3f);  // 100 degrees, clamped
    EXPECT_NEAR(in->move.x, 0.70710677f, 1e-6f);
    // The script's keys also show up in the pad resource, where tab holds Score. It has to be let
    // go when its step ends, which is checked further down.
    EXPECT_EQ(ctl.pad().held[controls::Score], 1);
    while (ctl.w.resource<Script>()->index < 2) ctl.frame();
    EXPECT_EQ(ctl.intent().switch_to, std::optional<std::size_t>(1));  // the "2" key: slot 1
    EXPECT_TRUE(ctl.intent().jump);
    EXPECT_EQ(ctl.pad().held[controls::Score], 0);
    // Twenty frames are about 0.33 s, longer than the 0.25 s step, and the final wait has no
    // length. The index then equals the number of steps, 4.
    for (int i = 0; i < 20; ++i) ctl.frame();  // after the end: nothing held
    EXPECT_EQ(ctl.w.resource<Script>()->index, 4u);
    EXPECT_FALSE(ctl.intent().jump);
    EXPECT_FALSE(ctl.intent().switch_to);
    EXPECT_NEAR(ctl.intent().yaw, 1.5707963f, 1e-6f);  // the view stays
}

// The second player makes the choice ambiguous, so the system leaves both alone and the first one
// keeps its default intent although W is down.
TEST(PlayerInput, WithoutExactlyOnePlayerNothingIsWritten) {
    Controls ctl;
    ctl.w.spawn(game::Intent{}, game::Loadout{}, game::Player{});
    ctl.keys().press(KeyCode::KeyW);
    EXPECT_EQ(ctl.frame().move, glm::vec2(0.0f));
}

}  // namespace
}  // namespace vorl::actor
