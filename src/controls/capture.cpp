// Binding capture: the next input for the waiting binding, Esc, Delete and Backspace; the
// mouse-speed meter; and the save of the profile when the controls record changed.
#include <cmath>

#include "controls/controls.hpp"
#include "profile/tables.hpp"

namespace vorl::controls {

using engine::KeyCode;
using engine::MouseButton;

namespace {

std::string label_of(std::uint8_t action) {
    return std::string(profile::kBindingRows[action].label);
}

}  // namespace

std::optional<std::uint8_t> assign_binding(std::array<profile::BindingPair, 25>& bindings,
                                           std::uint8_t action, std::uint64_t slot,
                                           std::optional<profile::Binding> binding) {
    std::optional<std::uint8_t> lost;
    const profile::Binding stored = binding.value_or(profile::Binding::none());
    if (binding && binding->kind != profile::Binding::Kind::None) {
        for (std::uint8_t a = 0; a < bindings.size(); ++a) {
            for (profile::Binding* b : {&bindings[a].primary, &bindings[a].secondary}) {
                if (*b == stored) {
                    *b = profile::Binding::none();
                    lost = a;
                }
            }
        }
    }
    (slot == 0 ? bindings[action].primary : bindings[action].secondary) = stored;
    if (lost == action) return std::nullopt;
    return lost;
}

void capture(engine::ResMut<engine::ButtonInput<KeyCode>> keys,
             engine::ResMut<engine::ButtonInput<MouseButton>> mouse,
             engine::Res<engine::AccumulatedMouseScroll> scroll,
             engine::Res<engine::AccumulatedMouseMotion> motion,
             engine::Res<engine::Time<engine::Real>> time, engine::OptRes<Overlay> overlay,
             engine::ResMut<Panel> panel, engine::OptResMut<profile::Profile> profile,
             engine::Query<const engine::ui::Interaction&, engine::With<Ctl>> cells,
             engine::Query<const engine::ui::Interaction&, engine::With<Slider>> tracks,
             engine::Commands commands) {
    // The meter follows the mouse speed at once and falls 30 counts/ms per second.
    const float dt = time->delta_secs();
    const float speed = glm::length(motion->delta) / std::max(1000.0f * dt, 1.0f);
    const float decayed = panel.get().meter - 30.0f * dt;
    const float meter =
        std::isnan(decayed) ? std::max(speed, 0.0f) : std::max({speed, decayed, 0.0f});
    if (meter != panel.get().meter) panel->meter = meter;

    // The read-only look first, so that a frame without a wait marks nothing changed.
    const engine::ButtonInput<KeyCode>& down = keys.get();
    const bool waiting = panel.get().waiting != kNotWaiting;
    if (down.just_pressed(KeyCode::Escape)) {
        if (!waiting && !overlay) return;
        keys->consume(KeyCode::Escape);
        if (waiting)
            panel->cancel_wait();
        else
            commands.remove_resource<Overlay>();
        return;
    }
    if (!waiting) return;
    if (!profile) {
        panel->cancel_wait();
        return;
    }
    const std::uint8_t action = panel.get().waiting;
    const std::uint64_t slot = panel.get().slot;
    auto& bindings = profile->controls.bindings;

    for (KeyCode clear : {KeyCode::Delete, KeyCode::Backspace}) {
        if (!down.just_pressed(clear)) continue;
        keys->consume(clear);
        assign_binding(bindings, action, slot, std::nullopt);
        panel->waiting = kNotWaiting;
        panel->slot = 0;
        panel->text = label_of(action) + ": binding cleared.";
        return;
    }

    std::optional<profile::Binding> taken;
    for (std::size_t i = 0; i < profile::kBindableKeys.size() && !taken; ++i) {
        const engine::KeyCode key = profile::kBindableKeys[i];
        if (down.just_pressed(key)) {
            keys->consume(key);
            taken = profile::Binding::key(static_cast<std::uint8_t>(i));
        }
    }
    const engine::ButtonInput<MouseButton>& buttons = mouse.get();
    // A left click on one of the panel's own controls (the waiting cell, another cell, a slider,
    // RESET, DONE) is that control's click, not an input to bind.
    bool on_control = false;
    for (const engine::ui::Interaction& i : cells)
        if (i != engine::ui::Interaction::None) on_control = true;
    for (const engine::ui::Interaction& i : tracks)
        if (i != engine::ui::Interaction::None) on_control = true;
    for (std::uint16_t b = on_control ? 1 : 0;
         b < static_cast<std::uint16_t>(MouseButton::Count) && !taken; ++b) {
        const auto button = static_cast<MouseButton>(b);
        if (buttons.just_pressed(button)) {
            mouse->consume(button);
            taken = profile::Binding::mouse(b);
        }
    }
    if (!taken) {
        const float wheel = scroll->lines.y + scroll->pixels.y;
        if (wheel > 0.0f)
            taken = profile::Binding{profile::Binding::Kind::WheelUp, 0};
        else if (wheel < 0.0f)
            taken = profile::Binding{profile::Binding::Kind::WheelDown, 0};
        else
            return;  // nothing this frame (also for a wheel that is not a number): still waiting
    }

    const std::optional<std::uint8_t> lost = assign_binding(bindings, action, slot, taken);
    panel->waiting = kNotWaiting;
    panel->slot = 0;
    const std::string label = binding_label(*taken);
    panel->text = lost ? label + " moved from " + label_of(*lost) + " to " + label_of(action) + "."
                       : label_of(action) + ": " + label + ".";
}

void persist(engine::OptRes<engine::ButtonInput<MouseButton>> mouse,
             engine::OptRes<profile::Profile> profile,
             engine::Local<std::optional<profile::Controls>> saved) {
    if (!profile) return;
    if (!*saved) {
        *saved = profile->controls;
        return;
    }
    if (profile->controls == **saved) return;
    // A slider being dragged: saved in the first frame after the button is let go.
    if (mouse && mouse->pressed(MouseButton::Left)) return;
    profile::save_profile(*profile);
    *saved = profile->controls;
}

}  // namespace vorl::controls
