/*
 * Spawns the fixed surroundings of the menu page and keeps them current. frame and
 * deploy_container build the backdrop, tabs, player header and bottom bar, and tag the changing
 * parts with marker components. The systems at the end find those parts by marker and update them
 * in place: tab and button colours, the visible ghost word, the bounty and medal figures, and the
 * toasts. tab_look and quiet_look reach child nodes by position, so the order in which children
 * are spawned must match what they expect. Colours, texts and display modes are compared before
 * they are written, so unchanged components are left alone.
 */
#include "menu/chrome/chrome.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/angles.hpp"
#include "menu/helpers.hpp"
#include "menu/palette.hpp"
#include "menu/texts.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"

namespace vorl::menu::chrome {

using engine::ChildBuilder;
using engine::Entity;
using namespace engine::ui;

namespace {

// The deploy bar's right-hand group, from the bar's right end: the start button, the two LAN
// buttons and the gaps between them; the toast ends short of it.
constexpr float kBarRight = 40.0f;
constexpr float kStartWidth = 380.0f;
constexpr float kLanWidth = 200.0f;
constexpr float kGroupGap = 16.0f;
// 380 + 2 * (16 + 200) = 812. The "READY TO DEPLOY" column left of the LAN buttons is not counted,
// which is why a toast may cover it. The same width constants size the buttons in deploy_bar, so
// the sum follows when they change.
constexpr float kGroupWidth = kStartWidth + 2 * (kGroupGap + kLanWidth);

using namespace palette;
constexpr Color kSlate = kFaint;
constexpr Color kIdle = kDim;
constexpr Color kLight = kBright;
constexpr Color kBadge = kTile;
const Color kPanelDark = kPanelTint.with_alpha(0.94f);

// Takes a node out of its parent's flex flow, so the pieces of the frame can be placed by their
// edges without shifting one another.
Node absolute() {
    Node n;
    n.position_type = PositionType::Absolute;
    return n;
}

Node full_absolute() {
    Node n = absolute();
    n.width = percent(100);
    n.height = percent(100);
    return n;
}

ui::TextBundle text(std::string s, const ui::FontHandle& face, float size, Color colour,
                    float spacing = 0.0f) {
    return text_node(std::move(s), face, size, colour, spacing);
}

ui::TextBundle tabular(std::string s, float size, Color colour) {
    return tabular_node(std::move(s), size, colour);
}

}  // namespace

// Level n takes n * 100 XP to complete, up to level 99. With 350 XP, 100 go to level 1 and 200 to
// level 2, which leaves level 3 with 50 of 300 and a progress of about 0.17.
Level level_of(std::uint64_t xp) {
    Level out;
    std::uint64_t need = 100, rest = xp;
    std::uint32_t level = 1;
    while (level < 99 && rest >= need) {
        rest -= need;
        ++level;
        need += 100;
    }
    out.level = level;
    if (level == 99) {
        // The 98 steps up to level 99 cost 100 * (1 + 2 + ... + 98) = 485,100 XP. The loop reaches
        // 99 only once that much has been paid, so the subtraction cannot wrap below zero.
        out.within = xp - 485'100;
        // There is no next level, so needed is 0 and progress is set to full directly instead of
        // dividing by it.
        out.needed = 0;
        out.progress = 1.0f;
    } else {
        out.within = rest;
        out.needed = need;
        out.progress = std::min(1.0f, static_cast<float>(rest) / static_cast<float>(need));
    }
    return out;
}

// Eases the toast in over its first 0.15 seconds with a cubic that slows towards the end. At age 0
// the drop is 14 and the scale 0.92; at 0.075 the remainder is 0.125, giving 1.75 and 0.99; from
// 0.15 on the pose rests at 0 and 1. The clamp keeps later ages at that resting pose.
ToastPose toast_pose(float age) {
    const float t = std::clamp(age / 0.15f, 0.0f, 1.0f);
    const float e = (1.0f - t) * (1.0f - t) * (1.0f - t);
    return {14.0f * e, 0.92f + 0.08f * (1.0f - e)};
}

// ---- the frame -------------------------------------------------------------------------------

void frame(ChildBuilder& root, ImageId logo, const profile::Profile& profile, std::uint8_t tab) {
    // Vignette: darker towards the corners.
    RadialGradient vignette;
    vignette.size = RadialSize::ClosestCorner;
    // Clear up to half of the radius, then darkening to 60 percent black at the end.
    vignette.stops = {{Color::srgb(0, 0, 0, 0), percent(50), 0.5f},
                      {Color::srgb(0, 0, 0, 0.6f), percent(100), 0.5f}};
    root.spawn(full_absolute(), BackgroundGradient{{Gradient::of(vignette)}});

    // Dither veil, tiled.
    ImageNode veil;
    veil.image = ui::DITHER;
    veil.color = Color::srgb(1, 1, 1, 0.0025f);
    veil.mode = ImageMode::Tiled;
    root.spawn(full_absolute(), veil);

    // Bottom band.
    Node band = absolute();
    band.bottom = px(0);
    band.width = percent(100);
    band.height = px(128);
    LinearGradient down;
    // An angle of pi runs the gradient downwards, so the band starts clear at its upper edge and
    // is darkest at the screen's bottom.
    down.angle = game::kPi;
    down.stops = {{Color::srgb(0, 0, 0, 0), percent(0), 0.5f},
                  {Color::srgb(0, 0, 0, 0.55f), percent(100), 0.5f}};
    root.spawn(band, BackgroundGradient{{Gradient::of(down)}});

    // The ghost words, one per tab; only the current tab's is displayed.
    for (const WatermarkWord& w : kWatermarks) {
        ui::TextBundle t = text(w.word, ui::FONT_DISPLAY, 420, Color::srgb(1, 1, 1, 0.003f), -8.4f);
        t.font.line_height = LineHeight::relative(0.8f);
        t.node = absolute();
        // The negative offset pushes the word 60 px past the right edge.
        t.node.right = px(-60);
        t.node.bottom = px(90);
        // The words for the other tabs are spawned too, but hidden, because mark() switches tabs
        // by changing display alone. Both places have to use the same test.
        t.node.display = w.tab == tab ? Display::Flex : Display::None;
        ui::spawn(root, t, Watermark{w.tab});
    }

    // Hazard strip along the top edge.
    Node strip = absolute();
    strip.top = px(0);
    strip.width = percent(100);
    strip.height = px(8);
    ImageNode stripes;
    stripes.image = ui::STRIPES;
    stripes.mode = ImageMode::Tiled;
    root.spawn(strip, stripes);

    // Logo.
    Node logo_node = absolute();
    logo_node.left = px(36);
    logo_node.top = px(14);
    logo_node.width = px(180);
    logo_node.height = px(75);
    ImageNode logo_image;
    logo_image.image = logo;
    root.spawn(logo_node, logo_image);

    // Tab strip.
    Node tabs = absolute();
    tabs.left = px(244);
    tabs.top = px(27);
    tabs.flex_direction = FlexDirection::Row;
    tabs.column_gap = px(6);
    root.spawn(tabs).with_children([](ChildBuilder& b) { tab_strip(b); });

    // Player header.
    Node header = absolute();
    header.right = px(38);
    header.top = px(25);
    header.height = px(68);
    header.flex_direction = FlexDirection::Row;
    header.column_gap = px(24);
    header.align_items = AlignItems::Center;
    // Worked out once here and handed to header_bar, which needs it for the XP bar, the XP text
    // and the badge.
    const Level level = level_of(profile.xp);
    root.spawn(header).with_children([&](ChildBuilder& b) { header_bar(b, profile, level); });
}

// SpaceBetween pushes the bar's two children, the quit button and the start group, to opposite
// ends. toast() repeats the bottom offset of 28 and the height of 88 to lie exactly over this bar,
// so these values have to change together.
void deploy_container(ChildBuilder& root, const State& state, const profile::Profile& profile) {
    Node bar = absolute();
    bar.left = px(60);
    bar.right = px(kBarRight);
    bar.bottom = px(28);
    bar.height = px(88);
    bar.flex_direction = FlexDirection::Row;
    bar.align_items = AlignItems::Center;
    bar.justify_content = JustifyContent::SpaceBetween;
    root.spawn(bar).with_children([&](ChildBuilder& b) { deploy_bar(b, state, profile); });
}

// Spawns one button per tab, with the tab's index carried in its action. The children have a fixed
// order, key label, name, underline, because tab_look colours them by position 0, 1 and 2.
void tab_strip(ChildBuilder& strip) {
    static constexpr const char* kNames[7] = {
        "MATCH", "PLAYER", "SHOP", "INVENTORY", "CLAN", "CONTROLS", "GRAPHICS & SOUND"};
    for (std::uint8_t t = 0; t < 7; ++t) {
        Node node;
        node.flex_direction = FlexDirection::Column;
        node.height = px(64);
        node.padding = UiRect{px(22), px(22), px(8), px(8)};
        ImageNode plate;
        plate.image = ui::slice_image(ui::SliceShape::Notch, 8);
        // The plate starts fully transparent; tab_look raises its alpha for a chosen, hovered or
        // pressed tab.
        plate.color = Color::srgb(1, 1, 1, 0);
        plate.mode = ImageMode::Sliced;
        plate.slicer = {32, 32, 32, 32};
        // Limits the 32-unit corners to a quarter of their size, which is 8 px.
        plate.slicer.max_corner_scale = 0.25f;
        strip.spawn(Button{}, Interaction::None, node, plate, Act{Act::Tab{t}}, NavTab{})
            .with_children([&](ChildBuilder& b) {
                // The index counts from 0 and the keys from 1, so tab 0 is labelled F1.
                ui::spawn(b, text("F" + std::to_string(t + 1), ui::FONT_MONO, 11, kSlate));
                ui::spawn(b, text(kNames[t], ui::FONT_DISPLAY, 28, kIdle, 1.68f));
                Node line;
                line.height = px(3);
                line.width = percent(100);
                line.margin.top = px(2);
                // The underline takes up its 3 px even while transparent, so choosing a tab does
                // not move the layout.
                b.spawn(line, BackgroundColor{kTransparent});
            });
    }
}

// Lays out the money and XP rows, the player's name and the level badge from left to right. The
// bounty and medal texts carry a Figure marker, through which figures() refreshes them later; the
// name, XP and level are written here from the values passed in.
void header_bar(ChildBuilder& header, const profile::Profile& profile, const Level& level) {
    Node info;
    info.flex_direction = FlexDirection::Column;
    info.row_gap = px(8);
    header.spawn(info).with_children([&](ChildBuilder& b) {
        Node figures;
        figures.flex_direction = FlexDirection::Row;
        figures.column_gap = px(12);
        figures.align_items = AlignItems::Center;
        b.spawn(figures).with_children([&](ChildBuilder& row) {
            ui::spawn(row, text("BOUNTY", ui::FONT_MONO, 12, kIdle));
            // Kind 0 stands for bounty and kind 1 for medals; figures() tests for the same
            // numbers.
            ui::spawn(row, tabular(format_u32(profile.bounty), 22, kGold), Figure{0});
            Node spacer;
            spacer.width = px(20);
            row.spawn(spacer);
            ui::spawn(row, text("MEDALS", ui::FONT_MONO, 12, kIdle));
            ui::spawn(row, tabular(format_u32(profile.medals), 22, kLight), Figure{1});
        });
        Node xp;
        xp.flex_direction = FlexDirection::Row;
        xp.column_gap = px(14);
        xp.align_items = AlignItems::Center;
        b.spawn(xp).with_children([&](ChildBuilder& row) {
            Node holder;
            holder.width = px(240);
            row.spawn(holder).with_children([&](ChildBuilder& h) {
                Node cells;
                cells.width = percent(100);
                cells.height = px(5);
                cells.column_gap = px(2);
                // Rounds to the nearest of ten cells: 50 of 300 XP gives 1.67 and lights 2.
                // Progress below 5 percent lights none, and 290 of 300 already lights all 10.
                const auto lit = static_cast<std::uint64_t>(std::lround(level.progress * 10.0f));
                ui::spawn(h, ui::segs(10, lit, cells));
            });
            ui::spawn(
                row, text(std::to_string(level.within) + "/" + std::to_string(level.needed) + " XP",
                          ui::FONT_MONO, 13, kLabel));
        });
    });
    ui::spawn(header, text(profile.name, ui::FONT_DISPLAY, 38, kLight, 1.52f));

    Node badge;
    badge.flex_direction = FlexDirection::Column;
    badge.width = px(68);
    badge.height = px(68);
    badge.align_items = AlignItems::Center;
    badge.justify_content = JustifyContent::Center;
    header.spawn(badge).with_children([&](ChildBuilder& b) {
        Node square = absolute();
        // (68 - 46) / 2 = 11 centres the square in the badge. Turned by 45 degrees it spans 46 *
        // 1.414, about 65 px, and so still fits into the 68 px.
        square.left = px(11);
        square.top = px(11);
        square.width = px(46);
        square.height = px(46);
        square.border = UiRect::all(px(3));
        UiTransform turn;
        turn.rotation = game::kPi / 4.0f;
        // The rotation sits on the square alone. The two texts are its siblings, not its children,
        // so they stay upright.
        b.spawn(square, turn, BackgroundColor{kBadge}, BorderColor::all(kAccent));
        ui::spawn(b, text("LV", ui::FONT_MONO, 9, kAccent));
        ui::spawn(b, tabular(std::to_string(level.level), 24, kAccent));
    });
}

// Spawns exactly two children, the quit button and the group on the right, because the surrounding
// bar spreads its children to both ends.
void deploy_bar(ChildBuilder& bar, const State& state, const profile::Profile& profile) {
    (void)state;
    (void)profile;
    Node quit;
    quit.flex_direction = FlexDirection::Row;
    quit.column_gap = px(12);
    quit.align_items = AlignItems::Center;
    quit.padding = UiRect{px(4), px(4), px(10), px(10)};
    bar.spawn(Button{}, Interaction::None, quit, Act{Act::Quit{}}, Quiet{})
        .with_children([](ChildBuilder& b) {
            ui::spawn(b, key_cap("ESC"));
            // This label has to stay the last child, since quiet_look recolours the last child of
            // a Quiet button.
            ui::spawn(b, text("QUIT", ui::FONT_DISPLAY, 24, kIdle, 3.36f));
        });

    Node group;
    group.flex_direction = FlexDirection::Row;
    group.column_gap = px(kGroupGap);
    group.align_items = AlignItems::Center;
    bar.spawn(group).with_children([](ChildBuilder& g) {
        Node ready;
        ready.flex_direction = FlexDirection::Column;
        ready.row_gap = px(6);
        ready.align_items = AlignItems::End;
        // This margin comes on top of the group's 16 px gap, so the column ends 36 px before the
        // first LAN button.
        ready.margin.right = px(20);
        g.spawn(ready).with_children([](ChildBuilder& c) {
            ui::spawn(c, text("READY TO DEPLOY", ui::FONT_MONO, 11, kIdle, 1.54f));
            // Starts empty and carries the briefing tag, by which the text can be found and filled
            // later.
            ui::spawn(c, text("", ui::FONT_MONO, 15, kLabel), Value{Knob{Knob::Briefing}});
        });
        // The loop value is both the action's argument and the choice of label: 0 joins a LAN
        // game, 1 hosts one.
        for (std::uint8_t host = 0; host < 2; ++host)
            ui::spawn(g, ui::card_node(kLanWidth, 72, 0, 12), Interaction::None,
                      Act{Act::Lan{host}})
                .with_children([host](ChildBuilder& b) {
                    ui::spawn(b, text(host ? "HOST LAN" : "JOIN LAN", ui::FONT_DISPLAY, 26, kLabel,
                                      3.12f));
                });

        Node start;
        start.width = px(kStartWidth);
        start.height = px(88);
        start.align_items = AlignItems::Center;
        start.justify_content = JustifyContent::Center;
        // The plate repeats the node's own size of 380 by 88, so the two have to be changed
        // together.
        g.spawn(Button{}, Interaction::None, start, Act{Act::Start{}},
                ui::Metal{kStartWidth, 88, 14})
            .with_children([](ChildBuilder& b) {
                // The start node centres its content. This inner node fills it completely so that
                // the words and the arrows can sit at opposite ends.
                Node inner;
                inner.width = percent(100);
                inner.height = percent(100);
                inner.padding = UiRect{px(32), px(32), px(0), px(0)};
                inner.align_items = AlignItems::Center;
                inner.justify_content = JustifyContent::SpaceBetween;
                b.spawn(inner).with_children([](ChildBuilder& r) {
                    Node words;
                    words.flex_direction = FlexDirection::Column;
                    r.spawn(words).with_children([](ChildBuilder& c) {
                        ui::spawn(c, text("START", ui::FONT_DISPLAY, 48, kDarkOnAccent, 4.8f));
                        ui::spawn(c, text("ENTER", ui::FONT_MONO, 11, kDarkOnAccent));
                    });
                    Node marks;
                    marks.column_gap = px(2);
                    r.spawn(marks).with_children([](ChildBuilder& m) {
                        // The three arrows grow more opaque from left to right.
                        for (const float a : {0.35f, 0.65f, 1.0f})
                            ui::spawn(m,
                                      text(">", ui::FONT_DISPLAY, 44, kDarkOnAccent.with_alpha(a)));
                    });
                });
            });
    });
}

// ---- systems ---------------------------------------------------------------------------------

void toast(engine::Commands commands, engine::Res<engine::Time<>> time,
           engine::MessageReader<Toast> toasts, engine::Query<Entity, engine::With<Root>> roots,
           engine::Query<Entity, ToastView&, UiTransform&> views) {
    const Toast* last = nullptr;
    // Reads through the whole queue and keeps the newest message, so several toasts sent between
    // two runs show as one.
    for (const Toast& t : toasts.read()) last = &t;

    const float dt = time->delta_secs();
    std::vector<Entity> old;
    for (auto [e, view, transform] : views) {
        view->age += dt;
        // An expired toast is removed here and skips the list of old ones, so the clean-up below
        // does not despawn it a second time.
        if (view.get().age >= view.get().life) {
            commands.entity(e).despawn();
            continue;
        }
        old.push_back(e);
        const ToastPose pose = toast_pose(view.get().age);
        UiTransform want;
        want.translation_y = px(pose.drop);
        want.scale = {pose.scale, pose.scale};
        // Once the toast has settled after 0.15 seconds the pose no longer changes, and the
        // transform is not written again.
        if (!(transform.get() == want)) *transform = want;
    }

    if (!last) return;
    std::vector<Entity> found;
    for (Entity e : roots) found.push_back(e);
    // A new toast needs exactly one menu root to hang from. With none or several the message is
    // dropped, and the toasts already showing stay, because they are removed only after this
    // check.
    if (found.size() != 1) return;
    for (const Entity e : old) commands.entity(e).despawn();

    // In the deploy bar, over its briefing text and ending a gap short of the LAN buttons, so
    // that it covers none of the page's controls.
    Node at = absolute();
    at.left = px(220);
    // 40 + 812 + 16 = 868 px from the right edge, one gap to the left of the LAN buttons.
    at.right = px(kBarRight + kGroupWidth + kGroupGap);
    at.bottom = px(28);
    at.height = px(88);
    at.flex_direction = FlexDirection::Row;
    at.justify_content = JustifyContent::FlexEnd;
    at.align_items = AlignItems::Center;
    Node box;
    box.padding = UiRect{px(32), px(32), px(12), px(12)};
    box.border = UiRect::all(px(2));
    const std::string message = last->text;
    const Entity shown =
        commands.spawn(ToastView{0.0f, last->seconds}, UiTransform{}, at)
            .with_children([&](ChildBuilder& b) {
                b.spawn(box, BorderColor::all(kAccent), BackgroundColor{kPanelDark})
                    .with_children([&](ChildBuilder& inner) {
                        ui::spawn(inner, text(message, ui::FONT_DISPLAY, 28, kLight, 2.8f));
                    });
            })
            .id();
    const Entity root = found.front();
    // The toast is spawned on its own and becomes a child of the root here, so its absolute
    // offsets are measured from the root.
    commands.entity(root).add_child(shown);
}

// Colours each tab from two facts, whether it is chosen and whether it is hovered or pressed.
// Chosen takes precedence for the plate tint and for the accent on the key label and underline,
// while either one turns the name white.
void tab_look(engine::Query<const Interaction&, engine::Has<ui::Chosen>, const engine::Children&,
                            ImageNode&, engine::With<NavTab>>
                  tabs,
              engine::Query<TextColor&> texts, engine::Query<BackgroundColor&> backgrounds) {
    for (auto [interaction, chosen, children, image] : tabs) {
        const bool busy = interaction != Interaction::None;
        const float tint = chosen ? 0.05f : busy ? 0.025f : 0.0f;
        const Color want = Color::srgb(1, 1, 1, tint);
        if (image.get().color != want) image->color = want;

        const auto& list = children.list;
        auto paint = [&](std::size_t i, Color c) {
            // A tab with fewer children than expected is passed over instead of being read past
            // its end.
            if (i >= list.size()) return;
            // The text component holds its colour as an rgba vector, so the comparison and the
            // assignment both use the converted value.
            if (auto t = texts.get(list[i]); t && t.get().color != c.rgba()) t->color = c.rgba();
        };
        paint(0, chosen ? kAccent : kSlate);
        paint(1, !chosen && !busy ? kIdle : kWhite);
        if (list.size() > 2)
            if (auto bg = backgrounds.get(list[2])) {
                const Color line = chosen ? kAccent : kTransparent;
                if (bg.get().color != line) bg->color = line;
            }
    }
}

// Brightens the last child's text while a Quiet button is hovered or pressed, and dims it again
// when the interaction ends. A button without children is skipped, since back() on an empty list
// is undefined.
void quiet_look(
    engine::Query<const Interaction&, const engine::Children&, engine::With<Quiet>> buttons,
    engine::Query<TextColor&> texts) {
    for (auto [interaction, children] : buttons) {
        if (children.list.empty()) continue;
        const glm::vec4 want = (interaction == Interaction::None ? kIdle : kLight).rgba();
        if (auto t = texts.get(children.list.back()); t && t.get().color != want) t->color = want;
    }
}

// Shows the ghost word whose tab matches the current state and hides the others. It runs only
// after a change to State; frame() has already set the same visibility for freshly spawned words.
void mark(engine::Res<State> state, engine::Query<const Watermark&, Node&> marks) {
    if (!state.is_changed()) return;
    for (auto [watermark, node] : marks) {
        const Display want = watermark.tab == state->tab ? Display::Flex : Display::None;
        if (node.get().display != want) node->display = want;
    }
}

// Rewrites the header's bounty and medal texts after the profile has changed. Kind 0 takes the
// bounty and any other kind the medals, so a third figure would need a branch of its own.
void figures(engine::Res<profile::Profile> profile, engine::Query<const Figure&, Text&> texts) {
    if (!profile.is_changed()) return;
    for (auto [figure, text] : texts) {
        const std::string want = format_u32(figure.kind == 0 ? profile->bounty : profile->medals);
        // A profile change that leaves this number alone, such as one to the XP, does not touch
        // the text.
        if (text.get().text != want) text->text = want;
    }
}

}  // namespace vorl::menu::chrome
