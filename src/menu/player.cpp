/*
 * Builds the PLAYER page as a tree of nodes and keeps that tree in step with the state afterwards.
 * character_page spawns the three columns and calls trail_page twice for the right one; buttons
 * carry an Act, and small marker components tie other nodes to the two systems at the end. Of
 * these, look repaints tiles, bars, swatches and captions, while fx_panel turns slider drags into
 * profile amounts, lights the cells and saves. Building and updating share position_percent and
 * amount_cells, so a new page already agrees with later updates.
 */
#include "menu/player.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/mesh.hpp"
#include "engine/transform.hpp"
#include "game/angles.hpp"
#include "menu/helpers.hpp"
#include "menu/palette.hpp"
#include "menu/texts.hpp"
#include "ui/assets.hpp"

namespace vorl::menu {

using engine::ChildBuilder;
using namespace engine::ui;
using namespace palette;

namespace {

using game::kPi;
const Color kPanel = kPanelTint.with_alpha(0.94f);

// A flat button with one label that follows its face.
void card(ChildBuilder& parent, float w, float h, std::uint8_t shape, std::uint8_t size, Act action,
          ui::TextBundle label) {
    // The action sits on the button entity itself, while OnFill sits on the label child. Width and
    // height come first here, then shape and size as card_node takes them.
    ui::spawn(parent, ui::card_node(w, h, shape, size), Interaction::None, std::move(action))
        .with_children([&](ChildBuilder& b) { ui::spawn(b, label, ui::OnFill{}); });
}

ui::TextBundle bold(std::string s, float size, float spacing = 0.0f) {
    return text_node(std::move(s), ui::FONT_BOLD, size, kLabel, spacing);
}

ui::TextBundle live(const PageContext& c, Knob knob, const ui::FontHandle& face, float size,
                    Color colour) {
    // The text is worked out while the page is built, so it is right from the start. Callers add a
    // Value with the same knob to the entity; the two must name the same knob, or the first text
    // and the marker would speak of different settings.
    return text_node(rule_labels(c.state.setup, c.catalog, c.profile, knob), face, size, colour);
}

// The CHARACTER and EFFECTS panels: 804 px high columns on the toolkit's panel image.
ui::PanelBundle side_panel(float width, float gap) {
    ui::PanelBundle p = ui::panel_node(width, AlignItems::Stretch);
    // The preview frame is 804 px high too, so change both together to keep the three columns
    // level.
    p.node.height = px(804);
    p.node.padding = UiRect{px(28), px(28), px(24), px(24)};
    p.node.row_gap = px(gap);
    p.image.color = kPanel;
    return p;
}

// A box of the part rows: padding 4, a 1 px border, the box colour, a row with gaps of 4.
Node box(float width) {
    Node n;
    n.width = px(width);
    n.height = px(58);
    n.padding = UiRect::all(px(4));
    n.border = UiRect::all(px(1));
    n.flex_direction = FlexDirection::Row;
    n.column_gap = px(4);
    return n;
}

// Leaves the width unset, unlike column, so a row that has to span its parent sets percent(100)
// itself.
Node row(float gap) {
    Node n;
    n.flex_direction = FlexDirection::Row;
    n.column_gap = px(gap);
    n.align_items = AlignItems::Center;
    return n;
}

Node column(float gap) {
    Node n;
    n.width = percent(100);
    n.flex_direction = FlexDirection::Column;
    n.row_gap = px(gap);
    return n;
}

// A heading row: two texts on one baseline at the row's ends.
Node heading() {
    Node n;
    n.width = percent(100);
    n.flex_direction = FlexDirection::Row;
    n.align_items = AlignItems::Baseline;
    n.justify_content = JustifyContent::SpaceBetween;
    return n;
}

ui::TextBundle caption(std::string s) {
    return text_node(std::move(s), ui::FONT_MONO, 13, kDim, 1.82f);
}

// HSL (degrees, 0..1, 0..1) as sRGB.
Color hsl(float hue, float saturation, float lightness, float alpha) {
    // The largest spread between two channels: full at lightness 0.5, none at 0 or 1, where the
    // result is black or white whatever the hue.
    const float c = (1.0f - std::abs(2.0f * lightness - 1.0f)) * saturation;
    // The hue as a sector from 0 up to 6, so that 360 wraps to 0. It must not be negative, because
    // fmod keeps the sign and the sector tests below expect 0 or more.
    const float h = std::fmod(hue, 360.0f) / 60.0f;
    // The middle channel, rising and falling within each pair of sectors. Hue 30 at full
    // saturation and lightness 0.5 gives h 0.5, c 1 and x 0.5, so the first branch yields the
    // orange (1, 0.5, 0).
    const float x = c * (1.0f - std::abs(std::fmod(h, 2.0f) - 1.0f));
    float r = 0, g = 0, b = 0;
    if (h < 1)
        r = c, g = x;
    else if (h < 2)
        r = x, g = c;
    else if (h < 3)
        g = c, b = x;
    else if (h < 4)
        g = x, b = c;
    else if (h < 5)
        r = x, b = c;
    else
        r = c, b = x;
    // Lifts all three channels equally until the middle between the largest and the smallest is
    // the lightness. With saturation 1 and lightness 0.75, c is 0.5 and m is 0.5, so the channels
    // run from 0.5 to 1.
    const float m = lightness - c / 2.0f;
    return Color::srgb(r + m, g + m, b + m, alpha);
}

// The tile swatch stops of a trail colour.
std::vector<ColorStop> swatch_stops(std::uint8_t colour) {
    // Two equal stops make a flat fill, so that a plain colour can go through the same gradient
    // component as the mixed ones.
    auto solid = [](Color c) {
        return std::vector<ColorStop>{{c, percent(0), 0.5f}, {c, percent(100), 0.5f}};
    };
    switch (colour) {
        case 0: {
            // Two stops share the place at 50 percent, which gives a hard edge between red and
            // blue instead of a blend.
            const Color red = Color::srgb(1.0f, 0.4f, 0.34f), blue = Color::srgb(0.4f, 0.68f, 1.0f);
            return {{red, percent(0), 0.5f},
                    {red, percent(50), 0.5f},
                    {blue, percent(50), 0.5f},
                    {blue, percent(100), 0.5f}};
        }
        case 1:
            return solid(Color::linear(0.1f, 1.0f, 1.0f));
        case 2:
            return solid(Color::linear(1.0f, 1.0f, 0.2f));
        case 3:
            return solid(Color::linear(1.0f, 0.3f, 1.0f));
        case 4:
            return solid(Color::linear(1.0f, 0.55f, 0.1f));
        case 5:
            return solid(Color::linear(0.5f, 1.0f, 0.15f));
        // The tiles pass 0 to 6, so colour 6 lands here, as would any larger number. Its stops
        // come as HSL and are converted one by one.
        default: {
            std::vector<ColorStop> out;
            for (const HueStop& s : hue_stops(0, 6))
                out.push_back(
                    {hsl(s.hue, s.saturation, s.lightness, s.alpha), percent(s.percent), s.hint});
            return out;
        }
    }
}

// The width of a part's progress bar, used both when the row is built and when look updates it.
// Position 3 of 12 gives 25. The casts come before the division, since whole numbers would lose
// the fraction, and the count has to be above 0.
float position_percent(const MatchSetup& setup, const Catalog& catalog, std::size_t part) {
    const PartPlace place = part_place(setup, catalog, part);
    return static_cast<float>(place.position) * 100.0f / static_cast<float>(place.count);
}

// Builds one row of label, part chooser and dye chooser. The index p goes into each knob and
// marker of the row, which is how the buttons, the texts, the bar and the swatch stay tied to the
// same part.
void part_row(ChildBuilder& parent, std::size_t p, const PageContext& c) {
    // The label's 110, the boxes' 370 and 200 and two gaps of 12 make 704, exactly the panel's 760
    // less 28 of padding on each side. Widening one of them has to be paid for by another.
    parent.spawn(row(12)).with_children([&](ChildBuilder& r) {
        ui::spawn(r, part_label(spaced_slashes(kPartNames[p])));
        const Knob part{Knob::Part, 0, p};
        r.spawn(box(370), BorderColor::all(kBoxBorder), BackgroundColor{kBox})
            .with_children([&](ChildBuilder& b) {
                // The double arrows step by ten and the single ones by one, all on the same knob,
                // with the minus steps on the left.
                card(b, 36, 50, 0, 4, Act{Act::Step{part, -10}}, bold("«", 14));
                card(b, 36, 50, 0, 4, Act{Act::Step{part, -1}}, bold("‹", 20));
                Node middle;
                middle.flex_direction = FlexDirection::Column;
                // Growing from a basis of 0 makes this column take the space the four buttons
                // leave, instead of starting from the width of the part's name.
                middle.flex_grow = 1;
                middle.flex_basis = px(0);
                middle.padding = UiRect{px(8), px(8), px(0), px(0)};
                middle.row_gap = px(6);
                middle.justify_content = JustifyContent::Center;
                b.spawn(middle).with_children([&](ChildBuilder& m) {
                    Node name = heading();
                    name.column_gap = px(8);
                    m.spawn(name).with_children([&](ChildBuilder& n) {
                        // Without NoWrap a long name could break into a second line and push the
                        // bar below it down.
                        ui::spawn(n, live(c, part, ui::FONT_BOLD, 16, kBright),
                                  TextLayout{Justify::Left, LineBreak::NoWrap}, Value{part});
                        const Knob index{Knob::PartIndex, 0, p};
                        ui::spawn(n, live(c, index, ui::FONT_MONO, 12, kDim), Value{index});
                    });
                    Node track;
                    track.width = percent(100);
                    track.height = px(3);
                    m.spawn(track, BackgroundColor{kBoxBorder}).with_children([&](ChildBuilder& t) {
                        Node fill;
                        fill.height = percent(100);
                        // A percentage of the track, so the bar follows the box's width. The Prog
                        // marker lets look rewrite it when the choice changes.
                        fill.width = percent(position_percent(c.state.setup, c.catalog, p));
                        t.spawn(fill, BackgroundColor{kAccent}, player::Prog{p});
                    });
                });
                card(b, 36, 50, 0, 4, Act{Act::Step{part, +1}}, bold("›", 20));
                card(b, 36, 50, 0, 4, Act{Act::Step{part, +10}}, bold("»", 14));
            });
        // The dye has a knob of its own for the same part, so its arrows leave the chosen part
        // alone. It has no steps of ten.
        const Knob dye{Knob::Dye, 0, p};
        r.spawn(box(200), BorderColor::all(kBoxBorder), BackgroundColor{kBox})
            .with_children([&](ChildBuilder& b) {
                card(b, 32, 50, 0, 4, Act{Act::Step{dye, -1}}, bold("‹", 18));
                Node line = row(8);
                line.padding = UiRect{px(6), px(6), px(0), px(0)};
                line.flex_grow = 1;
                line.flex_basis = px(0);
                b.spawn(line).with_children([&](ChildBuilder& l) {
                    Node swatch;
                    swatch.width = px(18);
                    swatch.height = px(18);
                    swatch.border = UiRect::all(px(2));
                    // The bright fill is just a start value; look replaces it with the dye's
                    // colour, found through the part in Swatch.
                    l.spawn(swatch, BorderColor::all(kFaint), BackgroundColor{kBright},
                            player::Swatch{p});
                    ui::spawn(l, live(c, dye, ui::FONT_SEMIBOLD, 13, kBright), Value{dye});
                });
                card(b, 32, 50, 0, 4, Act{Act::Step{dye, +1}}, bold("›", 18));
            });
    });
}

}  // namespace

// Each slash is widened without a look at its neighbours, so a name that already had spaces around
// it would end up with two on either side. Other characters are copied, and an empty name stays
// empty.
std::string spaced_slashes(std::string_view name) {
    std::string out;
    for (const char ch : name) {
        if (ch == '/')
            out += " / ";
        else
            out += ch;
    }
    return out;
}

PartLabelBundle part_label(std::string text) {
    PartLabelBundle b;
    // The fixed width makes the controls after the label start at the same place in the SEX row
    // and in the part rows, however long the caption is.
    b.node.width = px(110);
    b.text = caption(std::move(text));
    return b;
}

std::uint64_t amount_cells(float amount) {
    // 0.37 x 20 is 7.4, which rounds to 7 cells.
    const float r = std::round(amount * 20.0f);
    // The test comes before the cast because turning a negative float into an unsigned integer is
    // undefined. It also sends NaN to 0. There is no upper limit: 1.5 would give 30.
    return r > 0.0f ? static_cast<std::uint64_t>(r) : 0;
}

float amount_at(float x) {
    // Moves the offset to 0..1, clamps it and snaps it to steps of 0.05, the same grid as
    // amount_cells. An offset of 0.12 becomes 0.62, then 12.4, then 12, so 0.6; an offset of 0.9,
    // beyond the right edge, gives 1.
    return std::round(std::clamp(x + 0.5f, 0.0f, 1.0f) * 20.0f) / 20.0f;
}

// Spawns the columns from left to right, so the order of the three blocks is the order on screen.
// Their widths of 760, 600 and 440 add up to 1800 before any gaps of the root.
void character_page(ChildBuilder& root, const PageContext& c) {
    // CHARACTER.
    ui::spawn(root, side_panel(760, 18)).with_children([&](ChildBuilder& panel) {
        ui::spawn(panel, ui::section_header(1, "CHARACTER"));
        Node sex = row(12);
        // The negative margin brings the row closer to the header than the panel's gap of 18
        // would, leaving 12.
        sex.margin.top = px(-6);
        panel.spawn(sex).with_children([&](ChildBuilder& r) {
            ui::spawn(r, part_label("SEX"));
            card(r, 288, 44, 2, 8, Act{Act::Sex{0}}, bold("MAN", 15, 2.1f));
            card(r, 288, 44, 2, 8, Act{Act::Sex{1}}, bold("WOMAN", 15, 2.1f));
        });
        Node parts = column(10);
        panel.spawn(parts).with_children([&](ChildBuilder& b) {
            for (std::size_t p = 0; p < kPartNames.size(); ++p) part_row(b, p, c);
        });
        Node actions = row(8);
        // An automatic top margin takes up the free height and so pushes the buttons to the
        // panel's bottom edge.
        actions.margin.top = Auto;
        panel.spawn(actions).with_children([&](ChildBuilder& r) {
            card(r, 155, 52, 0, 10, Act{Act::Randomize{0}}, bold("RANDOM", 14, 1.96f));
            card(r, 155, 52, 0, 10, Act{Act::Randomize{1}}, bold("RANDOM DYES", 14, 1.96f));
            card(r, 155, 52, 0, 10, Act{Act::ResetLook{}}, bold("RESET", 14, 1.96f));
            // Spelled out instead of calling card, which has no way to add the Primary marker to
            // the button.
            ui::spawn(r, ui::card_node(216, 52, 0, 14), Interaction::None, Act{Act::SaveLook{}},
                      ui::Primary{})
                .with_children([](ChildBuilder& b) {
                    ui::spawn(b,
                              text_node("SAVE LOADOUT", ui::FONT_DISPLAY, 24, kDarkOnAccent, 0.96f),
                              ui::OnFill{});
                });
        });
    });

    // The preview frame: the camera puts the character in it.
    Node frame;
    frame.width = px(600);
    frame.height = px(804);
    ImageNode grain;
    grain.image = ui::HATCH;
    grain.color = Color::srgb(1, 1, 1, 0.006f);
    grain.mode = ImageMode::Tiled;
    root.spawn(frame, grain, player::Frame{}).with_children([&](ChildBuilder& f) {
        // Spawned empty: look writes the caption for Live kind 0, which names the current view.
        ui::TextBundle title = text_node("", ui::FONT_MONO, 12, kBright.with_alpha(0.35f), 1.2f);
        // Absolute places are measured from the frame's corner and take no part in its layout, so
        // the title, the hint and the view buttons do not push each other about.
        title.node.position_type = PositionType::Absolute;
        title.node.left = px(24);
        title.node.top = px(22);
        ui::spawn(f, title, player::Live{0});
        ui::TextBundle hint =
            text_node("Drag to rotate · Wheel to zoom", ui::FONT_DEFAULT, 13, kDim);
        hint.node.position_type = PositionType::Absolute;
        hint.node.left = px(24);
        hint.node.top = px(44);
        ui::spawn(f, hint);
        Node views = row(6);
        views.position_type = PositionType::Absolute;
        views.left = px(24);
        views.bottom = px(24);
        f.spawn(views).with_children([](ChildBuilder& r) {
            // Five buttons of 105.6 and four gaps of 6 make 552, the frame's 600 less 24 at each
            // side. A sixth view would need narrower buttons. The index v is what look later uses
            // to find the label in kViews.
            for (std::size_t v = 0; v < kViews.size(); ++v)
                card(r, 105.6f, 48, 2, 8, Act{Act::Frame{v}}, bold(kViews[v].label, 14, 1.96f));
        });
    });

    // EFFECTS.
    ui::spawn(root, side_panel(440, 22)).with_children([&](ChildBuilder& panel) {
        ui::spawn(panel, ui::section_header(2, "EFFECTS"));
        // Two tabs of 186, the gap of 4 and a padding of 4 at both ends fill 384, the panel's 440
        // less 28 on each side.
        Node tabs = row(4);
        tabs.padding = UiRect::all(px(4));
        tabs.margin.top = px(-6);
        tabs.align_items = AlignItems::Stretch;
        panel.spawn(tabs, BackgroundColor{kBox}).with_children([](ChildBuilder& r) {
            for (std::uint8_t t = 0; t < 2; ++t)
                card(r, 186, 44, 2, 8, Act{Act::TrailTab{t}},
                     text_node(t ? "SLASH" : "DASH", ui::FONT_DISPLAY, 22, kLabel, 3.08f));
        });
        // Both sections are spawned now and one of them is hidden, so switching tabs needs no
        // rebuilding. In each list an option's place equals the style number in its action.
        trail_page(panel, 0,
                   {{{"OFF", Act{Act::DashStyle{0}}},
                     {"AFTERIMAGE", Act{Act::DashStyle{1}}},
                     {"PARTICLES", Act{Act::DashStyle{2}}},
                     {"BOTH", Act{Act::DashStyle{3}}}}},
                   c.profile);
        trail_page(panel, 1,
                   {{{"OFF", Act{Act::SlashStyle{0}}},
                     {"ARC", Act{Act::SlashStyle{1}}},
                     {"ENERGY", Act{Act::SlashStyle{2}}},
                     {"FIRE", Act{Act::SlashStyle{3}}}}},
                   c.profile);

        Node ghost;
        ghost.width = percent(100);
        ghost.height = px(52);
        ghost.border = UiRect::all(px(2));
        ghost.align_items = AlignItems::Center;
        ghost.justify_content = JustifyContent::Center;
        panel
            .spawn(Button{}, Interaction::None, ghost, BorderColor::all(kAccent),
                   BackgroundColor{kAccent.with_alpha(0.0f)}, player::Ghost{}, Act{Act::Replay{}})
            .with_children([](ChildBuilder& b) {
                // Empty until look writes the label for Live kind 1, which depends on the open
                // tab.
                ui::spawn(b, text_node("", ui::FONT_BOLD, 15, kAccent, 3.0f), player::Live{1});
            });
        ui::spawn(panel, text_node("", ui::FONT_SEMIBOLD, 13, kDim), Value{Knob{Knob::PresetNote}});
        Node help;
        help.margin.top = Auto;
        panel.spawn(help).with_children([](ChildBuilder& b) {
            ui::spawn(b, text_node("Dyes tint the look only. Weapon and armour stats are set in "
                                   "Inventory.",
                                   ui::FONT_DEFAULT, 14, kDim));
        });
    });
}

// Builds style buttons, colour tiles and the amount slider for one trail. The tab number goes into
// the knobs, actions and markers, which keeps the dash and slash sections apart although they are
// built by the same code.
void trail_page(ChildBuilder& panel, std::uint8_t tab,
                const std::array<std::pair<const char*, Act>, 4>& options,
                const profile::Profile& profile) {
    Node root = column(22);
    // Starts with the dash section showing; look corrects this from the effects state through
    // TabShow.
    root.display = tab == 0 ? Display::Flex : Display::None;
    panel.spawn(root, player::TabShow{tab}).with_children([&](ChildBuilder& section) {
        section.spawn(column(10)).with_children([&](ChildBuilder& style) {
            ui::spawn(style, caption("TRAIL"));
            Node pairs = column(6);
            style.spawn(pairs).with_children([&](ChildBuilder& rows) {
                // Lays the four options out as two rows of two: half 0 takes options 0 and 1, half
                // 1 takes 2 and 3. Two buttons of 189 and a gap of 6 fill the 384 px.
                for (std::size_t half = 0; half < 2; ++half)
                    rows.spawn(row(6)).with_children([&](ChildBuilder& r) {
                        for (std::size_t i = half * 2; i < half * 2 + 2; ++i)
                            card(r, 189, 44, 2, 8, options[i].second,
                                 bold(options[i].first, 14, 1.96f));
                    });
            });
        });

        section.spawn(column(10)).with_children([&](ChildBuilder& colours) {
            colours.spawn(heading()).with_children([&](ChildBuilder& h) {
                ui::spawn(h, caption(""), Value{Knob{Knob::TrailColourTitle, tab}});
                ui::spawn(h, text_node("", ui::FONT_BOLD, 13, kBright, 1.56f),
                          Value{Knob{Knob::TrailColour, tab}});
            });
            Node tiles = row(8);
            tiles.width = percent(100);
            colours.spawn(tiles).with_children([&](ChildBuilder& r) {
                // Seven tiles of 48 and six gaps of 8 again make 384. The count has to agree with
                // the colours that swatch_stops tells apart.
                for (std::uint8_t i = 0; i < 7; ++i) {
                    Node tile;
                    tile.width = px(48);
                    tile.height = px(44);
                    tile.border = UiRect::all(px(2));
                    tile.align_items = AlignItems::Center;
                    tile.justify_content = JustifyContent::Center;
                    // The border is a start colour; look repaints it for tiles that are chosen or
                    // under the cursor.
                    r.spawn(Button{}, Interaction::None, tile, BorderColor::all(kBoxBorder),
                            BackgroundColor{kTile}, player::HueTile{},
                            Act{Act::TrailColour{i, tab}})
                        .with_children([i](ChildBuilder& t) {
                            Node diamond;
                            diamond.width = px(22);
                            diamond.height = px(22);
                            UiTransform turn;
                            // An eighth of a turn stands the square on its corner. Its 22 px side
                            // becomes a diagonal of about 31, which still fits the 40 px of height
                            // inside the tile's border.
                            turn.rotation = kPi / 4.0f;
                            LinearGradient g;
                            g.angle = kPi / 2.0f;
                            g.stops = swatch_stops(i);
                            t.spawn(diamond, turn, BackgroundGradient{{Gradient::of(g)}});
                        });
                }
            });
        });

        section.spawn(column(10)).with_children([&](ChildBuilder& amount) {
            amount.spawn(heading()).with_children([&](ChildBuilder& h) {
                ui::spawn(h, caption("AMOUNT"));
                ui::TextBundle value = tabular_node("", 20, kAccent);
                ui::spawn(h, value, Value{Knob{Knob::TrailAmount, tab}});
            });
            Node slider_row = row(8);
            slider_row.width = percent(100);
            // Serves the first fill of the cells; from then on fx_panel reads the profile again in
            // each run.
            const float level = (tab ? profile.slash : profile.dash).amount;
            amount.spawn(slider_row).with_children([&](ChildBuilder& r) {
                card(r, 40, 40, 0, 4, Act{Act::TrailAmount{tab, -1}}, bold("\u2212", 20));
                Node slider;
                slider.height = px(40);
                slider.flex_grow = 1;
                slider.padding = UiRect::all(px(4));
                slider.border = UiRect::all(px(1));
                // The whole box is the drag area, and its relative cursor position is what
                // fx_panel turns into an amount. The cells must stay a direct child, since
                // fx_panel searches just the slider's own children for them.
                r.spawn(Button{}, Interaction::None, slider, BorderColor::all(kBoxBorder),
                        BackgroundColor{kBox}, player::Slider{tab}, RelativeCursorPosition{})
                    .with_children([&](ChildBuilder& s) {
                        Node cells;
                        cells.width = percent(100);
                        // What is left of the slider's 40 after a padding of 4 and a border of 1
                        // on both sides.
                        cells.height = px(30);
                        cells.column_gap = px(3);
                        cells.flex_direction = FlexDirection::Row;
                        // The 20 here must equal the factor 20 in amount_cells and amount_at, or a
                        // full amount would no longer fill the bar.
                        ui::spawn(s, ui::segs(20, amount_cells(level), cells));
                    });
                card(r, 40, 40, 0, 4, Act{Act::TrailAmount{tab, +1}}, bold("+", 20));
            });
        });
    });
}

void spawn_floor(engine::Assets<engine::render::Mesh>& meshes,
                 engine::Assets<engine::render::StandardMaterial>& materials,
                 engine::Commands& commands) {
    struct Ring {
        float inner, outer, alpha;
    };
    // A narrow, nearly opaque line lies inside a wide and very faint band, so together they read
    // as a ring with a glow.
    static constexpr Ring kRings[2] = {{0.58f, 0.62f, 0.9f}, {0.5f, 0.8f, 0.03f}};
    for (const Ring& ring : kRings) {
        auto mesh = meshes.add(engine::render::annulus(ring.inner, ring.outer, 96));
        engine::render::StandardMaterial look;
        look.base_color = kAccent.with_alpha(ring.alpha).to_linear();
        look.unlit = true;
        look.alpha_mode = engine::render::AlphaMode::Blend;
        auto material = materials.add(look);
        engine::Transform at;
        // Slightly above height 0, so that the rings do not share a plane with something drawn
        // exactly there.
        at.translation = {0.0f, 0.004f, 0.0f};
        // A quarter turn back about the X axis, with w given first as glm expects. It takes the
        // local Z axis to the upward Y axis, so a ring made in the XY plane lies flat.
        at.rotation = glm::quat(0.7071068f, -0.7071068f, 0.0f, 0.0f);
        commands.spawn(
            player::Floor{}, engine::render::Mesh3d{std::move(mesh)},
            engine::render::MeshMaterial3d<engine::render::StandardMaterial>{std::move(material)},
            at, engine::Visibility::Hidden);
    }
}

namespace player {

// Works in two stages: hover and choice colours in each run, the rest after a change of state,
// orbit or effects. The Without filters keep apart the queries that write the same component type,
// so no entity can be written through two of them.
void look(
    engine::Res<State> state, engine::Res<Catalog> catalog, engine::Res<Orbit> orbit,
    engine::Res<Fx> fx,
    engine::Query<const Interaction&, engine::Has<ui::Chosen>, BorderColor&, engine::With<HueTile>>
        tiles,
    engine::Query<const Interaction&, BackgroundColor&, engine::With<Ghost>,
                  engine::Without<Swatch>>
        ghosts,
    engine::Query<const Live&, Text&> lives,
    engine::Query<const Prog&, Node&, engine::Without<TabShow>> bars,
    engine::Query<const Swatch&, BackgroundColor&, engine::Without<Ghost>> swatches,
    engine::Query<const TabShow&, Node&, engine::Without<Prog>> sections) {
    for (auto [interaction, chosen, border] : tiles) {
        // Being chosen wins over being hovered or pressed, so the accent border stays under the
        // cursor.
        const Color want = chosen                             ? kAccent
                           : interaction != Interaction::None ? kFaint
                                                              : kBoxBorder;
        // Reads through get() and writes on a difference alone, as do the loops below. Unneeded
        // writes could pass for changes in a menu that is redrawn when something changes.
        if (!(border.get() == BorderColor::all(want))) *border = BorderColor::all(want);
    }
    for (auto [interaction, background] : ghosts) {
        const float a = interaction == Interaction::Pressed   ? 0.3f
                        : interaction == Interaction::Hovered ? 0.15f
                                                              : 0.0f;
        const Color want = kAccent.with_alpha(a);
        if (background.get().color != want) background->color = want;
    }
    // Has to stay below the two loops above: a cursor moving over a tile changes none of these
    // three resources, and hover colours would stop following it.
    if (!state.is_changed() && !orbit.is_changed() && !fx.is_changed()) return;

    const MatchSetup& setup = state->setup;
    for (auto [swatch, background] : swatches) {
        // The limit of 5 keeps the index within the six parts; a larger part number would show the
        // dye of the last one.
        const Dye& d = dye_of(setup.look.tints[std::min<std::size_t>(swatch.part, 5)]);
        const Color want = Color::srgb(d.r, d.g, d.b);
        if (background.get().color != want) background->color = want;
    }
    for (auto [prog, node] : bars) {
        const Val want = percent(position_percent(setup, *catalog, prog.part));
        if (!(node.get().width == want)) node->width = want;
    }
    const std::uint8_t tab = fx->slash ? 1 : 0;
    for (auto [section, node] : sections) {
        // Display::None takes the hidden section out of the layout as well, so the other one moves
        // into its place instead of leaving a gap.
        const Display want = section.tab == tab ? Display::Flex : Display::None;
        if (node.get().display != want) node->display = want;
    }
    for (auto [live_text, text] : lives) {
        // Kind 1 is the button, and any other kind gets the viewport caption. With the slash tab
        // open the button reads PREVIEW SLASH after its triangle. A framing of 9 would be limited
        // to 4, the FEET view.
        const std::string want =
            live_text.kind == 1
                ? std::string("\u25B6 PREVIEW ") + (tab == 0 ? "DASH" : "SLASH")
                : std::string("3D CHARACTER VIEWPORT \u00B7 ") +
                      kViews[std::min<std::size_t>(orbit->framing, kViews.size() - 1)].label;
        if (text.get().text != want) text->text = want;
    }
}

// Runs in a fixed order: take the drag, show the amounts, then save. The cells are therefore
// filled from the amount set in the same run. The drag and the last saved settings live in the
// Local, which lasts from one run to the next.
void fx_panel(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
              engine::ResMut<profile::Profile> profile, engine::Query<ui::Segs&> segs,
              engine::Query<const Interaction&, const RelativeCursorPosition&, const Slider&,
                            const engine::Children&>
                  sliders,
              engine::Local<Drag> memory) {
    Drag& m = *memory;
    const bool held = mouse->pressed(engine::MouseButton::Left);
    if (held) {
        for (auto [interaction, cursor, slider, children] : sliders)
            if (interaction == Interaction::Pressed) {
                // Remembers the tab instead of asking for Pressed again below, so a drag goes on
                // when the cursor slides off the bar, until the button is released.
                m.dragging = slider.tab;
                break;
            }
        if (m.dragging < 2)
            for (auto [interaction, cursor, slider, children] : sliders) {
                // Without a cursor position the amount stays as it was. The slider of the other
                // tab is passed over.
                if (slider.tab != m.dragging || !cursor.normalized) continue;
                const float want = amount_at(cursor.normalized->x);
                const float have = (m.dragging ? profile.get().slash : profile.get().dash).amount;
                // Since amounts come in steps of 0.05, small movements within one step write
                // nothing to the profile.
                if (want != have) (m.dragging ? profile->slash : profile->dash).amount = want;
                break;
            }
    } else {
        m.dragging = 2;
    }

    // Runs without a drag too, so amounts changed in another way also reach the cells. Children
    // that have no Segs are skipped.
    for (auto [interaction, cursor, slider, children] : sliders) {
        const std::uint64_t fill =
            amount_cells((slider.tab ? profile.get().slash : profile.get().dash).amount);
        for (const engine::Entity child : children.list)
            if (auto bar = segs.get(child); bar && bar.get().lit != fill) bar->lit = fill;
    }

    const profile::Profile& p = profile.get();
    // The first run takes the loaded settings as already saved, so opening the page writes no
    // file. 255 can serve as the mark because the style buttons offer just 0 to 3.
    if (m.saved.dash.style == 255) {
        m.saved = {p.dash, p.slash};
        return;
    }
    if (m.saved.dash == p.dash && m.saved.slash == p.slash) return;
    // Holds the save back while the button is down. Because m.saved is not touched, the difference
    // is still there on release: dragging from 0.2 to 0.8 passes twelve steps but saves once.
    if (held) return;
    profile::save_profile(p);
    // Taken after the save, so that the next run finds no difference. Only the two trail styles
    // are compared, so changes elsewhere in the profile do not trigger a save here.
    m.saved = {p.dash, p.slash};
}

}  // namespace player

}  // namespace vorl::menu
