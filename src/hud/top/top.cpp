// The top strip: built once under the HUD root; the compass follows the camera and the readout
// writes every text from the rules, the clock, the launch record and the scores.
#include "hud/top/top.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "game/trace.hpp"
#include "hud/core/core.hpp"
#include "hud/core/look.hpp"
#include "phase/phase.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"

namespace vorl::hud::top {

using engine::ChildBuilder;
using engine::ui::AlignItems;
using engine::ui::FlexDirection;
using engine::ui::Node;
using engine::ui::percent;
using engine::ui::px;

namespace {

// Indexed by the mode number. The two functions below test the same numbers, so reordering or
// inserting a name means changing them too.
constexpr std::array<const char*, 18> kModeNames = {
    "Deathmatch", "Team DM",    "Gladiator", "Team Gladiator", "Elimination", "Assassinate",
    "Duel",       "Training",   "Quest",     "Berserker",      "Tournament",  "Gunman",
    "Spy",        "Blitzkrieg", "Clan War",  "Gun Game",       "Infected",    "Dynamic Duels"};
// Clockwise from north in steps of 45 degrees; tick_node indexes it with angle / 45, so 225 gives
// entry 5, SW.
constexpr std::array<const char*, 8> kLetters = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
constexpr glm::vec4 kStatPlate{0.02f, 0.025f, 0.03f, 0.6f};

// Modes in which readout shows the YOU and LEAD cells.
bool solo_mode(std::uint8_t mode) {
    return mode == 0 || mode == 2 || mode == 9 || mode == 11 || mode == 15;
}
// Modes whose clock may turn red even when the rules set no time limit; see clock_red.
bool round_mode(std::uint8_t mode) {
    return mode == 4 || mode == 5 || mode == 6 || mode == 10 || mode == 12 || mode == 14 ||
           mode == 16;
}

float wrap_degrees(float v) {
    // fmod keeps the sign of its input, so -90 stays -90 and needs the added turn to become 270.
    float r = std::fmod(v, 360.0f);
    if (r < 0.0f) r += 360.0f;
    return r;
}

// What tells one cell from another. The callers fill it by position, so the order of the fields
// matters; part is the number by which readout finds the value text.
struct CellSpec {
    const char* caption;
    float pad_left, pad_right, pad_y;
    std::uint8_t side;
    glm::vec4 plate;
    glm::vec4 caption_color;
    float caption_size, caption_margin;
    std::uint8_t part;
    engine::ui::TextFont value_font;
    glm::vec4 value_color;
    bool hidden = false;
};

// A cell: the plate beneath, the caption and the value; clipped so that an extended plate
// shows a square end.
engine::EntityCommands cell(ChildBuilder& b, const CellSpec& s) {
    Node n;
    n.padding = {px(s.pad_left), px(s.pad_right), px(s.pad_y), px(s.pad_y)};
    n.column_gap = px(6);
    n.align_items = AlignItems::FlexEnd;
    n.overflow = engine::ui::Overflow::clip();
    // A hidden cell takes no room in its row until readout turns its slot on.
    if (s.hidden) n.display = engine::ui::Display::None;
    auto e = b.spawn(n);
    e.with_children([&](ChildBuilder& c) {
        // The plate is a child like the texts, and the negative z index puts it behind them.
        ui::spawn(c, card_backdrop(srgb(s.plate), s.side, 8), engine::ui::ZIndex{-1});
        ui::spawn(c, text_section(s.caption, s.caption_size, s.caption_color, s.caption_margin));
        // Starts empty; readout fills it through its Part.
        c.spawn(Node{}, engine::ui::Text{}, s.value_font, engine::ui::TextColor{s.value_color},
                Part{s.part});
    });
    // Handed back so that the caller can add components, as the score cells do with their Slot.
    return e;
}

}  // namespace

// ---- rules ------------------------------------------------------------------------------------

float heading_of(glm::vec3 z) {
    // Takes the camera's z axis, which points backwards. An axis of (0, 0, 1) means looking along
    // -z and gives 0; (-1, 0, 0) means looking along +x and gives 90. A zero vector skips the
    // division and also ends at 0.
    const float len = std::sqrt(z.x * z.x + z.y * z.y + z.z * z.z);
    if (len > 0.0f) z /= len;
    return wrap_degrees(std::atan2(-z.x, z.z) * 57.29578f);
}

std::string heading_text(float heading) {
    // Rounding can reach 360, which the remainder below folds back: 359.7 is printed as 000, and
    // 7.2 as 007.
    const float r = std::round(heading);
    std::uint32_t whole = 0;
    // The bound is tested before the cast because converting a float that does not fit is
    // undefined. Negative values and NaN pass neither test and leave 0.
    if (r >= 4294967295.0f)
        whole = std::numeric_limits<std::uint32_t>::max();
    else if (r > 0.0f)
        whole = static_cast<std::uint32_t>(r);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03u", static_cast<unsigned>(whole % 360u));
    return buf;
}

MarkPlace mark_place(std::int32_t angle, float heading) {
    // Brings the difference into -180..180 so that marks cross north without a jump. For mark 0 at
    // heading 350: 0 - 350 + 540 = 190, less 180 is 10 degrees to the right.
    float rel = std::fmod(static_cast<float>(angle) - heading + 540.0f, 360.0f);
    if (rel < 0.0f) rel += 360.0f;
    rel -= 180.0f;
    // At 3 px per degree, 63 degrees is 189 px, just short of half the 380 px strip. A mark
    // further out gets the default result, which compass hides.
    if (std::abs(rel) > 63.0f) return {};
    MarkPlace p;
    p.shown = true;
    // 190 is the middle of the strip, so a mark 10 degrees to the right lands at x = 220.
    p.x = 3.0f * rel + 190.0f;
    // Fades over the outer 68 px on both sides: x = 34 gives 0.5, x = 220 is fully opaque. The
    // strip's width and gradient stops in spawn_compass use the same measures.
    p.alpha = std::clamp(std::min(p.x, 380.0f - p.x) / 68.0f, 0.0f, 1.0f);
    if (angle % 45 != 0) p.alpha *= 0.6f;
    return p;
}

std::string kd_text(std::uint32_t kills, std::uint32_t deaths) {
    // Zero deaths count as one, so 5 kills without a death give 5 instead of a division by zero.
    const float kd = static_cast<float>(kills) / static_cast<float>(std::max(deaths, 1u));
    return game::fixed(kd, 2);
}

std::string mode_name(std::uint8_t mode) {
    // A number past the table yields an empty name rather than a read beyond its end.
    return mode < kModeNames.size() ? kModeNames[mode] : "";
}

bool clock_red(const session::Rules* rules, const std::string& time) {
    // No warning without rules, nor in a mode that has neither a time limit nor rounds.
    const bool no_warning = !rules || (!rules->time_limit && !round_mode(rules->mode));
    // Tests the text itself: 0:45 matches, 10:05 and an empty string do not. A change to the
    // format of the timer text would have to be matched here.
    return !no_warning && time.size() >= 2 && time.compare(0, 2, "0:") == 0;
}

// ---- builders ---------------------------------------------------------------------------------

TextSection text_section(const std::string& caption, float size, glm::vec4 color,
                         float bottom_margin) {
    TextSection s;
    s.node.margin.bottom = px(bottom_margin);
    s.text.text = caption;
    s.font = face(ui::FONT_BOLD, size);
    s.color.color = color;
    // Letter spacing grows with the size: 2 px at size 10.
    s.spacing.px = 0.2f * size;
    return s;
}

void tick_node(ChildBuilder& parent, std::int32_t angle) {
    // Multiples of 45 get a letter and an 8 px bar, the other marks their number and a 4 px bar.
    const bool major = angle % 45 == 0;
    Node n;
    n.position_type = engine::ui::PositionType::Absolute;
    n.bottom = px(0);
    // The fixed width, with centred content, lets compass centre the mark by placing its left edge
    // 20 px before the wanted x.
    n.width = px(40);
    n.flex_direction = FlexDirection::Column;
    n.align_items = AlignItems::Center;
    n.row_gap = px(2);
    // Hidden until compass has worked out a position for it.
    n.display = engine::ui::Display::None;
    const glm::vec4 color = angle == 0 ? kHeading
                            : major    ? glm::vec4(1.0f)
                                       : glm::vec4(1.0f, 1.0f, 1.0f, 0.6f);
    parent.spawn(n, Tick{angle}).with_children([&](ChildBuilder& m) {
        // The label has to be spawned before the bar: compass addresses them as child 0 and child
        // 1.
        if (major) {
            // N, E, S and W are drawn at size 16, the letters between them at 13.
            m.spawn(Node{}, engine::ui::Text{kLetters[static_cast<std::size_t>(angle / 45)]},
                    face(ui::FONT_DISPLAY, angle % 90 == 0 ? 16.0f : 13.0f, 1.0f),
                    engine::ui::TextColor{color});
        } else {
            m.spawn(Node{}, engine::ui::Text{std::to_string(angle)}, face(ui::FONT_MONO, 9, 1.0f),
                    engine::ui::TextColor{color});
        }
        Node mark;
        mark.width = px(2);
        mark.height = px(major ? 8 : 4);
        m.spawn(mark, engine::ui::BackgroundColor{srgb(color)});
    });
}

namespace {

// The left block: the title under its stripe bar, then the three stat cells.
void spawn_stats(ChildBuilder& b) {
    Node left;
    left.position_type = engine::ui::PositionType::Absolute;
    left.left = px(28);
    left.top = px(24);
    left.flex_direction = FlexDirection::Column;
    left.row_gap = px(8);
    // Top marks this block, and the run condition of spawn in plugin is keyed on the same type.
    b.spawn(left, Top{}).with_children([](ChildBuilder& l) {
        Node title_row;
        title_row.column_gap = px(10);
        title_row.align_items = AlignItems::Center;
        l.spawn(title_row).with_children([](ChildBuilder& t) {
            Node bar;
            bar.width = px(22);
            bar.height = px(8);
            engine::ui::ImageNode stripes;
            stripes.image = ui::HATCH;
            stripes.mode = engine::ui::ImageMode::Tiled;
            stripes.stretch_value = 1.0f;
            stripes.color = srgb(kAccent);
            t.spawn(bar, stripes);
            // Part 0 is the title; readout writes the mode and map into it.
            t.spawn(Node{}, engine::ui::Text{}, face(ui::FONT_BOLD, 11),
                    engine::ui::TextColor{{0.769f, 0.78f, 0.8f, 1.0f}},
                    engine::ui::LetterSpacing{3.3f}, kTextShadow, Part{0});
        });
        Node stats;
        stats.column_gap = px(4);
        l.spawn(stats).with_children([](ChildBuilder& s) {
            // These cells carry Parts 1 to 3, which readout fills with kills, deaths and their
            // ratio.
            cell(s, {"KILLS", 12, 16, 4, 2, kStatPlate, kGrey, 10, 3, 1,
                     face(ui::FONT_DISPLAY, 28, 1.0f), kWarmWhite});
            cell(s, {"DEATHS",
                     14,
                     16,
                     4,
                     0,
                     kStatPlate,
                     kGrey,
                     10,
                     3,
                     2,
                     face(ui::FONT_DISPLAY, 28, 1.0f),
                     {0.725f, 0.737f, 0.761f, 1.0f}});
            engine::ui::TextFont kd = ui::font_tabular(18);
            kd.line_height = engine::ui::LineHeight::relative(1.0f);
            cell(s, {"K/D",
                     14,
                     16,
                     4,
                     0,
                     {1.0f, 0.416f, 0.122f, 0.9f},
                     kDarkText,
                     10,
                     2,
                     3,
                     kd,
                     kDarkText});
        });
    });
}

// The compass strip with its marks every 15 degrees.
void spawn_compass(ChildBuilder& c) {
    Node strip;
    strip.width = px(380);
    strip.height = px(30);
    // Marks are 40 px wide and come within a few pixels of the edges, so the part that sticks out
    // is cut off.
    strip.overflow = engine::ui::Overflow::clip();
    engine::ui::LinearGradient fade;
    fade.angle = 1.5707964f;
    // The inner stops lie 68 px from either end, as 68 / 380 is 17.894737 %. Plate and marks
    // therefore fade over the same stretch; see mark_place.
    fade.stops = {{engine::ui::Color::srgb(1, 1, 1, 0), percent(0)},
                  {engine::ui::Color::srgb(1, 1, 1, 0.15f), percent(17.894737f)},
                  {engine::ui::Color::srgb(1, 1, 1, 0.15f), percent(82.10526f)},
                  {engine::ui::Color::srgb(1, 1, 1, 0), percent(100)}};
    c.spawn(strip, engine::ui::BackgroundGradient{{engine::ui::Gradient::of(std::move(fade))}})
        .with_children([](ChildBuilder& s) {
            // 24 steps of 15 degrees close the full circle.
            for (std::int32_t i = 0; i < 24; ++i) tick_node(s, 15 * i);
        });
}

// The caret and the heading in degrees.
void spawn_heading(ChildBuilder& c) {
    Node heading_row;
    heading_row.align_items = AlignItems::Center;
    c.spawn(heading_row).with_children([](ChildBuilder& h) {
        // The caret is a turned square cut by its box. A side of 8.49 px has a diagonal of 12 px,
        // and an offset of 1.76 puts its middle at about (6, 6). The 7 px high box thus shows the
        // upper half, a triangle pointing up at the strip.
        Node caret;
        caret.width = px(12);
        caret.height = px(7);
        caret.margin.right = px(8);
        caret.overflow = engine::ui::Overflow::clip();
        h.spawn(caret).with_children([](ChildBuilder& k) {
            engine::ui::UiTransform turn;
            turn.rotation = 0.7853982f;
            k.spawn(absolute_node(px(1.76f), px(1.76f), px(8.49f), px(8.49f)),
                    engine::ui::BackgroundColor{srgb(kAccent)}, turn);
        });
        Node text;
        // A fixed width with centred text keeps the caret in place while the digits change.
        text.width = px(34);
        text.justify_content = engine::ui::JustifyContent::Center;
        h.spawn(text, engine::ui::Text{}, ui::font_tabular(13), engine::ui::TextColor{kHeading},
                engine::ui::TextLayout{engine::ui::Justify::Center}, Heading{});
    });
}

// The score row: the player's and the leader's cells or the teams', round the clock.
void spawn_scores(ChildBuilder& c) {
    // Slot 2 is the whole row, shown when there is timer text. The score cells sit inside it, so
    // without that text they stay hidden whatever their own slots say.
    Node score_row;
    score_row.margin.top = px(2);
    score_row.column_gap = px(10);
    score_row.align_items = AlignItems::Center;
    score_row.display = engine::ui::Display::None;
    c.spawn(score_row, Slot{2}).with_children([](ChildBuilder& r) {
        const engine::ui::TextFont value = face(ui::FONT_DISPLAY, 20, 1.0f);
        // Takes the spec by value to mark it hidden. The second argument is the slot that later
        // shows the cell: 0 for solo modes, 1 for a team score.
        auto score_cell = [&](CellSpec s, std::uint8_t slot) {
            s.hidden = true;
            cell(r, s).insert(Slot{slot});
        };
        // Spawn order is the order on screen. The two cells for the left side come first, then the
        // clock, then the two for the right; hidden ones take no space, so one cell is left on
        // either side.
        score_cell({"YOU",
                    10,
                    14,
                    3,
                    2,
                    {1.0f, 0.416f, 0.122f, 0.9f},
                    kDarkText,
                    9,
                    4,
                    4,
                    value,
                    kDarkText},
                   0);
        score_cell(
            {"RED", 10, 14, 3, 2, {1.0f, 0.4f, 0.34f, 0.9f}, kDarkText, 9, 4, 6, value, kDarkText},
            1);
        engine::ui::TextFont clock = face(ui::FONT_DISPLAY, 34, 0.9f);
        r.spawn(Node{}, engine::ui::Text{}, clock, engine::ui::TextColor{kWarmWhite},
                engine::ui::LetterSpacing{1.36f}, kTextShadow, Part{8});
        score_cell({"LEAD",
                    14,
                    10,
                    3,
                    1,
                    {0.02f, 0.025f, 0.03f, 0.65f},
                    kGrey,
                    9,
                    4,
                    5,
                    value,
                    kWarmWhite},
                   0);
        score_cell(
            {"BLUE", 14, 10, 3, 1, {0.4f, 0.68f, 1.0f, 0.9f}, kDarkText, 9, 4, 7, value, kDarkText},
            1);
    });
}

// The centre block: compass, heading, score row and caption line.
void spawn_centre(ChildBuilder& b) {
    Node centre;
    centre.position_type = engine::ui::PositionType::Absolute;
    centre.top = px(16);
    // Full width with centred items keeps the block in the middle at any screen width.
    centre.width = percent(100);
    centre.flex_direction = FlexDirection::Column;
    centre.align_items = AlignItems::Center;
    centre.row_gap = px(6);
    b.spawn(centre).with_children([](ChildBuilder& c) {
        spawn_compass(c);
        spawn_heading(c);
        spawn_scores(c);

        // The caption has its own slot outside the score row, so it can appear while the clock is
        // hidden.
        Node caption;
        caption.display = engine::ui::Display::None;
        c.spawn(caption, engine::ui::Text{}, face(ui::FONT_BOLD, 9), engine::ui::TextColor{kGrey},
                engine::ui::LetterSpacing{2.7f}, kTextShadow, Part{9}, Slot{3});
    });
}

}  // namespace

// ---- systems ----------------------------------------------------------------------------------

void spawn(engine::Commands commands, Query<Entity, With<Root>> roots) {
    // Attaches to the single HUD root and does nothing when there is none or more than one.
    auto root = roots.single();
    if (!root) return;
    commands.entity(*root).with_children([](ChildBuilder& b) {
        spawn_stats(b);
        spawn_centre(b);
    });
}

void compass(Query<const engine::GlobalTransform&, With<engine::render::Camera3d>> cameras,
             Query<const Tick&, engine::ui::Node&, const engine::Children*> marks,
             Query<engine::ui::Text&, With<Heading>> headings,
             Query<engine::ui::TextColor&, Without<Heading>, Without<Part>> labels,
             Query<engine::ui::BackgroundColor&> backgrounds,
             Query<Entity, engine::Changed<engine::ui::Node>, With<Tick>> moved,
             Query<Entity, engine::Changed<engine::ui::Text>, With<Heading>> retyped,
             engine::Local<Placed> placed) {
    auto camera = cameras.single();
    if (!camera) return;
    // The third column of the matrix is the camera's z axis, as heading_of expects it.
    const float h = heading_of(glm::vec3((*camera).matrix[2]));
    // The same heading with marks and text as this system left them (and none new): nothing
    // to place. A mark's label and bar are written by this system alone.
    const bool same = placed->heading == h && moved.empty() && retyped.empty();
    // Stored before the early return, so the next frame compares with the heading seen now.
    placed->heading = h;
    if (same) return;
    const std::string text = heading_text(h);
    for (auto t : headings) set_text(t, text);

    for (auto [tick, node, children] : marks) {
        const MarkPlace p = mark_place(tick.angle, h);
        // Out of range, a mark leaves the layout, and its position and colours are left as they
        // are until it comes back.
        if (!p.shown) {
            if (node.get().display != engine::ui::Display::None)
                node->display = engine::ui::Display::None;
            continue;
        }
        // Half of the mark's 40 px width, so that its bar stands on p.x.
        const engine::ui::Val left = px(p.x - 20.0f);
        if (node.get().display != engine::ui::Display::Flex || node.get().left != left) {
            node->display = engine::ui::Display::Flex;
            node->left = left;
        }
        // Both the label and the bar are needed below.
        if (!children || children->list.size() < 2) continue;
        // The colours given in tick_node are replaced here, since the opacity changes with the
        // position; north keeps its orange tone.
        const glm::vec4 c = tick.angle == 0 ? glm::vec4(1.0f, 0.478f, 0.18f, p.alpha)
                                            : glm::vec4(1.0f, 1.0f, 1.0f, p.alpha);
        // The labels query leaves out Heading and Part texts, so it cannot clash with the nodes
        // that other queries and readout write.
        if (auto label = labels.get(children->list[0]); label && label.get().color != c)
            label->color = c;
        if (auto mark = backgrounds.get(children->list[1]))
            mark.set_if_neq(engine::ui::BackgroundColor{srgb(c)});
    }
}

void readout(engine::OptRes<session::Rules> rules, engine::OptRes<session::Clock> clock,
             engine::OptRes<phase::Launch> launch,
             Query<const game::Score&, With<game::Player>> players,
             Query<const game::Score&, Without<game::Player>> others,
             Query<const Part&, engine::ui::Text&, engine::ui::TextColor&> texts,
             Query<const Slot&, engine::ui::Node&, Without<Tick>> slots) {
    std::uint32_t kills = 0, deaths = 0;
    // Without exactly one player both numbers stay 0.
    if (auto one = players.single()) {
        kills = (*one).kills;
        deaths = (*one).deaths;
    }
    // The best kill count among the others. The player is left out, so with 12 kills against 9 and
    // 7 the cell reads 9, below the player's own.
    std::uint32_t lead = 0;
    for (const game::Score& score : others) lead = std::max(lead, score.kills);
    const bool solo = rules && solo_mode(rules->mode);
    // Used where there is no clock. It is a named local because the two references below may be
    // bound to it until the function ends.
    const std::string empty;
    const std::string& time = clock ? clock->timer : empty;
    const std::string& caption = clock ? clock->headline : empty;
    // Guards the accesses to score in parts 6 and 7 and shows the team cells.
    const bool teams = clock && clock->score.has_value();

    for (auto [part, text, color] : texts) {
        // The numbers are those given to Part by the builders above; a text with another number is
        // left untouched.
        switch (part.value) {
            case 0: {
                std::string title;
                if (rules) {
                    title = mode_name(rules->mode);
                    // The map is added just when the launch record names one; without rules the
                    // title is empty.
                    if (launch && launch->setup.map) title += " · " + *launch->setup.map;
                }
                set_text(text, title);
                break;
            }
            // Kills appear twice, in the stat cell and in the YOU cell.
            case 1:
            case 4:
                set_text(text, std::to_string(kills));
                break;
            case 2:
                set_text(text, std::to_string(deaths));
                break;
            case 3:
                set_text(text, kd_text(kills, deaths));
                break;
            case 5:
                set_text(text, std::to_string(lead));
                break;
            case 6:
                set_text(text, teams ? std::to_string(clock->score->first) : empty);
                break;
            case 7:
                set_text(text, teams ? std::to_string(clock->score->second) : empty);
                break;
            case 8:
                set_text(text, time);
                set_color(color, clock_red(rules.get(), time) ? kWarningRed : kWarmWhite);
                break;
            case 9:
                set_text(text, caption);
                break;
            default:
                break;
        }
    }
    // Slots switch whole nodes on and off: 0 the solo cells, 1 the team cells, 2 the score row, 3
    // the caption. An unknown number ends up hidden.
    for (auto [slot, node] : slots) {
        bool shown = false;
        switch (slot.value) {
            case 0:
                shown = solo;
                break;
            case 1:
                shown = teams;
                break;
            case 2:
                shown = !time.empty();
                break;
            case 3:
                shown = !caption.empty();
                break;
            default:
                break;
        }
        set_display(node, shown);
    }
}

void plugin(engine::App& app) {
    // Chained so that the strip is built before the two systems that write to it; when it does not
    // exist, their queries over its nodes find nothing.
    app.add_systems(engine::Update,
                    engine::systems(engine::SystemConfigs(&spawn).run_if(widget_gate<Top>()),
                                    &compass, &readout)
                        .chain()
                        .in_set(TopSystems{})
                        .in_set(phase::MatchSystems{}));
}

}  // namespace vorl::hud::top
