#pragma once
// Input state as resources and messages, filled by the window layer (or by scripts in headless
// runs): keys by physical key code, mouse buttons, cursor, motion, wheel and gamepads.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/app.hpp"

namespace engine {

// Physical keys, named as the W3C key codes ("KeyA", "Digit1", "ArrowUp", "NumpadEnter", ...).
enum class KeyCode : std::uint16_t {
    Unidentified,
    KeyA,
    KeyB,
    KeyC,
    KeyD,
    KeyE,
    KeyF,
    KeyG,
    KeyH,
    KeyI,
    KeyJ,
    KeyK,
    KeyL,
    KeyM,
    KeyN,
    KeyO,
    KeyP,
    KeyQ,
    KeyR,
    KeyS,
    KeyT,
    KeyU,
    KeyV,
    KeyW,
    KeyX,
    KeyY,
    KeyZ,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    Enter,
    NumpadEnter,
    Escape,
    Space,
    Tab,
    Backspace,
    Delete,
    Insert,
    Home,
    End,
    PageUp,
    PageDown,
    ShiftLeft,
    ShiftRight,
    ControlLeft,
    ControlRight,
    AltLeft,
    AltRight,
    SuperLeft,
    SuperRight,
    CapsLock,
    Backquote,
    Minus,
    Equal,
    BracketLeft,
    BracketRight,
    Backslash,
    Semicolon,
    Quote,
    Comma,
    Period,
    Slash,
    Numpad0,
    Numpad1,
    Numpad2,
    Numpad3,
    Numpad4,
    Numpad5,
    Numpad6,
    Numpad7,
    Numpad8,
    Numpad9,
    NumpadAdd,
    NumpadSubtract,
    NumpadMultiply,
    NumpadDivide,
    NumpadDecimal,
    PrintScreen,
    ScrollLock,
    Pause,
    IntlBackslash,
    Count
};

std::string_view key_name(KeyCode key);
// The key of a W3C name, or nothing.
std::optional<KeyCode> key_from_name(std::string_view name);

enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward, Count };  // 1-5

enum class GamepadButton : std::uint8_t {
    South,
    East,
    West,
    North,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    Count
};
enum class GamepadAxis : std::uint8_t {
    LeftX,
    LeftY,
    RightX,
    RightY,
    LeftTrigger,
    RightTrigger,
    Count
};

// Held, just pressed and just released, for any button type with a Count value.
template <class T>
class ButtonInput {
public:
    static constexpr std::size_t N = static_cast<std::size_t>(T::Count);
    void press(T b) {
        auto i = idx(b);
        if (!held_[i]) just_pressed_[i] = true;
        held_[i] = true;
    }
    void release(T b) {
        auto i = idx(b);
        if (held_[i]) just_released_[i] = true;
        held_[i] = false;
    }
    void release_all() {
        for (std::size_t i = 0; i < N; ++i) release(static_cast<T>(i));
    }
    bool pressed(T b) const { return held_[idx(b)]; }
    bool just_pressed(T b) const { return just_pressed_[idx(b)]; }
    bool just_released(T b) const { return just_released_[idx(b)]; }
    bool any_pressed(std::initializer_list<T> bs) const {
        return std::any_of(bs.begin(), bs.end(), [&](T b) { return pressed(b); });
    }
    bool any_just_pressed(std::initializer_list<T> bs) const {
        return std::any_of(bs.begin(), bs.end(), [&](T b) { return just_pressed(b); });
    }
    std::vector<T> get_pressed() const {
        std::vector<T> out;
        for (std::size_t i = 0; i < N; ++i)
            if (held_[i]) out.push_back(static_cast<T>(i));
        return out;
    }
    std::vector<T> get_just_pressed() const {
        std::vector<T> out;
        for (std::size_t i = 0; i < N; ++i)
            if (just_pressed_[i]) out.push_back(static_cast<T>(i));
        return out;
    }
    // Takes the button out of this frame's presses; it stays held.
    void consume(T b) { just_pressed_[idx(b)] = false; }
    // Forgets this frame's edges; held buttons stay held.
    void clear() {
        just_pressed_.fill(false);
        just_released_.fill(false);
    }

private:
    static std::size_t idx(T b) { return std::min(static_cast<std::size_t>(b), N - 1); }
    std::array<bool, N> held_{}, just_pressed_{}, just_released_{};
};

// Every key press and release, with repeats, in order.
struct KeyboardInput {
    KeyCode key = KeyCode::Unidentified;
    bool pressed = false;
    bool repeat = false;
};
// Text typed (UTF-8), with key repeat.
struct TextInput {
    std::string text;
};

// Mouse motion and wheel since the last frame.
struct AccumulatedMouseMotion {
    glm::vec2 delta{0.0f};
};
struct AccumulatedMouseScroll {
    glm::vec2 lines{0.0f};   // wheel notches
    glm::vec2 pixels{0.0f};  // precise scrolling
};
struct MouseWheel {
    glm::vec2 delta{0.0f};
    bool pixels = false;
};

struct Gamepad {
    std::int32_t id = -1;
    std::string name;
    ButtonInput<GamepadButton> buttons;
    std::array<float, static_cast<std::size_t>(GamepadAxis::Count)>
        axes{};  // sticks -1..1, triggers 0..1
    float axis(GamepadAxis a) const { return axes[static_cast<std::size_t>(a)]; }
};
struct Gamepads {
    std::vector<Gamepad> list;
    Gamepad* find(std::int32_t id) {
        for (auto& g : list)
            if (g.id == id) return &g;
        return nullptr;
    }
};
struct GamepadConnection {
    std::int32_t id = -1;
    bool connected = false;
    std::string name;
};

// Registers the input resources and messages; clears the frame edges in Last, so input taken
// between frames is seen by the whole next frame. Headless runs
// have it too, so scripts can press keys.
// The set in Last that clears the frame's presses, wheel and motion.
struct InputSystems {};

struct InputPlugin : Plugin {
    void build(App& app) override;
};

}  // namespace engine
