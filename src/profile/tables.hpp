#pragma once
// The tables the profile file is written from: option toggles, binding rows with their default
// bindings, the bindable keys and the choice words (the graphics tables are gfx's).
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorl::profile {

struct OptionRow {
    std::string_view key;    // "opt_" + key in the file
    std::string_view label;  // shown by the pause panel's option rows
    bool on = false;         // default
};
inline constexpr std::array<OptionRow, 8> kOptions = {{
    {"kill_sounds", "Kill sounds", true},
    {"combo", "Combo", true},
    {"hit_sound", "Hit sound", false},
    {"static_spread", "Fixed spread", false},
    {"team_bars", "Team bars", true},
    {"screen_blood", "Screen blood", true},
    {"killcam", "Killcam", true},
    {"realistic_blood", "Realistic blood", true},
}};

// The keys that can be bound, by their W3C key code names; a keyboard binding stores the index
// into this list.
inline constexpr std::array<std::string_view, 95> kKeyNames = {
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
    "NumpadEnter",
    "Space",
    "Tab",
    "Enter",
    "ShiftLeft",
    "ShiftRight",
    "ControlLeft",
    "ControlRight",
    "AltLeft",
    "AltRight",
    "CapsLock",
    "ArrowUp",
    "ArrowDown",
    "ArrowLeft",
    "ArrowRight",
    "Insert",
    "Home",
    "End",
    "PageUp",
    "PageDown",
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
    "IntlBackslash",
};
std::optional<std::uint8_t> key_index(std::string_view name);

// The five named mouse buttons; other buttons have numbers from 5 up.
inline constexpr std::array<std::string_view, 5> kMouseNames = {
    "MouseLeft", "MouseRight", "MouseMiddle", "MouseBack", "MouseForward"};

struct BindingRow {
    std::string_view key;  // "bind_" + key in the file
    std::string_view label;
    std::string_view primary;    // default, in the file's text form
    std::string_view secondary;  // "-" for none
};
inline constexpr std::array<BindingRow, 25> kBindingRows = {{
    {"forward", "Forward", "KeyW", "-"},
    {"back", "Back", "KeyS", "-"},
    {"left", "Left", "KeyA", "-"},
    {"right", "Right", "KeyD", "-"},
    {"jump", "Jump", "Space", "-"},
    {"dash", "Dash", "KeyC", "-"},
    {"fire", "Fire", "MouseLeft", "ControlLeft"},
    {"guard", "Guard", "MouseRight", "ShiftLeft"},
    {"reload", "Reload", "KeyR", "-"},
    {"prev_weapon", "Prev. weapon", "KeyQ", "WheelUp"},
    {"next_weapon", "Next weapon", "KeyE", "WheelDown"},
    {"melee", "Melee", "Digit1", "-"},
    {"primary", "Primary", "Digit2", "-"},
    {"secondary", "Secondary", "Digit3", "-"},
    {"item1", "Item 1", "Digit4", "-"},
    {"item2", "Item 2", "Digit5", "-"},
    {"score", "Scoreboard", "Tab", "-"},
    {"taunt", "Taunt", "Numpad1", "KeyT"},
    {"bow", "Bow", "Numpad2", "F5"},
    {"wave", "Wave", "Numpad3", "F6"},
    {"laugh", "Laugh", "Numpad4", "F8"},
    {"cry", "Cry", "Numpad5", "F7"},
    {"dance", "Dance", "Numpad6", "F9"},
    {"sens_down", "Sens. down", "BracketLeft", "-"},
    {"sens_up", "Sens. up", "BracketRight", "-"},
}};

// Choice words as the file writes them, by stored number.
inline constexpr std::array<std::string_view, 4> kDashStyles = {"off", "afterimage", "particles",
                                                                "both"};
inline constexpr std::array<std::string_view, 4> kSlashStyles = {"off", "arc", "energy", "fire"};
inline constexpr std::array<std::string_view, 7> kTrailColors = {
    "team", "cyan", "gold", "violet", "ember", "toxic", "rainbow"};

}  // namespace vorl::profile
