/*
 * Translates key codes to names and back through one table, and sets up the input state in the
 * app. The plugin's build registers the resources and messages, then adds clear_input to Last,
 * which ends the frame for them by dropping what belongs to that frame alone.
 */
#include "engine/input.hpp"

#include <array>

namespace engine {

namespace {
// Indexed by the numeric value of KeyCode, so the order must follow the enum exactly: KeyC is 3
// and kNames[3] is "KeyC". Too many names fail to compile, but too few leave empty entries at the
// end.
constexpr std::array<std::string_view, static_cast<std::size_t>(KeyCode::Count)> kNames = {
    "Unidentified",
    "KeyA",
    "KeyB",
    "KeyC",
    "KeyD",
    "KeyE",
    "KeyF",
    "KeyG",
    "KeyH",
    "KeyI",
    "KeyJ",
    "KeyK",
    "KeyL",
    "KeyM",
    "KeyN",
    "KeyO",
    "KeyP",
    "KeyQ",
    "KeyR",
    "KeyS",
    "KeyT",
    "KeyU",
    "KeyV",
    "KeyW",
    "KeyX",
    "KeyY",
    "KeyZ",
    "Digit0",
    "Digit1",
    "Digit2",
    "Digit3",
    "Digit4",
    "Digit5",
    "Digit6",
    "Digit7",
    "Digit8",
    "Digit9",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "ArrowUp",
    "ArrowDown",
    "ArrowLeft",
    "ArrowRight",
    "Enter",
    "NumpadEnter",
    "Escape",
    "Space",
    "Tab",
    "Backspace",
    "Delete",
    "Insert",
    "Home",
    "End",
    "PageUp",
    "PageDown",
    "ShiftLeft",
    "ShiftRight",
    "ControlLeft",
    "ControlRight",
    "AltLeft",
    "AltRight",
    "SuperLeft",
    "SuperRight",
    "CapsLock",
    "Backquote",
    "Minus",
    "Equal",
    "BracketLeft",
    "BracketRight",
    "Backslash",
    "Semicolon",
    "Quote",
    "Comma",
    "Period",
    "Slash",
    "Numpad0",
    "Numpad1",
    "Numpad2",
    "Numpad3",
    "Numpad4",
    "Numpad5",
    "Numpad6",
    "Numpad7",
    "Numpad8",
    "Numpad9",
    "NumpadAdd",
    "NumpadSubtract",
    "NumpadMultiply",
    "NumpadDivide",
    "NumpadDecimal",
    "PrintScreen",
    "ScrollLock",
    "Pause",
    "IntlBackslash",
};

void clear_input(ResMut<ButtonInput<KeyCode>> keys, ResMut<ButtonInput<MouseButton>> mouse,
                 ResMut<AccumulatedMouseMotion> motion, ResMut<AccumulatedMouseScroll> scroll,
                 ResMut<Gamepads> pads) {
    keys->clear();
    mouse->clear();
    motion->delta = {0, 0};
    scroll->lines = scroll->pixels = {0, 0};
    // Iterates by reference so the stored pads change. Axes keep their values, being positions
    // rather than sums over a frame.
    for (auto& p : pads->list) p.buttons.clear();
}
}  // namespace

std::string_view key_name(KeyCode key) {
    auto i = static_cast<std::size_t>(key);
    // Count and anything beyond it give "Unidentified" instead of reading past the table.
    return i < kNames.size() ? kNames[i] : kNames[0];
}

std::optional<KeyCode> key_from_name(std::string_view name) {
    // Starts at 1, so "Unidentified" gives nothing rather than a key. The match is exact: "keya"
    // is not found.
    for (std::size_t i = 1; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<KeyCode>(i);
    return std::nullopt;
}

void InputPlugin::build(App& app) {
    // clear_input takes all five of these resources, so keep this list and its parameters in step.
    app.init_resource<ButtonInput<KeyCode>>();
    app.init_resource<ButtonInput<MouseButton>>();
    app.init_resource<AccumulatedMouseMotion>();
    app.init_resource<AccumulatedMouseScroll>();
    app.init_resource<Gamepads>();
    app.add_message<KeyboardInput>();
    app.add_message<TextInput>();
    app.add_message<MouseWheel>();
    app.add_message<GamepadConnection>();
    // A system in Last that reads just_pressed, motion or wheel has to run before the InputSystems
    // set, as they are empty after it.
    app.add_systems(
        Last,
        SystemConfigs(make_system(&clear_input, "engine::clear_input")).in_set(InputSystems{}));
}

}  // namespace engine
