// The graphics and sound panel's systems: clicks, slider drags, the refresh of what it shows and
// the in-match overlay.
#include "engine/hierarchy.hpp"
#include "gfx/gfx.hpp"
#include "gfx_panel/panel.hpp"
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

// Turns button presses into edits of the stored graphics settings. The Changed filter keeps a held
// button from acting again on each run, so one press makes one step. Marks and texts are not
// touched here; refresh derives them from the settings later in the chain.
void clicks(engine::Query<const Interaction&, const Ctl&, engine::Changed<Interaction>> pressed,
            engine::OptResMut<profile::Profile> profile, engine::OptResMut<output::Outputs> outputs,
            engine::Commands commands) {
    if (!profile) return;
    for (auto [interaction, ctl] : pressed) {
        if (interaction != Interaction::Pressed) continue;
        Settings& s = profile->graphics;
        switch (ctl.kind) {
            case Ctl::Kind::Preset:
                // Only 0, 1 and 2 are taken as presets; another value leaves the settings as they
                // are.
                if (ctl.value < 3) settings_from_preset(s, static_cast<std::uint8_t>(ctl.value));
                break;
            case Ctl::Kind::Step:
                // The row is used as an index into the sliders, so it is checked first.
                if (ctl.value < SLIDERS.size()) {
                    float& v = s.sliders[ctl.value];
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
                if (outputs) {
                    // The list is read again before stepping, and stored, so refresh labels the
                    // choice from the same list that next() picked it from.
                    outputs->list = output::list();
                    s.audio_out = output::next(outputs->list, s.audio_out, ctl.direction);
                }
                break;
            case Ctl::Kind::Done:
                // Only the request goes away here. The panel itself is despawned by overlay, which
                // runs earlier in the chain and so acts on its next run.
                commands.remove_resource<Overlay>();
                break;
        }
    }
}

// Keeps the grabbed track in Panel from press to release, so the slider goes on following the
// cursor whatever the track's interaction becomes meanwhile.
void drag(engine::OptRes<engine::ButtonInput<engine::MouseButton>> mouse,
          engine::Query<Entity, const Interaction&, const Slider&,
                        const engine::ui::RelativeCursorPosition&>
              tracks,
          engine::ResMut<Panel> panel, engine::OptResMut<profile::Profile> profile) {
    // A missing mouse resource counts as a released button, so a drag cannot outlive it.
    if (!mouse || !mouse->pressed(engine::MouseButton::Left)) {
        if (panel.get().drag) panel->drag.reset();
        return;
    }
    // A track is looked for only while none is held; the first pressed one wins, and the others
    // are ignored until release.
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
    auto track = tracks.get(*panel.get().drag);
    // The track can be despawned in mid-drag, for example when the overlay closes; the stored
    // entity then finds nothing and is forgotten at release.
    if (!track) return;
    auto [e, interaction, slider, cursor] = *track;
    (void)e;
    (void)interaction;
    // Without a cursor position there is no value to set, and the row must be a valid index before
    // the slider is read.
    if (!cursor.normalized || slider.row >= SLIDERS.size()) return;
    // The normalised position has its zero at the track's centre, while track_value takes a
    // fraction from the left: -0.25 becomes 0.25, and 0 becomes 0.5.
    const float u = track_value(slider.row, cursor.normalized->x + 0.5f);
    // Compared first, so holding the cursor still does not rewrite the profile.
    if (u != profile.get().graphics.sliders[slider.row]) profile->graphics.sliders[slider.row] = u;
}

// Derives everything shown from the settings alone, so a change made outside this panel shows up
// as well. Texts, widths and marks are each written only when they differ from what is there.
void refresh(engine::OptRes<profile::Profile> profile, engine::OptRes<output::Outputs> outputs,
             engine::Query<const Show&, engine::ui::Text&> shows,
             engine::Query<const Fill&, Node&> fills,
             engine::Query<Entity, const Ctl&, engine::Has<ui::Chosen>> elements,
             engine::Commands commands) {
    // The fills stand for the whole panel: with no slider bar present, the rest of the work is
    // skipped.
    if (fills.count() == 0) return;
    // Without a profile the panel shows the default settings.
    static const Settings standard{};
    const Settings& s = profile ? profile->graphics : standard;
    const std::uint8_t preset = matching_preset(s);

    for (auto [show, t] : shows) {
        std::string want;
        // Values below kShowPreset are slider rows, kShowPreset itself is the preset's
        // description, and anything above it is the audio output.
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
        // The bar's share of the row's range: with min 0.5, max 1.5 and a value of 0.75 it is 25
        // percent. The clamp keeps a value outside the range from drawing past the track.
        const float w =
            std::clamp((s.sliders[fill.row] - row.min) / (row.max - row.min), 0.0f, 1.0f) * 100;
        if (node.get().width != percent(w)) node->width = percent(w);
    }

    for (auto [e, ctl, chosen] : elements) {
        bool want = false;
        switch (ctl.kind) {
            case Ctl::Kind::Preset:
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
                // Step, Output and Done buttons have no selected state. This continues the loop
                // over elements, so their marks are left alone.
                continue;
        }
        if (want == static_cast<bool>(chosen)) continue;
        if (want)
            commands.entity(e).insert(ui::Chosen{});
        else
            commands.entity(e).remove<ui::Chosen>();
    }
}

// Brings the overlay's entities in line with the Overlay resource: the resource is the request,
// the OverlayRoot entity the result. Opening and closing both go through here, so other code only
// inserts or removes the resource.
void overlay(engine::Commands commands, engine::OptRes<Overlay> asked,
             engine::HasRes<game::Frozen> frozen,
             engine::Query<Entity, engine::With<engine::render::Camera3d>> cameras,
             engine::Query<Entity, engine::With<OverlayRoot>> roots) {
    bool open = static_cast<bool>(asked);
    // The overlay may exist only while the match is frozen. Clearing `open` as well lets the panel
    // be despawned in this same run, without waiting for the removal to take effect.
    if (open && !frozen) {
        commands.remove_resource<Overlay>();
        open = false;
    }
    const auto root = roots.single();
    if (open) {
        if (root) return;
        auto camera = cameras.single();
        // Without a single 3-D camera to draw to, nothing is spawned, but the request stays and is
        // tried again on the next run.
        if (!camera) return;
        // The root covers the whole target and centres the column both ways; its nearly opaque
        // black dims what lies behind.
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
    // Reached when the overlay is not wanted; the column and the panel are descendants of this
    // root.
    if (root) commands.entity(*root).despawn();
}

void PanelPlugin::build(engine::App& app) {
    // drag takes Panel as a required resource, so it has to exist before the first run.
    app.init_resource<Panel>();
    // The order matters: overlay opens or closes first, clicks and drag then edit the settings,
    // and refresh comes last so that it shows this frame's edits.
    app.add_systems(
        engine::Update,
        engine::systems(&overlay, &clicks, &drag, &refresh).chain().in_set(PanelSystems{}));
    // The toolkit paints the marks and texts the refresh left.
    app.configure_sets(engine::Update,
                       engine::SetConfigs(PanelSystems{}).before(ui::PaintSystems{}));
    app.init_resource<Page>();
}

}  // namespace vorl::gfx
