/*
 * Holds the constant tables that tie the profile's numbered values to the words in its text file.
 * A row's position is the stored number: options, bindings, keys, trail colours and styles are all
 * kept in memory by index, while the file has their names. The default profile is built from the
 * same rows, options from their on flag and controls by parsing each row's two binding texts.
 * Array sizes here must therefore agree with those of the arrays in the profile record.
 */
#pragma once
// The tables the profile file is written from: option toggles, binding rows with their default
// bindings, the bindable keys and the choice words (the graphics tables are gfx's).
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/input.hpp"

namespace vorl::profile {

// One on/off setting. The row's place in kOptions, not its key, links it to its value in
// Profile::options.
struct OptionRow {
    std::string_view key;    // "opt_" + key in the file
    std::string_view label;  // shown by the pause panel's option rows
    bool on = false;         // default
};
// default_profile copies row i to options[i] for the whole length of this table, so the size must
// stay equal to that of Profile::options. A size larger than the number of rows written would
// compile and leave blank rows at the end.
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

// The keys that can be bound; a keyboard binding stores the index into this list, the profile
// file the key's name.
inline constexpr std::array<engine::KeyCode, 95> kBindableKeys = {
    engine::KeyCode::KeyA,
    engine::KeyCode::KeyB,
    engine::KeyCode::KeyC,
    engine::KeyCode::KeyD,
    engine::KeyCode::KeyE,
    engine::KeyCode::KeyF,
    engine::KeyCode::KeyG,
    engine::KeyCode::KeyH,
    engine::KeyCode::KeyI,
    engine::KeyCode::KeyJ,
    engine::KeyCode::KeyK,
    engine::KeyCode::KeyL,
    engine::KeyCode::KeyM,
    engine::KeyCode::KeyN,
    engine::KeyCode::KeyO,
    engine::KeyCode::KeyP,
    engine::KeyCode::KeyQ,
    engine::KeyCode::KeyR,
    engine::KeyCode::KeyS,
    engine::KeyCode::KeyT,
    engine::KeyCode::KeyU,
    engine::KeyCode::KeyV,
    engine::KeyCode::KeyW,
    engine::KeyCode::KeyX,
    engine::KeyCode::KeyY,
    engine::KeyCode::KeyZ,
    engine::KeyCode::Digit0,
    engine::KeyCode::Digit1,
    engine::KeyCode::Digit2,
    engine::KeyCode::Digit3,
    engine::KeyCode::Digit4,
    engine::KeyCode::Digit5,
    engine::KeyCode::Digit6,
    engine::KeyCode::Digit7,
    engine::KeyCode::Digit8,
    engine::KeyCode::Digit9,
    engine::KeyCode::F1,
    engine::KeyCode::F2,
    engine::KeyCode::F3,
    engine::KeyCode::F4,
    engine::KeyCode::F5,
    engine::KeyCode::F6,
    engine::KeyCode::F7,
    engine::KeyCode::F8,
    engine::KeyCode::F9,
    engine::KeyCode::F10,
    engine::KeyCode::F11,
    engine::KeyCode::F12,
    engine::KeyCode::Numpad0,
    engine::KeyCode::Numpad1,
    engine::KeyCode::Numpad2,
    engine::KeyCode::Numpad3,
    engine::KeyCode::Numpad4,
    engine::KeyCode::Numpad5,
    engine::KeyCode::Numpad6,
    engine::KeyCode::Numpad7,
    engine::KeyCode::Numpad8,
    engine::KeyCode::Numpad9,
    engine::KeyCode::NumpadAdd,
    engine::KeyCode::NumpadSubtract,
    engine::KeyCode::NumpadMultiply,
    engine::KeyCode::NumpadDivide,
    engine::KeyCode::NumpadDecimal,
    engine::KeyCode::NumpadEnter,
    engine::KeyCode::Space,
    engine::KeyCode::Tab,
    engine::KeyCode::Enter,
    engine::KeyCode::ShiftLeft,
    engine::KeyCode::ShiftRight,
    engine::KeyCode::ControlLeft,
    engine::KeyCode::ControlRight,
    engine::KeyCode::AltLeft,
    engine::KeyCode::AltRight,
    engine::KeyCode::CapsLock,
    engine::KeyCode::ArrowUp,
    engine::KeyCode::ArrowDown,
    engine::KeyCode::ArrowLeft,
    engine::KeyCode::ArrowRight,
    engine::KeyCode::Insert,
    engine::KeyCode::Home,
    engine::KeyCode::End,
    engine::KeyCode::PageUp,
    engine::KeyCode::PageDown,
    engine::KeyCode::Backquote,
    engine::KeyCode::Minus,
    engine::KeyCode::Equal,
    engine::KeyCode::BracketLeft,
    engine::KeyCode::BracketRight,
    engine::KeyCode::Backslash,
    engine::KeyCode::Semicolon,
    engine::KeyCode::Quote,
    engine::KeyCode::Comma,
    engine::KeyCode::Period,
    engine::KeyCode::Slash,
    engine::KeyCode::IntlBackslash,
};
// Searches the list from the front for an exact, case-sensitive match. The index fits a byte
// because the list has 95 keys, giving 0 to 94: "KeyA" is 0 when that is the name of the first
// key.
std::optional<std::uint8_t> key_index(std::string_view name);

// The five named mouse buttons; other buttons have numbers from 5 up.
inline constexpr std::array<std::string_view, 5> kMouseNames = {
    "MouseLeft", "MouseRight", "MouseMiddle", "MouseBack", "MouseForward"};

// One action with its two default bindings. Both texts go through parse_binding when the default
// controls are built, so a misspelt one breaks every new profile, not just this action.
struct BindingRow {
    std::string_view key;  // "bind_" + key in the file
    std::string_view label;
    std::string_view primary;    // default, in the file's text form
    std::string_view secondary;  // "-" for none
};
// Row i describes Controls::bindings[i], so both must have 25 entries, and moving a row moves the
// action to another index. Apart from "-", no default appears twice, so no two actions start on
// the same input; a new row should keep to that.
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
// The number is an index into this list, so a word inserted in front shifts the ones behind it.
// New profiles use style 1, which is "arc" here and "afterimage" for the dash.
inline constexpr std::array<std::string_view, 4> kSlashStyles = {"off", "arc", "energy", "fire"};
// Shared by dash and slash trails. Both start with colour 0, "team", so the first entry is also
// the default.
inline constexpr std::array<std::string_view, 7> kTrailColors = {
    "team", "cyan", "gold", "violet", "ember", "toxic", "rainbow"};

}  // namespace vorl::profile
