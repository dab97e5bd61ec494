// Whether an action's bindings are active: held or pressed this frame, by key, button or wheel.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "controls/controls.hpp"

using namespace vorl;
using engine::KeyCode;
using engine::MouseButton;

namespace {

// An input that went down in an earlier frame and is still down.
template <class T>
void hold(engine::ButtonInput<T>& input, T b) {
    // press gives both the held state and this frame's edge; consume then drops the edge alone.
    // Without the second call a held row would look the same as one where the input went down this
    // frame.
    input.press(b);
    input.consume(b);
}

}  // namespace

// A table of rows, each checked against inputs built for it alone. The rows cross the two
// questions an action can be asked, held or pressed just now, with the default bindings and with
// odd ones, and include cases where the answer must be no.
TEST(BindingActive, HeldPressedWheelEmptyAndSecondSlots) {
    using enum controls::Action;
    // Not a number compares false against zero in both directions, so the rows that use it expect
    // neither wheel action to be active.
    const float nan = std::nanf("");
    const profile::BindingPair empty{};
    const auto g = profile::Binding::key(*profile::key_index("KeyG"));
    const auto h = profile::Binding::key(*profile::key_index("KeyH"));
    const profile::BindingPair twice{g, g};
    const profile::BindingPair second_only{profile::Binding::none(), h};
    // Both codes lie outside what can be bound. The row with this pair holds a key and a button
    // and turns the wheel, and still expects no: a bad code must match nothing.
    const profile::BindingPair broken{profile::Binding::key(200), profile::Binding::mouse(9)};
    const profile::BindingPair intl{profile::Binding::key(*profile::key_index("IntlBackslash")),
                                    profile::Binding::none()};
    struct Case {
        const char* what;
        controls::Action action;
        // Left as {} in a row, this holds no value. That differs from the pair named empty, which
        // is a value and replaces the defaults with two unbound slots.
        std::optional<profile::BindingPair> bound;  // else the defaults
        // Held inputs go through hold and carry no edge; the down ones are only pressed, so they
        // are both held and new.
        std::vector<KeyCode> keys_held, keys_down;
        std::vector<MouseButton> mouse_held, mouse_down;
        // Above zero is up, below zero is down, and part of a notch is enough: 0.25 makes the
        // previous weapon active.
        float wheel;
        // With just set, a button or key needs an edge: the left button held from before gives
        // false for fire, while one pressed this frame gives true either way. A wheel turn answers
        // both questions.
        bool just, want;
    };
    const Case cases[] = {
        {"fire, button held", Fire, {}, {}, {}, {MouseButton::Left}, {}, 0, false, true},
        {"fire, button held, asked pressed",
         Fire,
         {},
         {},
         {},
         {MouseButton::Left},
         {},
         0,
         true,
         false},
        {"fire, button down this frame", Fire, {}, {}, {}, {}, {MouseButton::Left}, 0, true, true},
        {"fire, button down this frame, asked held",
         Fire,
         {},
         {},
         {},
         {},
         {MouseButton::Left},
         0,
         false,
         true},
        {"fire by its second key, held",
         Fire,
         {},
         {KeyCode::ControlLeft},
         {},
         {},
         {},
         0,
         false,
         true},
        {"fire by its second key, held, asked pressed",
         Fire,
         {},
         {KeyCode::ControlLeft},
         {},
         {},
         {},
         0,
         true,
         false},
        {"fire by its second key, down",
         Fire,
         {},
         {},
         {KeyCode::ControlLeft},
         {},
         {},
         0,
         true,
         true},
        {"fire, another button",
         Fire,
         {},
         {},
         {},
         {MouseButton::Right},
         {MouseButton::Middle},
         0,
         false,
         false},
        {"guard by the right button", Guard, {}, {}, {}, {MouseButton::Right}, {}, 0, false, true},
        {"taunt by its second key, down", Taunt, {}, {}, {KeyCode::KeyT}, {}, {}, 0, true, true},
        {"prev. weapon, wheel up, pressed", PrevWeapon, {}, {}, {}, {}, {}, 1, true, true},
        {"prev. weapon, wheel up, held", PrevWeapon, {}, {}, {}, {}, {}, 0.25f, false, true},
        {"prev. weapon, wheel down", PrevWeapon, {}, {}, {}, {}, {}, -1, true, false},
        {"prev. weapon, wheel still", PrevWeapon, {}, {}, {}, {}, {}, 0, false, false},
        {"prev. weapon, wheel not a number", PrevWeapon, {}, {}, {}, {}, {}, nan, false, false},
        {"next weapon, wheel down, pressed", NextWeapon, {}, {}, {}, {}, {}, -1, true, true},
        {"next weapon, wheel down, held", NextWeapon, {}, {}, {}, {}, {}, -0.5f, false, true},
        {"next weapon, wheel up", NextWeapon, {}, {}, {}, {}, {}, 1, false, false},
        {"next weapon, wheel not a number", NextWeapon, {}, {}, {}, {}, {}, nan, true, false},
        {"both slots empty, everything down",
         Fire,
         empty,
         {KeyCode::KeyW, KeyCode::ControlLeft},
         {KeyCode::Space},
         {MouseButton::Left},
         {MouseButton::Right},
         1,
         false,
         false},
        {"both slots empty, wheel down", NextWeapon, empty, {}, {}, {}, {}, -1, true, false},
        {"the same key in both slots", Fire, twice, {KeyCode::KeyG}, {}, {}, {}, 0, false, true},
        {"an empty first slot, the second down",
         Fire,
         second_only,
         {},
         {KeyCode::KeyH},
         {},
         {},
         0,
         true,
         true},
        {"an empty first slot, another key",
         Fire,
         second_only,
         {KeyCode::KeyG},
         {},
         {},
         {},
         0,
         false,
         false},
        {"the key beside the left shift",
         Fire,
         intl,
         {KeyCode::IntlBackslash},
         {},
         {},
         {},
         0,
         false,
         true},
        {"a key and a button past their tables",
         Fire,
         broken,
         {KeyCode::KeyW},
         {},
         {MouseButton::Left},
         {},
         1,
         false,
         false},
        {"no such action",
         static_cast<controls::Action>(25),
         {},
         {KeyCode::KeyW},
         {},
         {MouseButton::Left},
         {},
         1,
         false,
         false},
    };
    for (const Case& c : cases) {
        // New inputs for each row, so that no key or edge is carried over from the row before.
        engine::ButtonInput<KeyCode> keys;
        engine::ButtonInput<MouseButton> mouse;
        for (KeyCode k : c.keys_held) hold(keys, k);
        for (KeyCode k : c.keys_down) keys.press(k);
        for (MouseButton b : c.mouse_held) hold(mouse, b);
        for (MouseButton b : c.mouse_down) mouse.press(b);
        std::array<profile::BindingPair, 25> bindings = controls::default_bindings();
        // The row with action 25 sets no pair of its own, so this write stays within the 25
        // entries and the bad number reaches binding_active alone. A new row with a pair needs an
        // action below 25.
        if (c.bound) bindings[c.action] = *c.bound;
        const controls::BindingContext context{keys, mouse, bindings, c.wheel};
        EXPECT_EQ(controls::binding_active(context, c.action, c.just), c.want) << c.what;
    }
}
