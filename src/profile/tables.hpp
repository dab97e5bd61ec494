#pragma once
// The tables the profile file is written from: option toggles, binding rows with their default
// bindings, the bindable keys, the graphics sliders with their presets and the choice words.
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

struct SliderRow {
    std::string_view key;  // "gfx_" + key in the file
    std::string_view label;
    float min = 0, max = 1, step = 0.05f;
    std::array<float, 3> presets{};  // ORIGINAL, ENHANCED, ULTRA
};
inline constexpr std::array<SliderRow, 22> kSliders = {{
    {"exposure", "Exposure", -2, 2, 0.1f, {0, 0.2f, 0.3f}},
    {"contrast", "Contrast", 0.7f, 1.5f, 0.05f, {1, 1.05f, 1.1f}},
    {"saturation", "Saturation", 0, 2, 0.05f, {1, 1.1f, 1.1f}},
    {"bloom", "Bloom", 0, 1, 0.05f, {0, 0.3f, 0.5f}},
    {"sharpen", "Sharpening", 0, 1, 0.05f, {0, 0.3f, 0.5f}},
    {"fog", "Distance fog", 0, 1, 0.05f, {0, 0, 0.25f}},
    {"fov", "Field of view", 70, 120, 1, {90, 90, 90}},
    {"hud_scale", "HUD size", 0.6f, 1.6f, 0.1f, {1, 1, 1}},
    {"vignette", "Vignette", 0, 1, 0.05f, {0, 0.3f, 0.4f}},
    {"grain", "Film grain", 0, 1, 0.05f, {0, 0, 0.2f}},
    {"aberration", "Aberration", 0, 1, 0.05f, {0, 0, 0.2f}},
    {"motion_blur", "Motion blur", 0, 1, 0.05f, {0, 0, 0.4f}},
    {"speed_fx", "Speed effects", 0, 1, 0.05f, {0, 0.6f, 0.8f}},
    {"low_health", "Low health", 0, 1, 0.05f, {0, 0.8f, 1}},
    {"hit_flash", "Hit flash", 0, 1, 0.05f, {0, 0.6f, 0.8f}},
    {"light_actors", "Character lighting", 0, 1, 0.05f, {0, 0.8f, 1}},
    {"light_dynamic", "Dynamic lights", 0, 1, 0.05f, {0, 0.8f, 1}},
    {"light_shadow", "Contact shadows", 0, 1, 0.05f, {0, 0.6f, 0.8f}},
    {"explosions", "Explosions", 0, 1, 0.05f, {0, 0.6f, 1}},
    {"music", "Music", 0, 1, 0.05f, {0.5f, 0.5f, 0.5f}},
    {"effects", "Effects", 0, 1, 0.05f, {1, 1, 1}},
    {"announcer", "Announcer", 0, 1, 0.05f, {1, 1, 1}},
}};

// Choice words as the file writes them, by stored number.
inline constexpr std::array<std::string_view, 7> kTonemapWords = {
    "none", "reinhard", "aces", "agx", "tony", "filmic", "neutral"};
inline constexpr std::array<std::string_view, 5> kAaWords = {"off", "fxaa", "smaa", "msaa2",
                                                             "msaa4"};
inline constexpr std::array<std::uint16_t, 5> kAnisoLevels = {1, 2, 4, 8, 16};
inline constexpr std::array<std::uint16_t, 7> kFpsCaps = {0, 30, 60, 90, 120, 144, 240};
inline constexpr std::array<std::string_view, 4> kDashStyles = {"off", "afterimage", "particles",
                                                                "both"};
inline constexpr std::array<std::string_view, 4> kSlashStyles = {"off", "arc", "energy", "fire"};
inline constexpr std::array<std::string_view, 7> kTrailColors = {
    "team", "cyan", "gold", "violet", "ember", "toxic", "rainbow"};

}  // namespace vorl::profile
