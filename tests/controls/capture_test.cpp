// Binding capture: which input is taken, what it displaces, the messages, Esc, Delete and the
// save of the profile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "controls/controls.hpp"
#include "support/systems.hpp"

using namespace vorl;
using controls::Ctl;
using controls::Panel;
using engine::Entity;
using engine::KeyCode;
using engine::MouseButton;
using profile::Binding;

namespace {

// Takes the code's name, such as "KeyW", not the label "W" that the messages show. The lookup is
// dereferenced unchecked, so the name must be one the table of bindable keys holds.
Binding key(std::string_view name) {
    return Binding::key(*profile::key_index(name));
}
const Binding kWheelDown{Binding::Kind::WheelDown, 0};

// A world with just the resources set up below and the capture system, run by hand. No schedule
// clears the inputs between runs, so a test decides when a frame's edges end.
struct Capture {
    engine::World w;
    test_support::Sys sys;
    // The overlay is left out here; the test that closes it inserts its own. The profile starts at
    // the defaults, which the expected messages rely on, such as W being Forward's.
    Capture() {
        w.insert_resource(engine::ButtonInput<KeyCode>{});
        w.insert_resource(engine::ButtonInput<MouseButton>{});
        w.insert_resource(engine::AccumulatedMouseScroll{});
        w.insert_resource(engine::AccumulatedMouseMotion{});
        w.insert_resource(engine::Time<engine::Real>{});
        w.insert_resource(Panel{});
        w.insert_resource(profile::default_profile());
        sys = test_support::add_system(w, &controls::capture);
    }
    engine::ButtonInput<KeyCode>& keys() { return *w.resource_mut<engine::ButtonInput<KeyCode>>(); }
    engine::ButtonInput<MouseButton>& mouse() {
        return *w.resource_mut<engine::ButtonInput<MouseButton>>();
    }
    Panel& panel() { return *w.resource_mut<Panel>(); }
    // Needs the profile resource, so a test that removes it can't look at bindings through this.
    profile::BindingPair& pair(controls::Action a) {
        return w.resource_mut<profile::Profile>()->controls.bindings[a];
    }
    // Puts the panel in the state of waiting for an input. Slot 0 is the action's primary binding
    // and slot 1 its secondary.
    void wait(controls::Action a, std::uint64_t slot) {
        panel().waiting = a;
        panel().slot = slot;
    }
    // One frame: the inputs go down, capture runs, the frame's edges are forgotten.
    void frame(std::initializer_list<KeyCode> ks = {}, std::initializer_list<MouseButton> bs = {},
               float wheel = 0.0f) {
        for (KeyCode k : ks) keys().press(k);
        for (MouseButton b : bs) mouse().press(b);
        // Written on each call, so a turn from an earlier frame doesn't linger.
        w.resource_mut<engine::AccumulatedMouseScroll>()->lines.y = wheel;
        // Edges that capture doesn't consume stay set after the run, which lets a test see what
        // was left for others. next_frame clears them.
        sys.run();
    }
    void next_frame() {
        // Everything goes up, so that the same key pressed again counts as a new press. The second
        // clear drops the edges that the release itself may leave.
        keys().clear();
        keys().release_all();
        keys().clear();
        mouse().clear();
        mouse().release_all();
        mouse().clear();
    }
};

}  // namespace

// assign_binding returns the other action that lost the input, or nothing when no other action had
// it. The capture messages make the same distinction.
TEST(BindingTable, AssignUnbindsTheInputEverywhereAndNamesTheOtherAction) {
    auto b = profile::default_controls().bindings;
    // W moves from forward's primary to fire's secondary.
    EXPECT_EQ(controls::assign_binding(b, controls::Fire, 1, key("KeyW")), controls::Forward);
    EXPECT_EQ(b[controls::Forward].primary, Binding::none());
    EXPECT_EQ(b[controls::Fire].secondary, key("KeyW"));
    // Fire's own secondary into its primary: no other action lost it.
    b = profile::default_controls().bindings;
    EXPECT_EQ(controls::assign_binding(b, controls::Fire, 0, key("ControlLeft")), std::nullopt);
    EXPECT_EQ(b[controls::Fire].primary, key("ControlLeft"));
    // The input moves rather than being copied, even within one action, so its old slot ends up
    // empty.
    EXPECT_EQ(b[controls::Fire].secondary, Binding::none());
    // Emptying a slot leaves every other slot (and every other empty slot) alone.
    b = profile::default_controls().bindings;
    EXPECT_EQ(controls::assign_binding(b, controls::Jump, 0, std::nullopt), std::nullopt);
    // Comparing the whole table also catches a change to an action the test doesn't name.
    auto expected = profile::default_controls().bindings;
    expected[controls::Jump].primary = Binding::none();
    EXPECT_EQ(b, expected);
}

