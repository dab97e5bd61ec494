#pragma once
// The bound controls as the game reads them: the 25 actions by index, the per-action pad state
// of a match, and the test whether an action's primary or secondary binding is active. The
// bindings themselves live in the profile (profile::Controls). And the in-match controls
// overlay's marker.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app.hpp"
#include "engine/ecs.hpp"
#include "engine/input.hpp"
#include "engine/render/render.hpp"
#include "engine/time.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "game/game.hpp"
#include "profile/profile.hpp"

namespace vorl::controls {

// Action indices, in the order of the binding rows.
enum Action : std::uint8_t {
    Forward = 0,
    Back = 1,
    Left = 2,
    Right = 3,
    Jump = 4,
    Dash = 5,
    Fire = 6,
    Guard = 7,
    Reload = 8,
    PrevWeapon = 9,
    NextWeapon = 10,
    Melee = 11,
    Primary = 12,
    Secondary = 13,
    Item1 = 14,
    Item2 = 15,
    Score = 16,
    Taunt = 17,
    Bow = 18,
    Wave = 19,
    Laugh = 20,
    Cry = 21,
    Dance = 22,
    SensDown = 23,
    SensUp = 24,
};
inline constexpr std::size_t kActions = 25;

// Per action: held now, and held in the previous frame. Match-scoped: all clear again when the
// match is left.
struct Pad {
    std::array<std::uint8_t, kActions> held{};
    std::array<std::uint8_t, kActions> held_before{};

    bool is_held(Action a) const { return held[a] != 0; }
    bool pressed(Action a) const { return held[a] != 0 && held_before[a] == 0; }
};

// What binding_active reads.
struct BindingContext {
    const engine::ButtonInput<engine::KeyCode>& keys;
    const engine::ButtonInput<engine::MouseButton>& mouse;
    const std::array<profile::BindingPair, 25>& bindings;
    float wheel = 0.0f;  // this frame's vertical wheel movement, positive away from the user
};

// Whether the primary or the secondary binding of the action is active: held now, or with
// `just` pressed in this frame. A wheel binding counts in both tests in a frame in which the
// wheel turned its way. The pad is not read here.
bool binding_active(const BindingContext& context, Action action, bool just);

// The display text of a binding: "W", "L-CTRL", "NUM 7", "MOUSE 1", "WHEEL UP", "WHEEL DN";
// empty for an empty slot.
std::string binding_label(const profile::Binding& binding);

// The bindings when there is no profile: the defaults, built once.
const std::array<profile::BindingPair, 25>& default_bindings();

// Present while the in-match controls overlay is asked for.
struct Overlay {};

// The help line when nothing is in progress.
inline constexpr std::string_view kHelpText =
    "Click a binding, then press a key, mouse button or wheel. Esc cancels, Delete clears.";
inline constexpr std::uint8_t kNotWaiting = 255;

// The state of the controls panel, for the whole run: the help or status line, the binding that
// waits for input (action and slot), the slider being dragged and the mouse-speed meter (counts
// per millisecond, decaying).
struct Panel {
    std::string text{kHelpText};
    std::uint8_t waiting = kNotWaiting;
    std::uint64_t slot = 0;
    std::optional<engine::Entity> dragging;
    float meter = 0.0f;

    // Back to no wait with the help line.
    void cancel_wait() {
        waiting = kNotWaiting;
        slot = 0;
        text = kHelpText;
    }
};

// Stores the binding (or nothing) in the slot of the action, emptying every other slot that held
// the same input first. Returns the other action that lost the input, if any.
std::optional<std::uint8_t> assign_binding(std::array<profile::BindingPair, 25>& bindings,
                                           std::uint8_t action, std::uint64_t slot,
                                           std::optional<profile::Binding> binding);

// ---- the controls panel -----------------------------------------------------------------------

// A clickable element of the panel: a binding cell, a MOUSE page step button or toggle, RESET
// DEFAULTS, DONE.
struct Ctl {
    enum class Kind : std::uint8_t { Bind, Step, Toggle, Reset, Done };
    Kind kind = Kind::Bind;
    std::uint8_t action = 0;  // Bind
    std::uint64_t slot = 0;   // Bind: 0 primary, 1 secondary
    std::int8_t step = 0;     // Step: -1 or +1
    std::uint8_t number = 0;  // Step: the slider; Toggle: the toggle (0 invert vertical look)

