// The MOUSE page's values: slider ranges and readouts, the track mapping, segment fills and the
// speed curve; its step and toggle clicks, the panel's other clicks, and dragging a slider.
#include <algorithm>
#include <cmath>

#include "controls/controls.hpp"
#include "game/angles.hpp"
#include "game/trace.hpp"
#include "profile/tables.hpp"

namespace vorl::controls {

using engine::Entity;

using game::fixed;

// Returns a reference into the record, so writing to it changes the setting itself. Numbers above
// 2 all land on the acceleration limit.
float& slider_value(profile::Controls& c, std::uint8_t slider) {
    switch (slider) {
        case 0:
            return c.mouse_sens;
        case 1:
            return c.mouse_vertical;
        case 2:
            return c.mouse_accel;
        default:
            return c.mouse_accel_cap;
    }
}
// The cast only lets both overloads share one switch; the value is read and returned as a copy.
float slider_value(const profile::Controls& c, std::uint8_t slider) {
    return slider_value(const_cast<profile::Controls&>(c), slider);
}

// Sensitivity and vertical run on an exponential scale, so equal distances on the track multiply
// the value equally; the other two are linear. At t = 0.5 the sliders give 0.71, 1.0, 0.5 and 2.5.
// The constants repeat the ranges in kSliders, so a changed range must be changed in both places.
float track_value(std::uint8_t slider, float t) {
    float v = 0.0f;
    switch (slider) {
        case 0:
            v = 0.1f * std::pow(50.0f, t);
            break;
        case 1:
            v = 0.5f * std::pow(2.0f, 2.0f * t);
            break;
        case 2:
            v = t;
            break;
        default:
            v = 1.0f + 3.0f * t;
            break;
    }
    return std::round(v * 100.0f) / 100.0f;
}

// The inverse of the track mapping: logarithmic for sliders 0 and 1, linear for the rest. Vertical
// 1.0 in the range 0.5 to 2.0 gives log 2 / log 4 = 0.5, so 12 segments.
std::uint64_t lit_segments(std::uint8_t slider, float value) {
    const SliderRow& s = kSliders[slider];
    float f = slider < 2 ? std::log(value / s.min) / std::log(s.max / s.min)
                         : (value - s.min) / (s.max - s.min);
    // Written as a negated test so that NaN, such as from the logarithm of a negative value, also
    // becomes 0 before the cast to an integer.
    if (!(f >= 0.0f)) f = 0.0f;
    f = std::min(f, 1.0f);
    return static_cast<std::uint64_t>(std::round(f * 24.0f));
}

std::string readout(std::uint8_t slider, float value) {
    switch (slider) {
        case 2:
            return value == 0.0f ? "OFF" : fixed(value * 100.0f, 0) + "%";
        case 3:
            return "x" + fixed(value, 1);
        default:
            return "x" + fixed(value, 2);
    }
}

// n is the mouse counts for a full turn. At sens 1.0 that is about 2513; divided by 800 counts per
// inch and times 2.54 it gives 8.0 cm.
std::string turn_line(float sens) {
    const float n = game::kTwoPi / (sens * 0.0025f);
    return fixed(n / 800.0f * 2.54f, 1) + " cm/360 @ 800 DPI, " + fixed(n / 1600.0f * 2.54f, 1) +
           " @ 1600";
}

// Each bar adds 5% of gain times the acceleration, up to the limit. Gain 1 gives 6 pixels and gain
// 4 gives 120. With acceleration 1 and limit 2, bar 20 reaches gain 2, which is 44 pixels, and the
// later bars stay level.
float bar_height(const profile::Controls& c, std::size_t i) {
    const float gain = std::min(1.0f + c.mouse_accel * 0.05f * static_cast<float>(i),
                                std::max(c.mouse_accel_cap, 1.0f));
    return (gain - 1.0f) / 3.0f * 114.0f + 6.0f;
}

void clicks(engine::Query<const Ctl&, const engine::ui::Interaction&,
                          engine::Changed<engine::ui::Interaction>>
                pressed,
            engine::ResMut<Panel> panel, engine::OptResMut<profile::Profile> profile,
            engine::Commands commands) {
    // Without a profile no click acts, not even DONE.
    if (!profile) return;
    for (auto [ctl, interaction] : pressed) {
        if (interaction != engine::ui::Interaction::Pressed) continue;
        switch (ctl.kind) {
            case Ctl::Kind::Bind:
                // A second click on the waiting cell ends the wait; a click on another cell moves
                // the wait there, since the panel holds just one.
                if (panel.get().waiting == ctl.action && panel.get().slot == ctl.slot) {
                    panel->cancel_wait();
                } else {
                    panel->waiting = ctl.action;
                    panel->slot = ctl.slot;
                    panel->text = "Press a key, mouse button or wheel for " +
                                  std::string(profile::kBindingRows[ctl.action].label) +
                                  ". Esc cancels, Delete clears.";
                }
                break;
            case Ctl::Kind::Step: {
                const SliderRow& s = kSliders[ctl.number];
                float& v = slider_value(profile->controls, ctl.number);
                // Rounding to hundredths keeps float error from building up over repeated steps.
                // The clamp holds the ends: limit 4.0 plus 0.1 stays 4.0.
                v = std::clamp(std::round((ctl.step * s.step + v) * 100.0f) / 100.0f, s.min, s.max);
                break;
            }
            case Ctl::Kind::Toggle:
                if (ctl.number == 0)
                    profile->controls.mouse_invert = !profile.get().controls.mouse_invert;
                break;
            case Ctl::Kind::Reset:
                // Replaces the whole record, bindings and mouse settings together.
                profile->controls = profile::default_controls();
                panel->text = "Default controls restored.";
                break;
            case Ctl::Kind::Done:
                // Removes the request only. The overlay system runs earlier in the chain, so it
                // takes the nodes down in its next run.
                commands.remove_resource<Overlay>();
                break;
        }
    }
}

// The grabbed track is remembered in the panel, so the drag goes on when the cursor leaves the
// track and ends when the button is let go.
void drag(engine::OptRes<engine::ButtonInput<engine::MouseButton>> mouse,
          engine::Query<Entity, const engine::ui::Interaction&, const Slider&,
                        const engine::ui::RelativeCursorPosition&>
              tracks,
          engine::ResMut<Panel> panel, engine::OptResMut<profile::Profile> profile) {
    const bool held = mouse && mouse->pressed(engine::MouseButton::Left);
    if (!held) {
        // Checked first so that an idle frame does not mark the panel as changed.
        if (panel.get().dragging) panel->dragging.reset();
        return;
    }
    if (!panel.get().dragging) {
        for (auto [e, interaction, slider, cursor] : tracks) {
            if (interaction == engine::ui::Interaction::Pressed) {
                panel->dragging = e;
                break;
            }
        }
        if (!panel.get().dragging) return;
    }
    if (!profile) return;
    auto track = tracks.get(*panel.get().dragging);
    // If the grabbed track no longer exists, nothing is written, and the drag state stays until
    // the button is released.
    if (!track) return;
    auto [e, interaction, slider, cursor] = *track;
    if (!cursor.normalized) return;
    // The normalized position is measured from the track's centre: x = 0 gives t = 0.5, and
    // positions beyond either end stay at that end.
    const float t = std::clamp(cursor.normalized->x + 0.5f, 0.0f, 1.0f);
    const float v = track_value(slider.number, t);
    const SliderRow& s = kSliders[slider.number];
    // The read-only comparison keeps a still cursor from marking the profile as changed in every
    // frame.
    if (v != slider_value(profile.get().controls, slider.number))
        slider_value(profile->controls, slider.number) = std::clamp(v, s.min, s.max);
}

}  // namespace vorl::controls
