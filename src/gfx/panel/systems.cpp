// The graphics and sound panel's systems: clicks, slider drags, the refresh of what it shows and
// the in-match overlay.
#include <chrono>

#include "engine/hierarchy.hpp"
#include "engine/log.hpp"
#include "gfx/gfx.hpp"
#include "gfx/panel/panel.hpp"
#include "ui/ui.hpp"

namespace vorl::gfx {

using engine::ChildBuilder;
using engine::Entity;
using engine::ui::AlignItems;
using engine::ui::Color;
using engine::ui::FlexDirection;
using engine::ui::Interaction;
using engine::ui::JustifyContent;
using engine::ui::Node;
using engine::ui::percent;
using engine::ui::px;

// The Changed filter narrows this to elements whose interaction was just written, and the Pressed
// test then drops hovers and releases. Without a profile no press does anything, DONE included.
void clicks(engine::Query<const Interaction&, const Ctl&, engine::Changed<Interaction>> pressed,
            engine::OptResMut<profile::Profile> profile, engine::OptResMut<output::Outputs> outputs,
            engine::Commands commands) {
    if (!profile) return;
    for (auto [interaction, ctl] : pressed) {
        if (interaction != Interaction::Pressed) continue;
        Settings& s = profile->graphics;
        switch (ctl.kind) {
            case Ctl::Kind::Preset:
                // settings_from_preset treats 3 and above as ULTRA, so the range is checked here
                // to make an out-of-range value do nothing.
                if (ctl.value < 3) settings_from_preset(s, static_cast<std::uint8_t>(ctl.value));
                break;
            case Ctl::Kind::Step:
                if (ctl.value < SLIDERS.size()) {
                    float& v = s.sliders[ctl.value];
                    // With exposure at 0.2 and direction +1 this gives 0.3; at the row's maximum
                    // of 2.0 it gives 2.0 again and nothing is assigned.
                    const float u = stepped(static_cast<std::uint8_t>(ctl.value), v, ctl.direction);
                    if (u != v) v = u;
                }
                break;
            case Ctl::Kind::Tonemap:
                s.tonemap = static_cast<std::uint8_t>(ctl.value);
                break;
            case Ctl::Kind::AntiAlias:
                s.aa = static_cast<std::uint8_t>(ctl.value);
                break;
            case Ctl::Kind::Aniso:
                s.aniso = ctl.value;
                break;
            case Ctl::Kind::FrameLimit:
                s.fps = ctl.value;
                break;
            case Ctl::Kind::Vsync:
                s.vsync = static_cast<std::uint8_t>(ctl.value);
                break;
            case Ctl::Kind::Output:
                // The fresh list comes from a worker; the step is taken when it arrives.
                if (outputs) {
                    // A valid reading is one still under way, so it is shared rather than started
                    // twice. A second press before it arrives only replaces the direction: two
                    // quick presses move one step, not two.
                    if (!outputs.get().reading.valid()) outputs->reading = output::read_later();
                    outputs->step = ctl.direction;
                }
                break;
            case Ctl::Kind::Done:
                // Only the request is withdrawn here; overlay() despawns the nodes when it next
                // runs and finds the request gone.
                commands.remove_resource<Overlay>();
                break;
        }
    }
}

// Runs as a small state machine: with no reading under way it starts the first one, otherwise it
// polls until the list is there, then stores it and takes the pending step.
void take_outputs(engine::OptResMut<profile::Profile> profile,
                  engine::OptResMut<output::Outputs> outputs) {
    if (!outputs) return;
    const output::Outputs& o = outputs.get();
    if (!o.reading.valid()) {
        if (!o.read) outputs->reading = output::read_later();
        return;
    }
    // A zero wait only polls, so a slow worker never holds up the frame.
    if (o.reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    outputs->list = o.reading.get();
    // Emptying the reading makes valid() false again, which lets the next press on an Output
    // element start a fresh one.
    outputs->reading = {};
    outputs->read = true;
    // Step 0 means nobody pressed while the list was being read, as at start-up, so the stored
    // output stays as it is.
    if (o.step != 0 && profile) {
        std::string& current = profile->graphics.audio_out;
        std::string chosen = output::next(o.list, current, o.step);
        if (chosen != current) current = std::move(chosen);
    }
    // Cleared even when there was no profile to change, so an old press is not applied to a later
    // reading.
    outputs->step = 0;
}

// The passes run from strictest to loosest over the whole device list. For the description
// "Speakers" and the devices "USB Speakers" and "Speakers", the first pass picks the second
// device, although the first one also ends with the description.
std::optional<std::string> device_for(const std::vector<std::string>& devices,
                                      const std::vector<output::Output>& list,
                                      std::string_view output) {
    std::string_view description;
    for (const output::Output& o : list)
        if (o.name == output) description = o.description;
    // Every string ends with the empty string, so an output without a description would otherwise
    // take the first device in the list.
    if (!description.empty()) {
        for (const std::string& d : devices)
            if (d == description) return d;
        for (const std::string& d : devices)
            if (d.ends_with(description)) return d;
    }
    // An empty output name would match the first device here; route_audio only calls with a
    // non-empty one.
    for (const std::string& d : devices)
        if (d.find(output) != std::string::npos) return d;
    return std::nullopt;
}

// Works across frames: one run sets chosen and reopen on the device and remembers the name in
// waiting, and a later run, once reopen is cleared, compares it with what was opened.
void route_audio(engine::OptRes<profile::Profile> profile, engine::OptRes<output::Outputs> outputs,
                 engine::OptResMut<engine::audio::AudioDevice> device,
                 engine::MessageWriter<game::Notice> notices, engine::Local<Routed> routed) {
    if (!profile || !device) return;
    const std::string& want = profile->graphics.audio_out;
    static const std::vector<output::Output> none;
    const std::vector<output::Output>& list = outputs ? outputs->list : none;
    const auto say = [&](const std::string& text) {
        engine::warn("audio", text);
        notices.write(game::Notice{text});
    };
    // The re-open asked for last has run: did the device open?
    if (routed->waiting && !device.get().reopen) {
        if (device.get().opened != *routed->waiting)
            say("Audio output " + output::label(list, want) + " could not be opened; " +
                (device.get().opened.empty() ? std::string("no sound plays")
                                             : "playing on " + device.get().opened));
        routed->waiting.reset();
    }
    // applied starts without a value, which differs even from an empty name, so the first run gets
    // past this line for the system default too.
    if (routed->applied == want) return;
    // A stored output is found by its description, which the first reading brings.
    if (!want.empty() && outputs && !outputs->read) return;
    // Noted before the search, so an output that cannot be found is reported once and not every
    // frame. It is tried again only after the record's output has changed.
    routed->applied = want;
    std::optional<std::string> wanted = std::string();
    if (!want.empty()) {
        wanted = device_for(device.get().names, list, want);
        // The list of names may be out of date, so it is refreshed once and searched again before
        // giving up.
        if (!wanted) {
            device->refresh();
            wanted = device_for(device.get().names, list, want);
        }
        if (!wanted) {
            say("Audio output " + output::label(list, want) +
                " is not offered by the audio system; the sound stays where it plays");
            return;
        }
    }
    // Two stored outputs can lead to the same device; re-opening it would gain nothing.
    if (device.get().chosen == *wanted) return;
    device->chosen = *wanted;
    device->reopen = true;
    routed->waiting = *wanted;
}

// The track pressed first keeps the drag until the button is released, so the cursor may leave it
// or cross another track without switching sliders.
void drag(engine::OptRes<engine::ButtonInput<engine::MouseButton>> mouse,
          engine::Query<Entity, const Interaction&, const Slider&,
                        const engine::ui::RelativeCursorPosition&>
              tracks,
          engine::ResMut<Panel> panel, engine::OptResMut<profile::Profile> profile) {
    if (!mouse || !mouse->pressed(engine::MouseButton::Left)) {
        if (panel.get().drag) panel->drag.reset();
        return;
    }
    if (!panel.get().drag) {
        for (auto [e, interaction, slider, cursor] : tracks) {
            (void)slider;
            (void)cursor;
            if (interaction == Interaction::Pressed) {
                panel->drag = e;
                break;
            }
        }
        if (!panel.get().drag) return;
    }
    if (!profile) return;
    // The track can be despawned in mid-drag, when the overlay closes for instance; the lookup
    // then finds nothing and the drag idles until release.
    auto track = tracks.get(*panel.get().drag);
    if (!track) return;
    auto [e, interaction, slider, cursor] = *track;
    (void)e;
    (void)interaction;
    if (!cursor.normalized || slider.row >= SLIDERS.size()) return;
    // The cursor is measured from the track's centre: -0.5 at the left edge becomes 0 and 0.5 at
    // the right edge becomes 1. Past the edges the result is held to the row's range.
    const float u = track_value(slider.row, cursor.normalized->x + 0.5f);
    if (u != profile.get().graphics.sliders[slider.row]) profile->graphics.sliders[slider.row] = u;
}

void refresh(engine::OptRes<profile::Profile> profile, engine::OptRes<output::Outputs> outputs,
             engine::Query<const Show&, engine::ui::Text&> shows,
             engine::Query<const Fill&, Node&> fills,
             engine::Query<Entity, const Ctl&, engine::Has<ui::Chosen>> elements,
             engine::Commands commands) {
    // Without a fill bar there is no slider on show, and the preset match below, which copies the
    // record up to three times, is spared.
    if (fills.count() == 0) return;
    static const Settings standard{};
    const Settings& s = profile ? profile->graphics : standard;
    const std::uint8_t preset = matching_preset(s);

    for (auto [show, t] : shows) {
        std::string want;
        if (show.value < kShowPreset)
            want = value_text(show.value, s.sliders[show.value]);
        else if (show.value == kShowPreset)
            want = preset_description(preset);
        else
            want = outputs ? output::label(outputs->list, s.audio_out) : "System default";
        if (t.get().text != want) t->text = want;
    }

    for (auto [fill, node] : fills) {
        if (fill.row >= SLIDERS.size()) continue;
        const SliderRow& row = SLIDERS[fill.row];
        // The fill is the value's share of the row's range: a field of view of 90 between 70 and
        // 120 gives 20 / 50, a width of 40%.
        const float w =
            std::clamp((s.sliders[fill.row] - row.min) / (row.max - row.min), 0.0f, 1.0f) * 100;
        if (node.get().width != percent(w)) node->width = percent(w);
    }

    for (auto [e, ctl, chosen] : elements) {
        bool want = false;
        switch (ctl.kind) {
            case Ctl::Kind::Preset:
                // A custom record yields 255, which equals none of the presets 0 to 2, so no
                // preset is marked.
                want = preset == ctl.value;
                break;
            case Ctl::Kind::Tonemap:
                want = s.tonemap == ctl.value;
                break;
            case Ctl::Kind::AntiAlias:
                want = s.aa == ctl.value;
                break;
            case Ctl::Kind::Aniso:
                want = s.aniso == ctl.value;
                break;
            case Ctl::Kind::FrameLimit:
                want = s.fps == ctl.value;
                break;
            case Ctl::Kind::Vsync:
                want = s.vsync == ctl.value;
                break;
            default:
                // Step, Output and Done elements have no chosen state, so their marks are left
                // alone.
                continue;
        }
        if (want == static_cast<bool>(chosen)) continue;
        if (want)
            commands.entity(e).insert(ui::Chosen{});
        else
            commands.entity(e).remove<ui::Chosen>();
    }
}

void overlay(engine::Commands commands, engine::OptRes<Overlay> asked,
             engine::HasRes<game::Frozen> frozen,
             engine::Query<Entity, engine::With<engine::render::Camera3d>> cameras,
             engine::Query<Entity, engine::With<OverlayRoot>> roots) {
    bool open = static_cast<bool>(asked);
    // When the match resumes the request itself is removed, not just the nodes; otherwise the
    // overlay would reappear at the next pause.
    if (open && !frozen) {
        commands.remove_resource<Overlay>();
        open = false;
    }
    const auto root = roots.single();
    if (open) {
        if (root) return;
        auto camera = cameras.single();
        // The request stays in place, so opening is tried again on the next run.
        if (!camera) return;
        Node full;
        full.position_type = engine::ui::PositionType::Absolute;
        full.width = percent(100);
        full.height = percent(100);
        full.align_items = AlignItems::Center;
        full.justify_content = JustifyContent::Center;
        Node column;
        column.flex_direction = FlexDirection::Column;
        column.width = px(kPanelWidth);
        column.row_gap = px(16);
        commands
            .spawn(full, engine::ui::BackgroundColor{Color::srgb(0, 0, 0, 0.85f)},
                   engine::ui::GlobalZIndex{20}, engine::ui::UiTargetCamera{*camera}, OverlayRoot{})
            .with_children([&](ChildBuilder& b) {
                b.spawn(column).with_children(
                    [&](ChildBuilder& c) { build_panel(c, kPanelWidth, true); });
            });
        return;
    }
    if (root) commands.entity(*root).despawn();
}

void PanelPlugin::build(engine::App& app) {
    app.init_resource<Panel>();
    app.init_resource<output::Outputs>();
    // The order matters: clicks, arrived outputs and drags change the record before refresh shows
    // it and route_audio acts on it, so an edit is seen in the same frame.
    app.add_systems(engine::Update,
                    engine::systems(&overlay, &clicks, &take_outputs, &drag, &refresh, &route_audio)
                        .chain()
                        .in_set(PanelSystems{}));
    // The toolkit paints the marks and texts the refresh left.
    app.configure_sets(engine::Update,
                       engine::SetConfigs(PanelSystems{}).before(ui::PaintSystems{}));
    app.init_resource<Page>();
}

}  // namespace vorl::gfx
