// The pause and end-of-match panels: which one must exist, their node trees, and the ON/OFF
// markers kept in step with the settings.
#include "session/panels.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/text_plugin.hpp"
#include "profile/tables.hpp"
#include "session/detail/systems.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"

namespace vorl::session {

using namespace engine;
using engine::ui::AlignItems;
using engine::ui::Color;
using engine::ui::FlexDirection;
using engine::ui::JustifyContent;
using engine::ui::Node;
using engine::ui::percent;
using engine::ui::PositionType;
using engine::ui::px;

namespace {

constexpr Color kButtonGrey = Color::srgb(0.839f, 0.843f, 0.855f);
constexpr Color kDarkText = Color::srgb(0.078f, 0.031f, 0.012f);
constexpr Color kLightText = Color::srgb(0.914f, 0.906f, 0.886f);
constexpr Color kRowTint = Color::srgb(0.114f, 0.125f, 0.145f);

// Only fills in the parts of a label. The caller spawns them on a node of its own, which lets the
// same bundle serve flat buttons, metal buttons, option rows and the result text.
LabelBundle label(std::string text, const ::vorl::ui::FontHandle& font, float size, float spacing,
                  Color color) {
    LabelBundle b;
    b.text.text = std::move(text);
    b.font.font = font;
    b.font.font_size = size;
    b.color.color = color.rgba();
    b.spacing.px = spacing;
    return b;
}

// The gap lies between neighbouring children, not at the ends, so 0 makes them touch unless the
// row is justified apart.
Node row(float gap) {
    Node n;
    n.flex_direction = FlexDirection::Row;
    n.align_items = AlignItems::Center;
    n.column_gap = px(gap);
    return n;
}

// A flat toolkit button with its action and one label.
void flat_button(ChildBuilder& b, const FlatButton& look, const Act& act, bool chosen,
                 bool primary) {
    // The act is stored on the button entity itself, not on its label; panels queries Act to find
    // the toggles.
    auto e = ::vorl::ui::spawn(
        b, ::vorl::ui::card_node(look.width, look.height, look.style, look.step), act);
    // Both markers are added only when asked for. Chosen may change later, when panels brings the
    // toggles in line with the settings.
    if (chosen) e.insert(::vorl::ui::Chosen{});
    if (primary) e.insert(::vorl::ui::Primary{});
    const LabelBundle l = label(look.label, look.font, look.font_size, look.spacing, look.color);
    e.with_children([&](ChildBuilder& c) {
        c.spawn(Node{}, l.text, l.font, l.color, l.spacing, ::vorl::ui::OnFill{});
    });
}

// The index selects the label in kOptions and is also stored in both toggles, so it must be valid
// there and fit into 8 bits.
void option_row(ChildBuilder& b, std::size_t index, bool on) {
    Node n = row(0);
    n.height = px(44);
    n.padding.left = px(14);
    n.padding.right = px(14);
    n.justify_content = JustifyContent::SpaceBetween;
    engine::ui::ImageNode image;
    image.image = ::vorl::ui::slice_image(::vorl::ui::SliceShape::TwoCorners, 18);
    image.color = kRowTint;
    // Sliced drawing keeps the corners undistorted when the row is stretched. Borders of 40 with a
    // corner scale of at most 0.25 come to 10, so the top and bottom corners together fit into the
    // height of 44.
    image.mode = engine::ui::ImageMode::Sliced;
    image.slicer = {40, 40, 40, 40};
    image.slicer.max_corner_scale = 0.25f;
    b.spawn(n, image).with_children([&](ChildBuilder& r) {
        const LabelBundle l = label(std::string(profile::kOptions[index].label),
                                    ::vorl::ui::FONT_SEMIBOLD, 20, 0, kLightText);
        r.spawn(Node{}, l.text, l.font, l.color, l.spacing);
        r.spawn(row(4)).with_children([&](ChildBuilder& pair) {
            const auto i = static_cast<std::uint8_t>(index);
            // OFF is chosen when the option is off and ON when it is on, so exactly one of the
            // pair starts out marked.
            flat_button(pair, {72, 32, 2, 8, "OFF", ::vorl::ui::FONT_BOLD, 15, 0.9f, kButtonGrey},
                        Act::toggle(i, false), !on, false);
            flat_button(pair, {72, 32, 2, 8, "ON", ::vorl::ui::FONT_BOLD, 15, 0.9f, kButtonGrey},
                        Act::toggle(i, true), on, false);
        });
    });
}

// The full-screen parent of either panel: it dims the view with 60 percent black and is tied to
// the given camera. The caller adds PauseUi or EndUi, the marker by which panels finds it again to
// remove it.
RootBundle root(Entity camera) {
    RootBundle r;
    r.node.position_type = PositionType::Absolute;
    r.node.width = percent(100);
    r.node.height = percent(100);
    r.node.flex_direction = FlexDirection::Column;
    r.node.align_items = AlignItems::Center;
    r.node.justify_content = JustifyContent::Center;
    r.background.color = Color::srgb(0, 0, 0, 0.6f);
    r.z.value = 10;
    r.target.camera = camera;
    return r;
}

}  // namespace

// Compares the exact upper-case texts; any other result, such as a draw, gets the light neutral
// colour.
Color result_color(const std::string& result) {
    if (result == "VICTORY") return Color::srgb(1.0f, 0.416f, 0.122f);
    if (result == "DEFEAT") return Color::srgb(1.0f, 0.302f, 0.239f);
    return kLightText;
}

// The size is set twice, in the layout node and in the metal part, and the two must agree. The
// text is 1.2 times the base size with a spacing of 0.04 of that: a base of 26 gives 31.2 and
// 1.248.
MetalButtonBundle metal_button(float width, float height, std::string text, float base_size,
                               Act act) {
    MetalButtonBundle b;
    b.node.width = px(width);
    b.node.height = px(height);
    b.node.align_items = AlignItems::Center;
    b.node.justify_content = JustifyContent::Center;
    b.metal.width = width;
    b.metal.height = height;
    b.act = act;
    const float size = 1.2f * base_size;
    b.label = label(std::move(text), ::vorl::ui::FONT_DISPLAY, size, 0.04f * size, kDarkText);
    return b;
}

// Builds the panel once from the settings as they are now. Later changes don't rebuild it; the
// loop at the end of panels moves the Chosen markers instead.
void spawn_pause_panel(Commands& commands, Entity camera, const game::Settings& settings) {
    const RootBundle r = root(camera);
    commands.spawn(r.node, r.background, r.z, r.target, PauseUi{})
        .with_children([&](ChildBuilder& b) {
            ::vorl::ui::spawn(b, ::vorl::ui::wide_node());
            // Spans the whole width and pads the left side by 96, which keeps the panel at the
            // left although the root centres its children.
            Node holder = row(0);
            holder.width = percent(100);
            holder.padding.left = px(96);
            b.spawn(holder).with_children([&](ChildBuilder& h) {
                auto panel = ::vorl::ui::panel_node(560, AlignItems::Stretch);
                panel.node.row_gap = px(7);
                ::vorl::ui::spawn(h, panel).with_children([&](ChildBuilder& p) {
                    ::vorl::ui::spawn(p, ::vorl::ui::section_header(1, "Paused"));
                    // The bundle stays alive through the nested call, because the child callback
                    // takes the label from it by reference.
                    const MetalButtonBundle resume =
                        metal_button(516, 64, "RESUME", 26, Act::of(Act::Kind::Resume));
                    p.spawn(resume.node, resume.button, resume.metal, resume.act)
                        .with_children([&](ChildBuilder& m) {
                            m.spawn(Node{}, resume.label.text, resume.label.font,
                                    resume.label.color, resume.label.spacing);
                        });
                    // Two buttons of 253 and the gap of 10 in their row add up to 516, the width
                    // of RESUME above, so the edges line up. Changing one of these numbers means
                    // changing the others.
                    auto flat = [](std::string text) {
                        return FlatButton{
                            253, 48,   0,          12, std::move(text), ::vorl::ui::FONT_BOLD,
                            20,  1.2f, kButtonGrey};
                    };
                    p.spawn(row(10)).with_children([&](ChildBuilder& r1) {
                        flat_button(r1, flat("CONTROLS"), Act::of(Act::Kind::Controls), false,
                                    false);
                        flat_button(r1, flat("GRAPHICS & SOUND"), Act::of(Act::Kind::Graphics),
                                    false, false);
                    });
                    p.spawn(row(10)).with_children([&](ChildBuilder& r2) {
                        flat_button(r2, flat("MAIN MENU"), Act::of(Act::Kind::MainMenu), false,
                                    false);
                        flat_button(r2, flat("QUIT"), Act::of(Act::Kind::Quit), false, false);
                    });
                    ::vorl::ui::spawn(p, ::vorl::ui::section_header(2, "Options"));
                    // The count is fixed at eight: kOptions and the settings must both cover
                    // indices 0 to 7, and a further option gets no row until this bound is raised.
                    for (std::size_t i = 0; i < 8; ++i) option_row(p, i, settings.get(i));
                });
            });
        });
}

// The text and its colour are fixed when the panel is spawned; a result that changed while the
// panel stood would not show.
void spawn_end_panel(Commands& commands, Entity camera, const std::string& result) {
    const RootBundle r = root(camera);
    commands.spawn(r.node, r.background, r.z, r.target, EndUi{})
        .with_children([&](ChildBuilder& b) {
            ::vorl::ui::spawn(b, ::vorl::ui::wide_node());

            // A band of 120 starting 100 below the top, with its content pushed to the lower end,
            // so the text sits near 220 whatever its own height. Being absolute, it takes no part
            // in the root's centring.
            Node column;
            column.position_type = PositionType::Absolute;
            column.top = px(100);
            column.left = px(0);
            column.width = percent(100);
            column.height = px(120);
            column.flex_direction = FlexDirection::Column;
            column.align_items = AlignItems::Center;
            column.justify_content = JustifyContent::FlexEnd;
            b.spawn(column).with_children([&](ChildBuilder& c) {
                const LabelBundle l =
                    label(result, ::vorl::ui::FONT_DISPLAY, 104, 2.08f, result_color(result));
                c.spawn(Node{}, l.text, l.font, l.color, l.spacing,
                        engine::ui::TextShadow{{0.0f, 1.5f}, {0, 0, 0, 0.65f}});
            });

            // Anchored to the bottom edge, so the buttons keep their distance of 48 at any window
            // height.
            Node buttons = row(14);
            buttons.position_type = PositionType::Absolute;
            buttons.bottom = px(48);
            buttons.left = px(0);
            buttons.width = percent(100);
            buttons.justify_content = JustifyContent::Center;
            b.spawn(buttons).with_children([&](ChildBuilder& row_b) {
                // The one button marked primary. Its 31.2 and 1.248 equal what metal_button works
                // out for a base size of 26, so it matches RESUME on the pause panel and has to be
                // changed by hand along with it.
                flat_button(row_b,
                            {260, 56, 0, 14, "PLAY AGAIN", ::vorl::ui::FONT_DISPLAY, 31.2f, 1.248f,
                             kDarkText},
                            Act::of(Act::Kind::PlayAgain), false, true);
                flat_button(
                    row_b,
                    {180, 48, 2, 8, "MAIN MENU", ::vorl::ui::FONT_BOLD, 22, 1.32f, kButtonGrey},
                    Act::of(Act::Kind::MainMenu), false, false);
                flat_button(row_b,
                            {140, 48, 2, 8, "QUIT", ::vorl::ui::FONT_BOLD, 22, 1.32f, kButtonGrey},
                            Act::of(Act::Kind::Quit), false, false);
            });
        });
}

// Compares on each run which panels should exist with those that do, and acts only on a
// difference. Repeated runs in the same state therefore spawn nothing twice and play no sound
// again.
void panels(Commands commands, OptRes<game::Frozen> frozen, OptRes<game::Hold> hold,
            OptRes<controls::Overlay> controls, OptRes<gfx::Overlay> gfx,
            HasRes<controls::Page> controls_built, HasRes<gfx::Page> gfx_built, Res<Clock> clock,
            OptRes<game::Settings> settings, Query<Entity, With<render::Camera3d>> cameras,
            Query<Entity, With<PauseUi>> pause_roots, Query<Entity, With<EndUi>> end_roots,
            Query<Entity, const Act&, Has<::vorl::ui::Chosen>> buttons,
            MessageWriter<::vorl::ui::UiSound> sounds) {
    // Both panels need a camera to be drawn to. Without one nothing is changed, and as the state
    // is compared afresh on each run, the work is made up for once a camera exists.
    auto camera = cameras.single();
    if (!camera) return;

    // A page that is not built cannot be shown: its request is dropped, the panel stays.
    if (controls && !controls_built) {
        engine::warn("session", "the controls page is not built yet; the pause panel stays");
        commands.remove_resource<controls::Overlay>();
    }
    if (gfx && !gfx_built) {
        engine::warn("session",
                     "the graphics and sound page is not built yet; the pause panel stays");
        commands.remove_resource<gfx::Overlay>();
    }
    // The built flags are tested again because the local overlay values still hold the requests
    // dropped above; without the test such a request would hide the pause panel for this run.
    const bool page_open = (controls && controls_built) || (gfx && gfx_built);
    // The panel shows only while the match is frozen with no result, no hold and no page open.
    // Opening a page or reaching a result thus closes it, and leaving the page with the match
    // still frozen brings it back.
    const bool pause_wanted = frozen && !clock->result && !hold && !page_open;
    const auto pause_root = pause_roots.single();
    if (!pause_wanted && pause_root) {
        commands.entity(*pause_root).despawn();
        sounds.write(::vorl::ui::UiSound{"mail_close"});
    } else if (pause_wanted && !pause_root) {
        // Without a settings resource the toggles show the defaults of game::Settings.
        spawn_pause_panel(commands, *camera, settings ? *settings : game::Settings{});
        sounds.write(::vorl::ui::UiSound{"mail"});
    }

    // Depends on the result alone, not on frozen or hold: the panel appears when clock holds a
    // result and goes when that is cleared.
    const auto end_root = end_roots.single();
    if (!clock->result && end_root)
        commands.entity(*end_root).despawn();
    else if (clock->result && !end_root)
        spawn_end_panel(commands, *camera, *clock->result);

    // The markers need work only after a change in the settings, since option_row has already set
    // them for a new panel.
    if (!settings || !settings.is_changed()) return;
    for (auto [entity, act, chosen] : buttons) {
        // The query also returns buttons such as RESUME or QUIT, whose acts have no option to
        // compare.
        if (act.kind != Act::Kind::Toggle) continue;
        // Each toggle stands for one value. If option 3 is on, its ON button (value true) should
        // be chosen and its OFF button (value false) should not.
        const bool want = settings->get(act.index) == act.value;
        // Only a marker that is wrong is inserted or removed, so a change to one option touches
        // just the two buttons of its row.
        if (want && !chosen) commands.entity(entity).insert(::vorl::ui::Chosen{});
        if (!want && chosen) commands.entity(entity).remove<::vorl::ui::Chosen>();
    }
}

}  // namespace vorl::session