    static Ctl bind(std::uint8_t a, std::uint64_t s) { return {Kind::Bind, a, s, 0, 0}; }
    static Ctl step_of(std::int8_t d, std::uint8_t slider) { return {Kind::Step, 0, 0, d, slider}; }
    static Ctl toggle(std::uint8_t n) { return {Kind::Toggle, 0, 0, 0, n}; }
    static Ctl reset() { return {Kind::Reset}; }
    static Ctl done() { return {Kind::Done}; }
};
// A text the refresh rewrites: 0-3 the slider readouts, 4 the turning-distance line, 5 the help
// line.
struct Show {
    std::uint8_t value = 0;
};
inline constexpr std::uint8_t kShowHelp = 5;
// A bar of the speed curve: the mouse speed in counts per millisecond it stands for.
struct Bar {
    std::uint64_t index = 0;
};
inline constexpr std::size_t kBars = 40;
// A MOUSE page slider track: 0 sensitivity, 1 vertical, 2 acceleration, 3 limit.
struct Slider {
    std::uint8_t number = 0;
};
// The root node of the in-match overlay.
struct OverlayRoot {};

// The MOUSE page's sliders: label, range, step of the step buttons.
struct SliderRow {
    std::string_view label;
    float min, max, step;
};
inline constexpr std::array<SliderRow, 4> kSliders = {{
    {"Sensitivity", 0.1f, 5.0f, 0.05f},
    {"Vertical", 0.5f, 2.0f, 0.05f},
    {"Acceleration", 0.0f, 1.0f, 0.05f},
    {"Accel. limit", 1.0f, 4.0f, 0.1f},
}};
float& slider_value(profile::Controls& c, std::uint8_t slider);
float slider_value(const profile::Controls& c, std::uint8_t slider);
// The value at t (0 to 1) along the track, rounded to two decimals.
float track_value(std::uint8_t slider, float t);
// The lit segments of 24 for a value.
std::uint64_t lit_segments(std::uint8_t slider, float value);
// The readout text of a slider value: "x1.00", "OFF", "50%", "x2.0".
std::string readout(std::uint8_t slider, float value);
// "8.0 cm/360 @ 800 DPI, 4.0 @ 1600" for a sensitivity.
std::string turn_line(float sens);
// The height in pixels of curve bar i.
float bar_height(const profile::Controls& c, std::size_t i);

// The panel's clicks: binding cells start or cancel a wait, step buttons and the toggle change the
// mouse settings, RESET DEFAULTS restores the record, DONE closes the overlay.
void clicks(engine::Query<const Ctl&, const engine::ui::Interaction&,
                          engine::Changed<engine::ui::Interaction>>
                pressed,
            engine::ResMut<Panel> panel, engine::OptResMut<profile::Profile> profile,
            engine::Commands commands);
// Drags a MOUSE page slider with the left button.
void drag(engine::OptRes<engine::ButtonInput<engine::MouseButton>> mouse,
          engine::Query<engine::Entity, const engine::ui::Interaction&, const Slider&,
                        const engine::ui::RelativeCursorPosition&>
              tracks,
          engine::ResMut<Panel> panel, engine::OptResMut<profile::Profile> profile);

// Takes the next key, mouse button or wheel step for the waiting binding and consumes it; Esc
// cancels the wait (or closes the in-match overlay), Delete and Backspace empty the slot. Keeps
// the mouse-speed meter.
void capture(engine::ResMut<engine::ButtonInput<engine::KeyCode>> keys,
             engine::ResMut<engine::ButtonInput<engine::MouseButton>> mouse,
             engine::Res<engine::AccumulatedMouseScroll> scroll,
             engine::Res<engine::AccumulatedMouseMotion> motion,
             engine::Res<engine::Time<engine::Real>> time, engine::OptRes<Overlay> overlay,
             engine::ResMut<Panel> panel, engine::OptResMut<profile::Profile> profile,
             engine::Query<const engine::ui::Interaction&, engine::With<Ctl>> cells,
             engine::Query<const engine::ui::Interaction&, engine::With<Slider>> tracks,
             engine::Commands commands);

// Saves the profile when its controls record differs from the one saved last, but not while the
// left mouse button is held. The first frame with a profile only remembers the record.
void persist(engine::OptRes<engine::ButtonInput<engine::MouseButton>> mouse,
             engine::OptRes<profile::Profile> profile,
             engine::Local<std::optional<profile::Controls>> saved);

// Present while the controls page waits for the key or button to bind: the keyboard is its.
struct Capture {};

// Present once this page is built. Until then a request for it is dropped at once and the pause
// panel stays.
struct Page {};

// The systems of the controls panel: capture in PreUpdate; clicks, drags, refresh and the save in
// Update, where the program orders this set before the frame's gameplay, so a binding or mouse
// setting changed here acts in the same frame.
struct ControlsSystems {};

struct ControlsPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::controls