TEST(BindingTable, AnInputIsBoundInOneSlotAtMostAfterAnyAssignments) {
    auto b = profile::default_controls().bindings;
    // W comes twice, so that it is also taken back from a slot given to it earlier in the run.
    const Binding inputs[] = {key("KeyW"), key("KeyQ"), Binding::mouse(0), kWheelDown, key("KeyW")};
    std::uint8_t action = 0;
    for (const Binding& in : inputs) {
        for (std::uint64_t slot : {0u, 1u}) {
            controls::assign_binding(b, action, slot, in);
            // Steps of 7 round 25 actions give 0, 7, 14, 21, 3, 10, 17, 24, 6, 13: ten different
            // actions for the ten assignments, so each one has to take the input from wherever it
            // was.
            action = static_cast<std::uint8_t>((action + 7) % 25);
            int count = 0;
            // Both slots of a pair are counted, so one input in both slots of the same action
            // would give 2.
            for (const auto& p : b) count += (p.primary == in) + (p.secondary == in);
            EXPECT_EQ(count, 1);
        }
    }
}

// Each row starts from the default profile, offers one or more inputs in a single frame and checks
// the slot, the message and which presses are left over.
TEST(Capture, EachInputKindIsTakenConsumedAndReported) {
    struct Case {
        const char* name;
        controls::Action action;
        std::uint64_t slot;
        std::vector<KeyCode> keys;
        std::vector<MouseButton> buttons;
        float wheel;
        Binding stored;
        // The whole message. It says "moved from" only when another action lost the input;
        // otherwise it is the action and the input's label, as in "Fire: L-CTRL."
        std::string text;
    };
    // When several inputs arrive together, keys come before buttons and buttons before the wheel.
    // Between two keys the order of pressing doesn't matter: W is pressed first, yet A is taken.
    // Button labels count from one, so code 3 reads MOUSE 4.
    const Case cases[] = {
        {"key moved from another action",
         controls::Fire,
         1,
         {KeyCode::KeyW},
         {},
         0,
         key("KeyW"),
         "W moved from Forward to Fire."},
        {"own secondary",
         controls::Fire,
         0,
         {KeyCode::ControlLeft},
         {},
         0,
         key("ControlLeft"),
         "Fire: L-CTRL."},
        {"same key again",
         controls::Jump,
         0,
         {KeyCode::Space},
         {},
         0,
         key("Space"),
         "Jump: SPACE."},
        {"earlier bindable key wins",
         controls::Jump,
         0,
         {KeyCode::KeyW, KeyCode::KeyA},
         {},
         0,
         key("KeyA"),
         "A moved from Left to Jump."},
        {"key before button",
         controls::Jump,
         0,
         {KeyCode::KeyK},
         {MouseButton::Left},
         0,
         key("KeyK"),
         "Jump: K."},
        {"button before wheel",
         controls::Jump,
         0,
         {},
         {MouseButton::Back},
         1.0f,
         Binding::mouse(3),
         "Jump: MOUSE 4."},
        {"left button",
         controls::Jump,
         1,
         {},
         {MouseButton::Left},
         0,
         Binding::mouse(0),
         "MOUSE 1 moved from Fire to Jump."},
        {"wheel down",
         controls::Jump,
         0,
         {},
         {},
         -1.0f,
         kWheelDown,
         "WHEEL DN moved from Next weapon to Jump."},
        {"a small turn up",
         controls::Jump,
         0,
         {},
         {},
         0.25f,
         Binding{Binding::Kind::WheelUp, 0},
         "WHEEL UP moved from Prev. weapon to Jump."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Capture t;
        t.wait(c.action, c.slot);
        // The inputs are pressed here because frame takes initializer lists, which a vector can't
        // be passed as. The frame call then adds only the wheel and runs the system.
        for (KeyCode k : c.keys) t.keys().press(k);
        for (MouseButton b : c.buttons) t.mouse().press(b);
        t.frame({}, {}, c.wheel);
        const auto& p = t.pair(c.action);
        EXPECT_EQ(c.slot == 0 ? p.primary : p.secondary, c.stored);
        EXPECT_EQ(t.panel().text, c.text);
        EXPECT_EQ(t.panel().waiting, controls::kNotWaiting);
        // The taken input is gone from this frame's presses but still held; the rest stay.
        if (c.stored.kind == Binding::Kind::Key) {
            // A key binding stores an index into this table, not the key code itself, so it is
            // turned back before asking the input.
            const engine::KeyCode k = profile::kBindableKeys[c.stored.code];
            EXPECT_FALSE(t.keys().just_pressed(k));
            EXPECT_TRUE(t.keys().pressed(k));
        }
        for (KeyCode k : c.keys) {
            // With W and A down together, A is taken and W must keep its edge for whoever reads
            // the keys next.
            if (c.stored != key(engine::key_name(k))) EXPECT_TRUE(t.keys().just_pressed(k));
        }
        // The button's edge is expected to survive exactly when the button isn't what was stored.
        // The cast relies on the enum's values being the binding codes, as with Back and 3.
        for (MouseButton b : c.buttons)
            EXPECT_EQ(t.mouse().just_pressed(b),
                      c.stored != Binding::mouse(static_cast<std::uint16_t>(b)));
    }
}

TEST(Capture, UnbindableInputsLeaveTheBindingWaiting) {
    Capture t;
    t.wait(controls::Jump, 0);
    // The wheel value is not a number, so it is neither up nor down and can't be taken as a turn.
    t.frame({KeyCode::PrintScreen, KeyCode::SuperLeft}, {}, std::nanf(""));
    // The two keys still have their edges in this second run, now with the wheel at rest, and must
    // be passed over again.
    t.frame();
    EXPECT_EQ(t.panel().waiting, controls::Jump);
    EXPECT_EQ(t.pair(controls::Jump).primary, key("Space"));
    EXPECT_TRUE(t.keys().just_pressed(KeyCode::PrintScreen));
}

TEST(Capture, DeleteAndBackspaceEmptyTheWaitingSlot) {
    for (KeyCode clear : {KeyCode::Delete, KeyCode::Backspace}) {
        Capture t;
        t.wait(controls::Fire, 0);
        // K could be bound, but the clearing key is pressed with it and wins. Only the clearing
        // key is consumed.
        t.frame({clear, KeyCode::KeyK});
        EXPECT_EQ(t.pair(controls::Fire).primary, Binding::none());
        EXPECT_EQ(t.pair(controls::Fire).secondary, key("ControlLeft"));
        EXPECT_EQ(t.panel().text, "Fire: binding cleared.");
        EXPECT_EQ(t.panel().waiting, controls::kNotWaiting);
        EXPECT_FALSE(t.keys().just_pressed(clear));
        EXPECT_TRUE(t.keys().just_pressed(KeyCode::KeyK));  // not taken as a binding
    }
}

// Three separate presses of Escape, each doing one thing: the first ends the wait, the second
// removes the overlay, and the third is left unconsumed.
TEST(Capture, EscapeCancelsTheWaitThenClosesTheOverlayThenPassesThrough) {
    Capture t;
    t.w.insert_resource(controls::Overlay{});
    t.wait(controls::Fire, 1);
    t.panel().text = "Press";
    t.frame({KeyCode::Escape});
    EXPECT_EQ(t.panel().waiting, controls::kNotWaiting);
    EXPECT_EQ(t.panel().text, controls::kHelpText);
    EXPECT_FALSE(t.keys().just_pressed(KeyCode::Escape));
    // Cancelling must not close the overlay in the same press, nor touch the binding that was
    // waiting.
    EXPECT_TRUE(t.w.contains_resource<controls::Overlay>());
    EXPECT_EQ(t.pair(controls::Fire).secondary, key("ControlLeft"));

    t.next_frame();
    t.frame({KeyCode::Escape});
    EXPECT_FALSE(t.keys().just_pressed(KeyCode::Escape));
    EXPECT_FALSE(t.w.contains_resource<controls::Overlay>());

    t.next_frame();
    t.frame({KeyCode::Escape});
    EXPECT_TRUE(t.keys().just_pressed(KeyCode::Escape));  // for the pause panel
}

// With no table to store into, the wait ends with the help text back and the key not consumed.
TEST(Capture, WithoutAProfileTheWaitIsCancelled) {
    Capture t;
    t.w.remove_resource<profile::Profile>();
    t.wait(controls::Jump, 0);
    t.panel().text = "Press";
    t.frame({KeyCode::KeyK});
    EXPECT_EQ(t.panel().waiting, controls::kNotWaiting);
    EXPECT_EQ(t.panel().text, controls::kHelpText);
    EXPECT_TRUE(t.keys().just_pressed(KeyCode::KeyK));
}

// The meter shows the larger of the current speed, in counts per millisecond, and its last value
// less 30 per second, and it doesn't go below zero.
TEST(Capture, TheMeterFollowsTheMouseAndFallsThirtyPerSecond) {
    Capture t;
    auto frame = [&](glm::vec2 motion, float dt) {
        t.w.resource_mut<engine::AccumulatedMouseMotion>()->delta = motion;
        // The clock is advanced in nanoseconds, so 0.01 s becomes about ten million.
        t.w.resource_mut<engine::Time<engine::Real>>()->advance_by(
            static_cast<std::int64_t>(dt * 1e9));
        t.frame();
        return t.panel().meter;
    };
    // 124 counts in 10 ms: 12.4 counts per millisecond.
    EXPECT_FLOAT_EQ(frame({0, 124}, 0.01f), 12.4f);
    // A tenth of a second takes off 3, from 12.4 to 9.4. In the next frame a motion of length 5
    // over 100 ms is only 0.05 per millisecond, so the fall goes on to 6.4.
    EXPECT_NEAR(frame({0, 0}, 0.1f), 9.4f, 1e-4f);
    EXPECT_NEAR(frame({3, 4}, 0.1f), 6.4f, 1e-4f);  // slower than the decayed meter
    // A full second would take off 30, far more than is left, so the meter stops at zero.
    EXPECT_EQ(frame({0, 0}, 1.0f), 0.0f);
    // A frame shorter than a millisecond counts as one.
    EXPECT_FLOAT_EQ(frame({0, 5}, 0.0f), 5.0f);
}

TEST(ControlsPersist, SavesOnceAfterTheButtonIsLetGoAndNotOnTheFirstFrame) {
    const auto dir = std::filesystem::temp_directory_path() / "vorl-controls-persist";
    // A file left by an earlier run would make the checks for a missing file fail.
    std::filesystem::remove_all(dir);
    engine::World w;
    w.insert_resource(engine::ButtonInput<MouseButton>{});
    profile::Profile p = profile::default_profile();
    p.path = dir / "profile.txt";
    w.insert_resource(p);
    auto sys = test_support::add_system(w, &controls::persist);
    sys.run();
    EXPECT_FALSE(std::filesystem::exists(*p.path));  // the first frame only remembers

    auto& mouse = *w.resource_mut<engine::ButtonInput<MouseButton>>();
    mouse.press(MouseButton::Left);
    w.resource_mut<profile::Profile>()->controls.mouse_sens = 2.5f;
    sys.run();
    EXPECT_FALSE(std::filesystem::exists(*p.path));  // still dragging
    mouse.release(MouseButton::Left);
    // Nothing changes in this run but the button. The new sensitivity was seen while it was down,
    // so the change has to stay pending until now.
    sys.run();
    ASSERT_TRUE(std::filesystem::exists(*p.path));
    std::stringstream text;
    // The temporary stream lives to the end of the statement, long enough for its buffer to be
    // copied.
    text << std::ifstream(*p.path).rdbuf();
    EXPECT_NE(text.str().find("mouse_sens=2.5\n"), std::string::npos);
    auto loaded = profile::parse(text.str());
    ASSERT_TRUE(loaded.ok());
    // Reading the file back must give all the controls again, not just the value that was changed.
    EXPECT_EQ(loaded.value().controls, w.resource<profile::Profile>()->controls);

    // Unchanged: no further save.
    std::filesystem::remove(*p.path);
    // With the file deleted first, another save would show by bringing it back.
    sys.run();
    EXPECT_FALSE(std::filesystem::exists(*p.path));
    std::filesystem::remove_all(dir);
}

TEST(Capture, ALeftClickOnAControlOfThePageIsNotTaken) {
    // Run once with a reset control and once with a slider, since both must keep their click.
    for (bool slider : {false, true}) {
        Capture t;
        // No interface system runs here, so the hover state is set by hand.
        const Entity control =
            slider ? t.w.spawn(controls::Slider{0}, engine::ui::Interaction::Hovered)
                   : t.w.spawn(Ctl::reset(), engine::ui::Interaction::Hovered);
        t.wait(controls::Jump, 0);
        t.frame({}, {engine::MouseButton::Left});
        EXPECT_EQ(t.panel().waiting, controls::Jump);
        EXPECT_TRUE(t.mouse().just_pressed(engine::MouseButton::Left));  // for the control
        // Another button over the control, or the left button away from it, is taken.
        t.frame({}, {engine::MouseButton::Right});
        // The left button's edge is still set from the frame before, with the control still
        // hovered, so this also shows that a skipped left click doesn't stop the right button from
        // being taken.
        EXPECT_EQ(t.pair(controls::Jump).primary, Binding::mouse(1));
        // Without this the left button would still be down from the first click, and the press
        // below would not be a new one.
        t.next_frame();
        *t.w.get_mut<engine::ui::Interaction>(control) = engine::ui::Interaction::None;
        t.wait(controls::Jump, 1);
        t.frame({}, {engine::MouseButton::Left});
        EXPECT_EQ(t.pair(controls::Jump).secondary, Binding::mouse(0));
    }
}
