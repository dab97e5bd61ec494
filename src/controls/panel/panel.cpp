// The controls panel: the MOUSE page and the keys panel, their clicks and refresh, slider
// dragging, and the in-match overlay.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "controls/panel/panel.hpp"
#include "engine/hierarchy.hpp"
#include "profile/tables.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"
#include "ui/ui.hpp"

namespace vorl::controls {

using engine::ChildBuilder;
using engine::Entity;
using engine::ui::AlignItems;
using engine::ui::Color;
using engine::ui::FlexDirection;
using engine::ui::JustifyContent;
using engine::ui::Node;
using engine::ui::percent;
using engine::ui::px;

namespace {

constexpr Color kDim = Color::srgb(0.545f, 0.561f, 0.592f);
constexpr Color kEmpty = Color::srgb(0.298f, 0.314f, 0.345f);
constexpr Color kBarOff = Color::srgb(1.0f, 0.416f, 0.122f, 1.0f);
constexpr Color kBarLit = Color::srgb(0.914f, 0.906f, 0.886f, 1.0f);

ui::TextBundle text(std::string s, const ui::FontHandle& font, float size, Color color,
                    float spacing = 0.0f) {
    return ui::text_node(std::move(s), font, size, color, spacing);
}
// Letter case is changed for ASCII only, so labels can be written in normal case in the tables.
ui::TextBundle row_label(std::string_view label) {
    std::string s(label);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text(std::move(s), ui::FONT_MONO, 13, kDim, 1.82f);
}

Node row(float gap) {
    Node n;
    n.flex_direction = FlexDirection::Row;
    n.align_items = AlignItems::Center;
    n.column_gap = px(gap);
    return n;
}
// With a zero basis, growing siblings share the free width equally instead of starting from the
// width of their contents.
Node grow(Node n) {
    n.flex_grow = 1;
    n.flex_basis = px(0);
    return n;
}

// Spawns a card with the extra components on the card itself and the caption as its first child.
// refresh finds the caption by that position, so nothing may be put before it.
template <class... Extra>
engine::EntityCommands button(ChildBuilder& b, float w, float h, std::uint8_t style,
                              std::uint8_t size, const ui::TextBundle& caption, Extra... extra) {
    auto e = ui::spawn(b, ui::card_node(w, h, style, size), extra...);
    e.with_children([&](ChildBuilder& c) { ui::spawn(c, caption); });
    return e;
}

// The number n ties the row together: it selects the label and goes into both step buttons, the
// readout and the track. It must be a valid index into kSliders.
void slider_row(ChildBuilder& p, std::uint8_t n) {
    const auto arrow = [](const char* s) { return text(s, ui::FONT_BOLD, 22, ui::TEXT_DIM); };
    Node r = row(12);
    r.width = percent(100);
    p.spawn(r).with_children([&](ChildBuilder& b) {
        button(b, 44, 44, 0, 6, arrow("\u2039"), Ctl::step_of(-1, n));
        Node middle = grow(Node{});
        middle.flex_direction = FlexDirection::Column;
        middle.row_gap = px(4);
        b.spawn(middle).with_children([&](ChildBuilder& m) {
            Node head = row(8);
            head.justify_content = JustifyContent::SpaceBetween;
            m.spawn(head).with_children([&](ChildBuilder& h) {
                ui::spawn(h, row_label(kSliders[n].label));
                // Starts empty; refresh fills it through the Show number.
                auto readout = text("", ui::FONT_MONO, 22, ui::TEXT_LIGHT);
                readout.font = ui::font_tabular(22);
                ui::spawn(h, readout, Show{n});
            });
            Node track;
            track.width = percent(100);
            track.height = px(14);
            Node cells = row(3);
            cells.width = percent(100);
            cells.height = percent(100);
            // The track itself carries the interaction and cursor position that drag reads, while
            // the segments are its child, where refresh looks for them. The count of 24 must match
            // the scale in lit_segments.
            m.spawn(track, engine::ui::Button{}, engine::ui::RelativeCursorPosition{}, Slider{n})
                .with_children([&](ChildBuilder& t) { ui::spawn(t, ui::segs(24, 0, cells)); });
        });
        button(b, 44, 44, 0, 6, arrow("\u203a"), Ctl::step_of(1, n));
    });
}

void mouse_page(ChildBuilder& p) {
    ui::spawn(p, ui::section_header(1, "MOUSE"));
    slider_row(p, 0);
    // Show 4 is the turning distance, placed under the sensitivity slider it is worked out from.
    ui::spawn(p, text("", ui::FONT_DEFAULT, 14, kDim), Show{4});
    slider_row(p, 1);
    Node r = row(12);
    r.width = percent(100);
    r.justify_content = JustifyContent::SpaceBetween;
    p.spawn(r).with_children([&](ChildBuilder& b) {
        ui::spawn(b, row_label("Invert vertical look"));
        // The empty caption becomes ON or OFF in refresh, which also marks the card as chosen
        // while the setting is on.
        button(b, 110, 44, 2, 8, text("", ui::FONT_BOLD, 16, ui::TEXT_DIM), Ctl::toggle(0));
    });
    slider_row(p, 2);
    slider_row(p, 3);
    p.spawn(r).with_children([&](ChildBuilder& b) {
        ui::spawn(b, row_label("Raw input"));
        // Plain text without Ctl or Show, so refresh never rewrites it and clicks do not reach it.
        ui::spawn(b, text("ALWAYS", ui::FONT_BOLD, 16, ui::ACCENT));
    });
    ui::spawn(p, row_label("Speed curve"));
    Node strip = row(3);
    // Aligned to the end, so the bars stand on the bottom edge and grow upwards. At gain 4 a bar
    // is 120 pixels high and still fits in the strip's 144.
    strip.align_items = AlignItems::End;
    strip.width = percent(100);
    strip.height = px(144);
    p.spawn(strip, engine::ui::BackgroundColor{Color::srgb(0.165f, 0.176f, 0.2f, 1.0f)})
        .with_children([&](ChildBuilder& s) {
            // Bars start at the height for gain 1; refresh sets the real heights from each bar's
            // index.
            for (std::size_t i = 0; i < kBars; ++i) {
                Node bar = grow(Node{});
                bar.height = px(6);
                s.spawn(bar, engine::ui::BackgroundColor{kBarOff}, Bar{i});
            }
        });
    ui::spawn(p, text("Gain by mouse speed, slow to fast; flat = no acceleration. Move the mouse "
                      "to see your speed light up.",
                      ui::FONT_DEFAULT, 14, kDim));
}

// Lists every action with its two binding cells, then a footer with the help line and the RESET
// DEFAULTS button. `done` adds the DONE button, which the in-match overlay asks for.
void keys_panel(ChildBuilder& p, bool done) {
    ui::spawn(p, ui::section_header(2, "KEYS AND BUTTONS"));
    struct Group {
        const char* title;
        std::uint8_t first, last;
    };
    // Both ends are inclusive and follow the Action order: 0 to 5, 6 to 15 and 16 to 24 cover the
    // 25 actions without a gap. A new or moved action needs these ranges adjusted, or it gets no
    // cells or the wrong heading.
    constexpr Group kGroups[] = {{"MOVE", 0, 5}, {"FIGHT", 6, 15}, {"MORE", 16, 24}};
    Node groups = row(36);
    groups.width = percent(100);
    p.spawn(groups).with_children([&](ChildBuilder& g) {
        for (const Group& group : kGroups) {
            Node column = grow(Node{});
            column.flex_direction = FlexDirection::Column;
            column.row_gap = px(12);
            g.spawn(column).with_children([&](ChildBuilder& c) {
                Node title;
                title.border.top = px(1);
                title.padding.top = px(8);
                c.spawn(title, engine::ui::BorderColor::all(Color::srgb(1, 1, 1, 0.07f)))
                    .with_children([&](ChildBuilder& t) { ui::spawn(t, row_label(group.title)); });
                for (std::uint8_t a = group.first; a <= group.last; ++a) {
                    c.spawn(row(6)).with_children([&](ChildBuilder& r) {
                        r.spawn(grow(Node{})).with_children([&](ChildBuilder& l) {
                            ui::spawn(l, text(std::string(profile::kBindingRows[a].label),
                                              ui::FONT_SEMIBOLD, 17, ui::TEXT_LIGHT));
                        });
                        // Slot 0 is the primary binding and slot 1 the secondary, the same numbers
                        // that clicks, capture and refresh compare.
                        for (std::uint64_t s : {0u, 1u})
                            button(r, 92, 44, 0, 8, text("", ui::FONT_MONO, 14, ui::TEXT_LIGHT),
                                   Ctl::bind(a, s));
                    });
                }
            });
        }
    });
    Node footer = row(12);
    footer.width = percent(100);
    p.spawn(footer).with_children([&](ChildBuilder& f) {
        f.spawn(grow(Node{})).with_children([&](ChildBuilder& h) {
            // Shows the default help until refresh copies the panel's current text here.
            ui::spawn(h, text(std::string(kHelpText), ui::FONT_DEFAULT, 15, kDim), Show{kShowHelp});
        });
        auto reset = text("RESET DEFAULTS", ui::FONT_BOLD, 15, ui::TEXT_DIM, 0.9f);
        // Spawned directly because button() cannot add a component to its caption, and this one
        // needs OnFill.
        ui::spawn(f, ui::card_node(200, 44, 2, 8), Ctl::reset())
            .with_children([&](ChildBuilder& c) { ui::spawn(c, reset, ui::OnFill{}); });
        if (done) {
            auto caption = text("DONE", ui::FONT_DISPLAY, 21.6f, ui::TEXT_DARK, 0.864f);
            ui::spawn(f, ui::card_node(150, 44, 0, 14), Ctl::done(), ui::Primary{})
                .with_children([&](ChildBuilder& c) { ui::spawn(c, caption, ui::OnFill{}); });
        }
    });
}

const profile::Controls& defaults() {
    // Kept for the whole run, since refresh may need it in every frame without a profile.
    static const profile::Controls c = profile::default_controls();
    return c;
}

}  // namespace

// Adds the two panels as children of the given node and leaves their arrangement to that node's
// own layout. The captions are still blank until refresh has run.
void build_panel(engine::EntityCommands& parent, bool done) {
    parent.with_children([&](ChildBuilder& b) {
        ui::spawn(b, ui::panel_node(640, AlignItems::Start)).with_children([&](ChildBuilder& p) {
            mouse_page(p);
        });
        ui::spawn(b, ui::panel_node(1180, AlignItems::Start)).with_children([&](ChildBuilder& p) {
            keys_panel(p, done);
        });
    });
}

// Brings the whole panel in line with the profile and the panel state. Each value is worked out
// anew, compared through the read-only get(), and written only when it differs, so unchanged texts
// and nodes are not marked as changed. The Without<Show> filter keeps the captions apart from the
// texts of the shows query, as both queries can write Text.
void refresh(
    engine::OptRes<profile::Profile> profile, engine::Res<Panel> panel,
    engine::Query<Entity, const Ctl&, const engine::Children&> elements,
    engine::Query<engine::ui::Text*, engine::ui::TextColor*, engine::Without<Show>> captions,
    engine::Query<const Show&, engine::ui::Text&> shows,
    engine::Query<const Slider&, const engine::Children&> tracks, engine::Query<ui::Segs&> segs,
    engine::Query<const Bar&, engine::ui::Node&, engine::ui::BackgroundColor&> bars,
    engine::Query<Entity, engine::With<ui::Chosen>> chosen, engine::Commands commands) {
    // The bars exist only as part of a built panel, so none means there is nothing to refresh.
    if (bars.count() == 0) return;
    const profile::Controls& c = profile ? profile->controls : defaults();

    // Numbers 0 to 3 are slider readouts. A number above 5 matches no case and gets an empty text.
    for (auto [show, t] : shows) {
        std::string want;
        if (show.value == kShowHelp)
            want = panel->text;
        else if (show.value < 4)
            want = readout(show.value, slider_value(c, show.value));
        else if (show.value == 4)
            want = turn_line(c.mouse_sens);
        if (t.get().text != want) t->text = want;
    }

    for (auto [e, ctl, children] : elements) {
        if (children.list.empty()) continue;
        std::string caption;
        std::optional<Color> color;
        bool is_chosen = false;
        if (ctl.kind == Ctl::Kind::Bind) {
            const auto& pair = c.bindings[ctl.action];
            const profile::Binding& b = ctl.slot == 0 ? pair.primary : pair.secondary;
            // The wait comes before the stored binding, so a filled cell also reads PRESS. The
            // idle value 255 matches no action, so no cell is chosen then.
            if (panel->waiting == ctl.action && panel->slot == ctl.slot) {
                caption = "PRESS";
                color = ui::TEXT_DARK;
                is_chosen = true;
            } else if (b.kind == profile::Binding::Kind::None) {
                caption = "-";
                color = kEmpty;
            } else {
                caption = binding_label(b);
                for (char& ch : caption)
                    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
                color = ui::TEXT_LIGHT;
            }
        } else if (ctl.kind == Ctl::Kind::Toggle && ctl.number == 0) {
            // Leaves the colour unset, so the toggle's caption keeps whatever colour it has.
            is_chosen = c.mouse_invert;
            caption = is_chosen ? "ON" : "OFF";
        } else {
            // Step buttons, RESET DEFAULTS and DONE keep the caption they were built with.
            continue;
        }
        // The caption is expected to be the first child, as button() spawns it.
        auto item = captions.get(children.list.front());
        if (!item) continue;
        auto [t, col] = *item;
        if (!t) continue;
        if (t.get().text != caption) t->text = caption;
        if (color && col && col.get().color != color->rgba()) col->color = color->rgba();
        // The marker is added or removed only when the state flips, not in every frame.
        if (is_chosen != chosen.contains(e)) {
            if (is_chosen)
                commands.entity(e).insert(ui::Chosen{});
            else
                commands.entity(e).remove<ui::Chosen>();
        }
    }

    for (auto [slider, children] : tracks) {
        const std::uint64_t lit = lit_segments(slider.number, slider_value(c, slider.number));
        // Children without segments are passed over.
        for (Entity child : children.list)
            if (auto s = segs.get(child); s && s.get().lit != lit) s->lit = lit;
    }

    // One bar stands for one count per millisecond: a meter of 12.4 lights bar 12, 0.3 lights bar
    // 0, and 60 is held at the last bar, 39. At 0.05 or less no bar is lit, so a resting mouse
    // leaves the curve dark.
    const std::optional<std::size_t> lit_bar =
        panel->meter > 0.05f ? std::optional<std::size_t>(std::min<std::size_t>(
                                   static_cast<std::size_t>(std::round(panel->meter)), kBars - 1))
                             : std::nullopt;
    for (auto [bar, node, background] : bars) {
        // Depends on the acceleration and its limit, so moving either slider reshapes the curve in
        // the same frame.
        const engine::ui::Val h = px(bar_height(c, bar.index));
        if (node.get().height != h) node->height = h;
        // An empty lit_bar equals no index, so every bar then gets the off colour.
        const Color want = lit_bar == bar.index ? kBarLit : kBarOff;
        if (background.get().color != want) background->color = want;
    }
}

// Makes the node tree follow the Overlay resource: builds it when asked for and absent, removes it
// when no longer asked for. The panel state is reset at both ends, so no wait, drag or old message
// carries over.
void overlay(engine::OptRes<Overlay> asked, engine::HasRes<game::Frozen> frozen,
             engine::Query<Entity, engine::With<engine::render::Camera3d>> cameras,
             engine::Query<Entity, engine::With<OverlayRoot>> roots, engine::ResMut<Panel> panel,
             engine::Commands commands) {
    bool open = static_cast<bool>(asked);
    // The overlay stays open only while the game is frozen. Removal through commands is deferred,
    // so the local flag is cleared too and the tree goes in this same run.
    if (open && !frozen) {
        commands.remove_resource<Overlay>();
        open = false;
    }
    if (open) {
        // Already built; building again would stack a second tree and reset a wait in progress.
        if (roots.count() != 0) return;
        auto camera = cameras.single();
        // The request stays in place, so the next run tries again.
        if (!camera) return;
        *panel = Panel{};
        Node root;
        root.position_type = engine::ui::PositionType::Absolute;
        root.width = percent(100);
        root.height = percent(100);
        root.align_items = AlignItems::Center;
        root.justify_content = JustifyContent::Center;
        Node holder = row(20);
        // Stretch gives both panels the same height.
        holder.align_items = AlignItems::Stretch;
        commands
            .spawn(root, engine::ui::BackgroundColor{Color::srgb(0, 0, 0, 0.85f)},
                   engine::ui::GlobalZIndex{20}, engine::ui::UiTargetCamera{*camera}, OverlayRoot{})
            .with_children([&](ChildBuilder& b) {
                engine::EntityCommands r = b.spawn(holder);
                build_panel(r, true);
            });
        return;
    }
    // Reset only when a tree was really removed. This branch runs in every frame without an
    // overlay, and an unconditional reset would wipe a wait started on a panel shown elsewhere.
    if (auto root = roots.single()) {
        commands.entity(*root).despawn();
        *panel = Panel{};
    }
}

void PanelPlugin::build(engine::App& app) {
    // The chain order matters: overlay builds or removes the tree first, clicks and drag then
    // change the settings, refresh shows the result in the same frame, and persist comes last so
    // that it compares the finished record.
    app.add_systems(
        engine::Update,
        engine::systems(&overlay, &clicks, &drag,
                        engine::SystemConfigs(&refresh).either_order_with(ui::PaintSystems{}),
                        &persist)
            .chain()
            .in_set(ControlsSystems{}));
    // Announces that the page exists; the marker is present from the time the plugin is built.
    app.init_resource<Page>();
}

}  // namespace vorl::controls
