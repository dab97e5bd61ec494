/*
 * Builds the match setup page as a tree of UI entities from a PageContext, then keeps its bars and
 * pictures in step with the State. The builders run once per spawn: page makes the map grid and
 * the rules column, whose rows end in step buttons and segment bars. Buttons only carry an Act
 * that describes the wanted change, and live texts carry a Value naming their knob; nothing here
 * modifies the State. The three systems at the end find their entities through the SegOf, HeroArt
 * and MapArt tags given at spawn, so a tag dropped from a builder silently stops its updates.
 */
#include "menu/matchpage.hpp"

#include <algorithm>
#include <cmath>

#include "game/angles.hpp"
#include "menu/helpers.hpp"
#include "menu/palette.hpp"
#include "menu/texts.hpp"
#include "ui/assets.hpp"

namespace vorl::menu {

using engine::ChildBuilder;
using namespace engine::ui;

namespace {

using namespace palette;
const Color kPanel = kPanelTint.with_alpha(0.62f);
// Tints for a tile's picture, from dimmed to full brightness. New tiles start with the idle one,
// and art_look picks among the three afterwards.
constexpr Color kArtIdle = Color::srgb(0.65f, 0.65f, 0.65f);
constexpr Color kArtBusy = Color::srgb(0.8f, 0.8f, 0.8f);
constexpr Color kArtChosen = Color::linear(1, 1, 1, 1);
using game::kPi;

// A preview is 960 x 540; the tile's and the card's pictures show its centre band.
constexpr ImageRect kTileBand{0.0f, 58.936172f, 960.0f, 481.06384f - 58.936172f};
// The height is 960 x 330 / 1016 = 311.8, the shape of the 1016 x 330 card, so the picture fills
// it without stretching. The tile's band follows its 141 x 62 picture in the same way; a new card
// or tile size needs a new band.
constexpr ImageRect kHeroBand{0.0f, 114.09448f, 960.0f, 425.90552f - 114.09448f};

// A live text: the current value of the knob, rewritten by the refresh.
ui::TextBundle live(const PageContext& c, Knob knob, const ui::FontHandle& face, float size,
                    Color colour, float spacing = 0.0f) {
    // Only the first text is set here. The caller must also spawn the bundle with a Value of the
    // same knob, since that tag is what ties the text to its knob later.
    return text_node(rule_labels(c.state.setup, c.catalog, c.profile, knob), face, size, colour,
                     spacing);
}

ui::TextBundle live_tabular(const PageContext& c, Knob knob, float size, Color colour) {
    return tabular_node(rule_labels(c.state.setup, c.catalog, c.profile, knob), size, colour);
}

Node absolute() {
    Node n;
    n.position_type = PositionType::Absolute;
    n.left = px(0);
    n.top = px(0);
    return n;
}

Node full() {
    Node n = absolute();
    n.width = percent(100);
    n.height = percent(100);
    return n;
}

Node row(float width, float row_gap, float column_gap) {
    Node n;
    n.width = px(width);
    n.flex_direction = FlexDirection::Row;
    n.flex_wrap = FlexWrap::Wrap;
    n.row_gap = px(row_gap);
    n.column_gap = px(column_gap);
    return n;
}

ImageNode tiled(ImageId image) {
    ImageNode im;
    im.image = image;
    im.mode = ImageMode::Tiled;
    return im;
}

// A step button of a stepper row or a rule bar.
void step_button(ChildBuilder& parent, float width, float height, Knob knob, std::int32_t delta,
                 float size, float spacing) {
    ui::spawn(parent, ui::card_node(width, height, 2, 8), Interaction::None,
              Act{Act::Step{knob, delta}})
        .with_children([&](ChildBuilder& b) {
            ui::spawn(b, text_node(delta < 0 ? "<" : ">", ui::FONT_BOLD, size, kLabel, spacing));
        });
}

// A lit count of a limit: the chosen step's share of six cells; 0 while the limit is off.
std::uint64_t limit_cells(const std::vector<std::uint32_t>& steps, std::optional<std::uint32_t> v,
                          std::uint32_t unit) {
    // The limit is divided by the unit to compare it with the steps. A value that is not among
    // them counts as the first step.
    if (!v || steps.empty()) return 0;
    const std::uint32_t m = *v / unit;
    const auto at = std::find(steps.begin(), steps.end(), m);
    const std::size_t k = at == steps.end() ? 0 : static_cast<std::size_t>(at - steps.begin());
    const std::size_t n = steps.size();
    // Rounds up, so the first step lights at least one cell and the last one lights all six. With
    // steps 5, 10, 15, 20 and a limit of 600 at unit 60, k is 1 and (6 x 2 + 3) / 4 gives 3 cells.
    return (6 * (k + 1) + n - 1) / n;
}

}  // namespace

std::optional<engine::Handle<engine::image::Image>> matchpage_find_named(
    const State& state, const std::vector<std::string>& maps,
    const std::vector<std::optional<engine::Handle<engine::image::Image>>>& previews) {
    const MatchSetup& s = state.setup;
    // Mode 8 gets no picture even when a map is still set in the setup.
    if (maps.empty() || !s.map || s.mode == 8) return std::nullopt;
    const auto at = std::find(maps.begin(), maps.end(), *s.map);
    if (at == maps.end()) return std::nullopt;
    const auto i = static_cast<std::size_t>(at - maps.begin());
    // The previews run parallel to the map names but may be fewer, and an entry may itself be
    // empty; both cases yield no picture.
    if (i >= previews.size()) return std::nullopt;
    return previews[i];
}

void stepper_row(ChildBuilder& parent, std::string label, Knob knob, const PageContext& context) {
    Node line;
    line.flex_direction = FlexDirection::Row;
    line.column_gap = px(6);
    line.align_items = AlignItems::Center;
    parent.spawn(line).with_children([&](ChildBuilder& b) {
        const ui::TextBundle name = label_text(std::move(label), 130);
        // The names of the two limits are live texts too: they start as the given label and carry
        // a Value of their own. The other names stay fixed.
        if (knob.tag == Knob::TimeLimit)
            ui::spawn(b, name, Value{Knob{Knob::TimeLabel}});
        else if (knob.tag == Knob::KillLimit)
            ui::spawn(b, name, Value{Knob{Knob::KillLabel}});
        else
            ui::spawn(b, name);
        step_button(b, 30, 30, knob, -1, 15, 0.9f);
        ui::TextBundle value = live_tabular(context, knob, 16, kBright);
        // The fixed width keeps the right-hand step button in place while the value's text changes
        // length.
        value.node.width = px(300);
        value.node.height = px(24);
        ui::spawn(b, value, TextLayout{Justify::Center, LineBreak::NoWrap}, Value{knob});
        step_button(b, 30, 30, knob, +1, 15, 0.9f);
    });
}

namespace matchpage {

// The count must fit the number of cells that rules_column gives each bar: six for the limits, one
// per bot, and one per tenth of skill, so a skill of 0.7 lights 7 of 10.
std::uint64_t lit_cells(const MatchSetup& setup, const Knob& knob) {
    switch (knob.tag) {
        case Knob::TimeLimit:
            return limit_cells(time_steps(setup.mode), setup.time_limit, 60);
        case Knob::KillLimit:
            return limit_cells(kill_steps(setup.mode), setup.kill_limit, 1);
        case Knob::Bots:
            return setup.bots;
        default: {
            // Rounded because most tenths are inexact as floats and truncation could lose a cell.
            // The test below turns negative values and NaN into 0 before the unsigned conversion.
            const float r = std::round(setup.bot_skill * 10.0f);
            return r > 0.0f ? static_cast<std::uint64_t>(r) : 0;
        }
    }
}

ui::PanelBundle panel_node(float width, float height) {
    // The qualified call matters: this function has the same name as the toolkit's and adds a
    // fixed height, padding, row gap and tint to its result.
    ui::PanelBundle b = ui::panel_node(width, AlignItems::Stretch);
    b.node.height = px(height);
    b.node.padding = UiRect::all(px(28));
    b.node.row_gap = px(16);
    b.image.color = kPanel;
    return b;
}

ShadeBundle shade_layer(float a0, float a1, float a2, float angle) {
    ShadeBundle b;
    b.node = full();
    LinearGradient g;
    g.angle = angle;
    // All three stops share one colour and differ only in opacity, so the layer darkens what lies
    // under it by a varying amount. The angle is in radians.
    g.stops = {{kBox.with_alpha(a0), percent(0), 0.5f},
               {kBox.with_alpha(a1), percent(50), 0.5f},
               {kBox.with_alpha(a2), percent(100), 0.5f}};
    b.gradient.gradients = {Gradient::of(std::move(g))};
    return b;
}

void page(ChildBuilder& root, const PageContext& context) {
    // The map panel and quest_panel are both 800 wide and carry opposite ModeShow values, so they
    // can take turns in the same place. The rules column has no such tag.
    ui::spawn(root, panel_node(800, 804), ModeShow{false}).with_children([&](ChildBuilder& b) {
        map_card(b, context);
    });
    Node column;
    column.flex_direction = FlexDirection::Column;
    // The gap is part of the column's height: 330 + 16 + 458 = 804, which matches the map panel
    // beside it.
    column.row_gap = px(16);
    root.spawn(column).with_children([&](ChildBuilder& b) { rules_column(b, context); });
}

void quest_panel(ChildBuilder& root, const PageContext& context) {
    ui::spawn(root, ui::panel_node(800, AlignItems::Start), ModeShow{true})
        .with_children([&](ChildBuilder& b) {
            ui::spawn(b, ui::section_header(1, "QUEST"));
            stepper_row(b, "Scenario", Knob{Knob::Scenario}, context);
            stepper_row(b, "Sacrifice 1", Knob{Knob::Sacrifice0}, context);
            stepper_row(b, "Sacrifice 2", Knob{Knob::Sacrifice1}, context);
            ui::TextBundle summary =
                live(context, Knob{Knob::QuestCheck}, ui::FONT_DEFAULT, 16, kAccent);
            summary.node.width = px(600);
            // The minimum height reserves room, so a short summary does not shrink the panel.
            summary.node.min_height = px(60);
            ui::spawn(b, summary, Value{Knob{Knob::QuestCheck}});
        });
}

void map_card(ChildBuilder& panel, const PageContext& context) {
    const std::vector<std::string>& maps = context.catalog.maps;
    ui::spawn(panel, ui::section_header(1, "MAP")).with_children([&](ChildBuilder& h) {
        ui::spawn(h, text_node(std::to_string(maps.size()) + " ARENAS", ui::FONT_MONO, 13, kDim));
        ui::spawn(h, ui::card_node(98, 34, 2, 8), Interaction::None, Act{Act::RandomMap{}})
            .with_children([](ChildBuilder& b) {
                ui::spawn(b, text_node("RANDOM", ui::FONT_BOLD, 13, kLabel, 0.78f), ui::OnFill{});
            });
    });

    // Five tiles fill a line exactly: 5 x 141 + 4 x 10 = 745. A wider tile or gap would wrap the
    // fifth one.
    panel.spawn(row(745, 10, 10)).with_children([&](ChildBuilder& grid) {
        for (std::size_t i = 0; i < maps.size(); ++i) {
            // A map beyond the end of the previews, or with an empty entry, gets the dither
            // pattern instead. That node has no MapArt tag, so art_look leaves its colour alone.
            const bool has_art = i < context.previews.size() && context.previews[i].has_value();
            ui::CardBundle tile = ui::card_node(141, 104, 0, 12);
            tile.node.flex_direction = FlexDirection::Column;
            tile.node.justify_content = JustifyContent::Start;
            tile.node.align_items = AlignItems::Stretch;
            // The button carries the map's position in the catalogue list, so the tiles must keep
            // that list's order and numbering from zero; only the printed number starts at one.
            ui::spawn(grid, tile, Interaction::None, Act{Act::Map{i}})
                .with_children([&](ChildBuilder& b) {
                    Node picture;
                    picture.width = percent(100);
                    picture.height = px(62);
                    if (has_art) {
                        ImageNode art;
                        art.image = context.previews[i]->id().value;
                        art.color = kArtIdle;
                        art.rect = kTileBand;
                        b.spawn(picture, art, matchpage::MapArt{});
                    } else {
                        b.spawn(picture, tiled(ui::DITHER));
                    }
                    ui::TextBundle number =
                        text_node(ui::two_digits(static_cast<std::uint32_t>(i + 1)), ui::FONT_MONO,
                                  11, has_art ? kLabel : kFaint);
                    number.node.position_type = PositionType::Absolute;
                    number.node.top = px(8);
                    number.node.right = px(12);
                    ui::spawn(b, number, TextShadow{{0.0f, 1.5f}, {0.0f, 0.0f, 0.0f, 0.65f}});
                    ui::TextBundle name =
                        text_node(map_display_name(maps[i]), ui::FONT_BOLD, 15, kLabel);
                    name.node.position_type = PositionType::Absolute;
                    name.node.left = px(12);
                    name.node.bottom = px(12);
                    ui::spawn(b, name, ui::OnFill{});
                });
        }
    });
}

void rules_column(ChildBuilder& column, const PageContext& context) {
    std::optional<ImageId> art;
    if (auto found = matchpage_find_named(context.state, context.catalog.maps, context.previews))
        art = found->id().value;

    // The selected-map card: its texts stacked at the lower left.
    ui::PanelBundle card = panel_node(1016, 330);
    // In this column End pushes the texts to the bottom, and the left and bottom padding sets
    // their distance from the corner. The full-size layers below are absolutely positioned, so
    // they take no part in this stacking.
    card.node.justify_content = JustifyContent::End;
    card.node.padding = UiRect{px(44), px(0), px(0), px(34)};
    card.node.row_gap = px(0);
    ui::spawn(column, card).with_children([&](ChildBuilder& b) {
        LinearGradient back;
        back.stops = {{Color::srgb(0.137f, 0.145f, 0.169f), percent(0), 0.5f},
                      {Color::srgb(0.075f, 0.078f, 0.09f), percent(62), 0.5f},
                      {kBox, percent(100), 0.5f}};
        // Spawn order is paint order here: the gradient lies at the bottom, then the map picture
        // with its shades, the dither, the tag and finally the texts.
        b.spawn(full(), BackgroundGradient{{Gradient::of(std::move(back))}});

        ImageNode hero;
        if (art) hero.image = *art;
        hero.rect = kHeroBand;
        // Spawned even without a picture, only hidden, because the hero system can merely update
        // an existing node. It can then show the picture once a map with a preview is chosen.
        b.spawn(full(), hero, art ? engine::Visibility::Inherited : engine::Visibility::Hidden,
                matchpage::HeroArt{})
            .with_children([](ChildBuilder& layers) {
                // Both shades are children of the picture and thus vanish with it. They run at
                // right angles to each other, one fading from 0.9 to 0.05, the other rising from 0
                // to 1.
                ui::spawn(layers, shade_layer(0.9f, 0.55f, 0.05f, kPi / 2));
                ui::spawn(layers, shade_layer(0.0f, 0.1f, 1.0f, kPi));
            });
        b.spawn(full(), tiled(ui::DITHER));

        Node tag = absolute();
        tag.width = px(180);
        tag.height = px(30);
        tag.flex_direction = FlexDirection::Row;
        tag.justify_content = JustifyContent::Center;
        // The stripes span the whole tag, while the opaque box in the middle is only as wide as
        // its text and padding, so they show on either side of it.
        b.spawn(tag, tiled(ui::STRIPES)).with_children([](ChildBuilder& t) {
            Node box;
            box.height = percent(100);
            box.padding = UiRect{px(14), px(14), px(0), px(0)};
            box.align_items = AlignItems::Center;
            t.spawn(box, BackgroundColor{kBox}).with_children([](ChildBuilder& x) {
                ui::spawn(x, text_node("SELECTED", ui::FONT_BOLD, 12, kAccent, 2.4f));
            });
        });

        ui::spawn(b, live(context, Knob{Knob::MapIndex}, ui::FONT_MONO, 13, kAccent, 1.82f),
                  Value{Knob{Knob::MapIndex}});
        ui::spawn(b, live(context, Knob{Knob::MapName}, ui::FONT_DISPLAY, 132, kBright, -1.32f),
                  Value{Knob{Knob::MapName}});
        ui::spawn(b, live(context, Knob{Knob::RulesSummary}, ui::FONT_DEFAULT, 18, kLabel, 1.44f),
                  Value{Knob{Knob::RulesSummary}});
    });

    // The RULES panel.
    ui::spawn(column, panel_node(1016, 458)).with_children([&](ChildBuilder& b) {
        ui::spawn(b, ui::section_header(2, "RULES"));
        // The width is the panel's 1016 less 28 of padding on each side. Six mode buttons fill a
        // line: 6 x 155 + 5 x 6 = 960.
        b.spawn(row(960, 6, 6)).with_children([](ChildBuilder& modes) {
            // The position in kModeTitles is itself the mode number sent by the button, so
            // reordering the titles would change what each button selects.
            for (std::uint8_t m = 0; m < kModeTitles.size(); ++m)
                ui::spawn(modes, ui::card_node(155, 40, 2, 8), Interaction::None, Act{Act::Mode{m}})
                    .with_children([m](ChildBuilder& x) {
                        ui::spawn(x, text_node(kModeTitles[m], ui::FONT_BOLD, 14, kLabel, 0.84f),
                                  ui::OnFill{});
                    });
        });
        ui::TextBundle help = live(context, Knob{Knob::ModeHelp}, ui::FONT_DEFAULT, 16, kLabel);
        // Keeps a short help text from pulling the rule rows upwards when the mode changes.
        help.node.min_height = px(44);
        ui::spawn(b, help, Value{Knob{Knob::ModeHelp}});
        // Two rows of 470 and the gap of 20 fill a line, giving a grid of two by two. The cell
        // counts passed below have to agree with lit_cells, which scales both limits to six.
        b.spawn(row(960, 12, 20)).with_children([&](ChildBuilder& rows) {
            rule_row(rows, "TIME LIMIT", Knob{Knob::TimeLimit}, Knob{Knob::TimeLabel}, 6, context);
            rule_row(rows, "KILL LIMIT", Knob{Knob::KillLimit}, Knob{Knob::KillLabel}, 6, context);
            rule_row(rows, "BOTS", Knob{Knob::Bots}, std::nullopt, 15, context);
            rule_row(rows, "BOT SKILL", Knob{Knob::BotSkill}, std::nullopt, 10, context);
        });
    });
}

void rule_row(ChildBuilder& parent, std::string label, Knob knob, std::optional<Knob> label_knob,
              std::uint32_t cells, const PageContext& context) {
    Node line;
    line.width = px(470);
    // Less the padding of 10 above and below, this leaves 41, the exact height of the step
    // buttons.
    line.height = px(61);
    line.padding = UiRect::all(px(10));
    line.column_gap = px(16);
    line.flex_direction = FlexDirection::Row;
    line.align_items = AlignItems::Center;
    parent.spawn(line, BackgroundColor{Color::srgb(0, 0, 0, 0.35f)})
        .with_children([&](ChildBuilder& b) {
            rule_bar(b, std::move(label), knob, label_knob, cells, context);
        });
}

void rule_bar(ChildBuilder& row, std::string label, Knob knob, std::optional<Knob> label_knob,
              std::uint32_t cells, const PageContext& context) {
    step_button(row, 44, 41, knob, -1, 20, 1.2f);
    Node centre;
    // The centre takes whatever the buttons leave: 470 - 20 of padding - 88 for two buttons - 32
    // for two gaps = 330.
    centre.flex_grow = 1;
    centre.flex_direction = FlexDirection::Column;
    centre.row_gap = px(8);
    row.spawn(centre).with_children([&](ChildBuilder& c) {
        Node texts;
        texts.flex_direction = FlexDirection::Row;
        texts.align_items = AlignItems::Center;
        texts.justify_content = JustifyContent::SpaceBetween;
        c.spawn(texts).with_children([&](ChildBuilder& t) {
            ui::TextBundle name = text_node(std::move(label), ui::FONT_MONO, 13, kDim, 1.82f);
            // With a label knob the given label is replaced at once by the knob's current text;
            // without one it stays as passed.
            if (label_knob) {
                name.text.text =
                    rule_labels(context.state.setup, context.catalog, context.profile, *label_knob);
                ui::spawn(t, name, Value{*label_knob});
            } else {
                ui::spawn(t, name);
            }
            Node group;
            group.flex_direction = FlexDirection::Row;
            group.column_gap = px(10);
            group.align_items = AlignItems::Center;
            t.spawn(group).with_children([&](ChildBuilder& g) {
                ui::spawn(g, live_tabular(context, knob, 22, kBright), Value{knob});
                // Skill is the one rule with a second text, its name in words next to the figure.
                if (knob.tag == Knob::BotSkill)
                    ui::spawn(
                        g, live(context, Knob{Knob::SkillName}, ui::FONT_BOLD, 13, kAccent, 1.3f),
                        Value{Knob{Knob::SkillName}});
            });
        });
        Node bar;
        bar.width = percent(100);
        bar.height = px(4);
        bar.column_gap = px(4);
        bar.flex_direction = FlexDirection::Row;
        // The number of cells is fixed at spawn. SegOf holds the knob from which the bars system
        // works out the lit count again, so it must be the one used here.
        ui::spawn(c, ui::segs(cells, lit_cells(context.state.setup, knob), bar), SegOf{knob});
    });
    step_button(row, 44, 41, knob, +1, 20, 1.2f);
}

// ---- systems ---------------------------------------------------------------------------------

void bars(engine::Res<State> state, engine::Query<const SegOf&, ui::Segs&> bars) {
    // The lit counts depend on nothing but the setup, so an unchanged State needs no work.
    if (!state.is_changed()) return;
    for (auto [of, segs] : bars) {
        const std::uint64_t want = lit_cells(state->setup, of.knob);
        // Compared first and written only on a difference, so bars whose count stays the same are
        // not touched.
        if (segs.get().lit != want) segs->lit = want;
    }
}

void hero(engine::Res<State> state, engine::Res<Catalog> catalog, engine::OptRes<Previews> previews,
          engine::Query<ImageNode&, engine::Visibility&, engine::With<HeroArt>> art) {
    if (!state.is_changed()) return;
    std::size_t count = 0;
    for ([[maybe_unused]] auto item : art) ++count;
    // Acts only when exactly one picture node exists; with the page not spawned there is none and
    // the system does nothing.
    if (count != 1) return;
    // Takes the place of an absent Previews resource: with its empty list the look-up finds no
    // picture and the node is hidden.
    const Previews none;
    const auto picture =
        matchpage_find_named(*state, catalog->maps, (previews ? *previews : none).images);
    for (auto [image, visibility] : art) {
        const engine::Visibility want =
            picture ? engine::Visibility::Inherited : engine::Visibility::Hidden;
        // Without a picture the old image is left in the node, since hiding it is enough.
        if (picture && image.get().image != picture->id().value) image->image = picture->id().value;
        if (visibility.get() != want) *visibility = want;
    }
}

void art_look(
    engine::Query<const Act&, const Interaction&, engine::Has<ui::Chosen>, const engine::Children&>
        buttons,
    engine::Query<ImageNode&, engine::With<MapArt>> pictures) {
    // Runs without a check of the State, because pointing at a tile changes its look while the
    // setup stays the same.
    for (auto [action, interaction, chosen, children] : buttons) {
        if (!std::holds_alternative<Act::Map>(action.what)) continue;
        // Being chosen wins over the pointer, so the selected tile keeps full brightness when
        // hovered or pressed.
        const Color want = chosen                             ? kArtChosen
                           : interaction != Interaction::None ? kArtBusy
                                                              : kArtIdle;
        // The tile's number and name are children too, but they fail the MapArt look-up and are
        // skipped.
        for (const engine::Entity child : children.list)
            if (auto picture = pictures.get(child); picture && picture.get().color != want)
                picture->color = want;
    }
}

}  // namespace matchpage

}  // namespace vorl::menu
