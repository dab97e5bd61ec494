// The HUD root with the match's ears, the notice banner and the earnings line.
#include "hud/panels/panels.hpp"

#include <algorithm>

#include "engine/audio/audio.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "game/trace.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"

namespace vorl::hud::panels {

using engine::ui::percent;
using engine::ui::px;

namespace {

// The glm::vec4 constants go into TextColor, which is compared with them directly; kRowGrey is a
// Color because it tints images.
constexpr glm::vec4 kOrange{1.0f, 0.416f, 0.122f, 1.0f};
constexpr glm::vec4 kOffWhite{0.914f, 0.906f, 0.886f, 1.0f};
constexpr glm::vec4 kNearBlack{0.078f, 0.031f, 0.012f, 1.0f};
constexpr engine::ui::TextShadow kShadow{{0.0f, 1.5f}, {0.0f, 0.0f, 0.0f, 0.65f}};
constexpr engine::ui::Color kRowGrey = engine::ui::Color::srgb(0.114f, 0.125f, 0.145f, 1.0f);

struct Column {
    const char* title;
    float width;
};
// The order is a contract: scores picks each cell's text by this index, and build_panels gives
// column 1, the name, the bold face. Header and cells take their widths from here, which keeps
// them aligned. A new column also needs the cell loop's bound and the switch in scores changed.
constexpr Column kColumns[5] = {
    {"#", 50}, {"PLAYER", 400}, {"KILLS", 120}, {"DEATHS", 120}, {"K/D", 110}};

engine::ui::TextFont font_of(const ::vorl::ui::FontHandle& face, float size) {
    engine::ui::TextFont f;
    f.font = face;
    f.font_size = size;
    return f;
}

// A card image of the toolkit drawn nine-sliced with its corners `size` pixels wide.
engine::ui::ImageNode card(::vorl::ui::SliceShape shape, std::uint8_t size,
                           engine::ui::Color tint) {
    engine::ui::ImageNode image;
    image.image = ::vorl::ui::slice_image(shape, size);
    image.color = tint;
    image.mode = engine::ui::ImageMode::Sliced;
    // The corners are cut at four times the wanted size and drawn at no more than a quarter scale,
    // which brings them back to `size`: 18 gives an inset of 72, and 72 * 0.25 = 18. The two
    // factors must change together.
    const float inset = 4.0f * size;
    image.slicer = {inset, inset, inset, inset};
    image.slicer.max_corner_scale = 0.25f;
    return image;
}

}  // namespace

// Spawns every panel once, empty. The tags Banner, BoardRoot, Show, Row, Stripe, Cell and Earned
// are how the systems below find the nodes again, so a node that loses its tag is no longer
// updated.
void build_panels(engine::ChildBuilder& root) {
    engine::ui::Node banner;
    banner.position_type = engine::ui::PositionType::Absolute;
    banner.left = px(0);
    banner.top = percent(14);
    // The node spans the whole width and centres its text, so the banner stays in the middle
    // whatever its length.
    banner.width = percent(100);
    banner.justify_content = engine::ui::JustifyContent::Center;
    root.spawn(banner, engine::ui::Text{}, font_of(ui::FONT_DISPLAY, 26),
               engine::ui::TextColor{kOrange}, kShadow,
               engine::ui::TextLayout{engine::ui::Justify::Center}, engine::ui::UiTransform{},
               Banner{});

    // The board hangs in a full-window holder as a relative node, so that its height follows
    // its rows: an absolutely placed node's automatic height is capped at the room below its top.
    engine::ui::Node board;
    // This puts the board's left edge at the middle; board_fit then shifts it back by half its own
    // width and also sets its top, which is not given here.
    board.left = percent(50);
    board.width = px(900);
    // Keeps the board at 900 px in a holder narrower than that, instead of letting the columns be
    // squeezed.
    board.flex_shrink = 0;
    board.flex_direction = engine::ui::FlexDirection::Column;
    board.padding = engine::ui::UiRect::all(px(22));
    board.row_gap = px(4);
    engine::ui::Node holder = absolute_node(px(0), px(0), percent(100), percent(100));
    // The default would stretch the board to the holder's full height; FlexStart lets it end after
    // its last row.
    holder.align_items = engine::ui::AlignItems::FlexStart;
    root.spawn(holder).with_children([&](engine::ChildBuilder& b0) {
        // Stays hidden until scores turns it visible through the Show tag.
        b0.spawn(board,
                 card(ui::SliceShape::TwoCorners, 18,
                      engine::ui::Color::srgb(0.086f, 0.094f, 0.11f, 0.94f)),
                 engine::ui::UiTransform{}, engine::ui::GlobalZIndex{11},
                 engine::Visibility::Hidden, BoardRoot{}, Show{})
            .with_children([](engine::ChildBuilder& b) {
                ::vorl::ui::spawn(b, ::vorl::ui::section_header(1, "Scoreboard"));
                engine::ui::Node header;
                header.height = px(28);
                header.padding.left = px(16);
                header.padding.right = px(16);
                header.align_items = engine::ui::AlignItems::Center;
                b.spawn(header).with_children([](engine::ChildBuilder& h) {
                    for (const Column& c : kColumns) {
                        engine::ui::Node n;
                        n.width = px(c.width);
                        h.spawn(n, engine::ui::Text{c.title}, font_of(ui::FONT_MONO, 14),
                                engine::ui::TextColor{{0.545f, 0.561f, 0.592f, 1.0f}},
                                engine::ui::LetterSpacing{1.96f});
                    }
                });
                // The rows are a fixed pool, never added to or removed later. scores collapses
                // those it does not need, and players ranked beyond kBoardRows have no row to
                // appear in.
                for (std::size_t i = 0; i < kBoardRows; ++i) {
                    engine::ui::Node row;
                    row.height = px(40);
                    row.padding.left = px(16);
                    row.padding.right = px(16);
                    row.align_items = engine::ui::AlignItems::Center;
                    b.spawn(row, card(ui::SliceShape::Notch, 12, kRowGrey), Row{i})
                        .with_children([i](engine::ChildBuilder& r) {
                            // Placed absolutely, so the stripe takes no room and does not push the
                            // cells aside. An offset of 8 centres its 24 px in the 40 px row. It
                            // is transparent until scores colours it.
                            r.spawn(
                                absolute_node(px(0), px(8), px(4), px(24)),
                                engine::ui::BackgroundColor{engine::ui::Color::srgb(0, 0, 0, 0)},
                                Stripe{i});
                            for (std::size_t c = 0; c < 5; ++c) {
                                engine::ui::Node cell;
                                cell.width = px(kColumns[c].width);
                                cell.overflow = engine::ui::Overflow::clip();
                                // NoWrap together with the clipped cell cuts a long name at the
                                // column's edge, where wrapping would spill out of the fixed row
                                // height.
                                r.spawn(cell, engine::ui::Text{},
                                        c == 1 ? font_of(ui::FONT_BOLD, 22) : ui::font_tabular(22),
                                        engine::ui::TextColor{kOffWhite},
                                        engine::ui::TextLayout{engine::ui::Justify::Left,
                                                               engine::ui::LineBreak::NoWrap},
                                        Cell{i, c});
                            }
                        });
                }
                engine::ui::Node line;
                line.margin.top = px(8);
                // As a child of the board, this line shows and hides with it; earned supplies its
                // text.
                b.spawn(line, engine::ui::Text{}, font_of(ui::FONT_SEMIBOLD, 22),
                        engine::ui::TextColor{kOrange}, Earned{});
            });
    });
}

// More kills come first, and with equal kills, fewer deaths: 10 kills with 3 deaths rank above 10
// with 5. Equal scores return false both ways, as std::stable_sort requires of its comparison.
bool score_order(const game::Score& a, const game::Score& b) {
    return a.kills > b.kills || (a.kills == b.kills && a.deaths < b.deaths);
}

// No deaths count as one, which avoids dividing by zero: 7 kills give 7 with either no deaths or
// one, and 3.5 with two.
std::string ratio_text(std::uint32_t kills, std::uint32_t deaths) {
    const float r = static_cast<float>(kills) / static_cast<float>(std::max(deaths, 1u));
    return game::fixed(r, 2);
}

// Sets the board's visibility, then takes a sorted snapshot of the scores and fills rows, stripes
// and cells from it. The snapshot is kept in `last`, so that runs without a change stop early. The
// contents are kept current while the board is hidden too, so it opens with the right scores.
void scores(
    engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
    engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
    engine::Res<engine::AccumulatedMouseScroll> scroll, engine::Res<controls::Pad> pad,
    engine::OptRes<profile::Profile> profile, engine::OptRes<session::Clock> clock,
    Query<const engine::Name&, const game::Score&, const game::Team*, engine::Has<game::Player>>
        scored,
    Query<engine::Visibility&, With<Show>, engine::Without<Row>> shows,
    Query<const Row&, engine::ui::Node&, engine::ui::ImageNode&, engine::Without<Stripe>> rows,
    Query<const Stripe&, engine::ui::BackgroundColor&, engine::Without<Row>> stripes,
    Query<const Cell&, engine::ui::Text&, engine::ui::TextColor&> cells,
    BoardTouched<engine::ui::Node, Row> rows_moved,
    BoardTouched<engine::ui::ImageNode, Row> rows_tinted,
    BoardTouched<engine::ui::BackgroundColor, Stripe> stripes_touched,
    BoardTouched<engine::ui::Text, Cell> texts_touched,
    BoardTouched<engine::ui::TextColor, Cell> colors_touched, engine::Local<BoardFrom> last) {
    // Without a profile the default bindings apply, so the board can be opened before one is
    // loaded.
    const auto& bindings = profile ? profile->controls.bindings : controls::default_bindings();
    const controls::BindingContext bound{*keys, *mouse, bindings, scroll->lines.y};
    // The board is up while its key or pad button is held, and stays up by itself once the clock
    // has a result.
    const bool shown = controls::binding_active(bound, controls::Action::Score, false) ||
                       pad->is_held(controls::Action::Score) || (clock && clock->result);
    // Must come before the early return below, since the board has to open and close even when no
    // score has changed.
    for (auto v : shows)
        set_visibility(v, shown ? engine::Visibility::Inherited : engine::Visibility::Hidden);

    BoardFrom from{true, {}};
    std::vector<BoardLine>& entries = from.lines;
    // The team is copied into the line, not kept as a pointer, because the snapshot outlives this
    // run and is compared in the next.
    for (auto [name, score, team, player] : scored)
        entries.push_back(
            {name.value, score, player, team ? std::optional<game::Team>(*team) : std::nullopt});
    // A stable sort keeps tied players in the order the query gave them, so they do not trade
    // places through the sort.
    std::stable_sort(entries.begin(), entries.end(), [](const BoardLine& a, const BoardLine& b) {
        return score_order(a.score, b.score);
    });
    const std::size_t n = entries.size();
    // Skips the fill only if the lines are the same and no BoardTouched query reports a node. The
    // second half matters when nodes were changed elsewhere: equal lines alone would leave them
    // wrong. The `filled` flag is tested as well, so that an empty list is not taken for a board
    // already filled.
    if (last->filled && last->lines == entries && rows_moved.empty() && rows_tinted.empty() &&
        stripes_touched.empty() && texts_touched.empty() && colors_touched.empty())
        return;

    for (auto [row, node, image] : rows) {
        const bool used = row.index < n;
        // Display::None takes the row out of the layout, so the board shrinks to the rows in use;
        // hiding it would leave a gap.
        const auto display = used ? engine::ui::Display::Flex : engine::ui::Display::None;
        if (node.get().display != display) node->display = display;
        const engine::ui::Color tint =
            used && entries[row.index].player ? ::vorl::ui::ACCENT : kRowGrey;
        if (image.get().color != tint) image->color = tint;
    }
    for (auto [stripe, background] : stripes) {
        engine::ui::Color c = engine::ui::Color::srgb(0, 0, 0, 0);
        if (stripe.index < n) {
            const BoardLine& e = entries[stripe.index];
            // The local player is tested first and gets the dark stripe even when on a team, to
            // stand out from the accent tint of that row. Entries that are neither the player nor
            // red or blue keep the transparent stripe.
            if (e.player)
                c = engine::ui::Color::srgb(kNearBlack.r, kNearBlack.g, kNearBlack.b);
            else if (e.team && e.team->kind == game::Team::Kind::Red)
                c = engine::ui::Color::srgb(1.0f, 0.4f, 0.34f);
            else if (e.team && e.team->kind == game::Team::Kind::Blue)
                c = engine::ui::Color::srgb(0.4f, 0.68f, 1.0f);
        }
        if (background.get().color != c) background->color = c;
    }
    for (auto [cell, text, color] : cells) {
        // Cells of unused rows keep their old text, which does not show because the row is
        // collapsed. When an entry takes the row again, the lines differ and the cell is
        // rewritten.
        if (cell.row >= n) continue;
        const BoardLine& e = entries[cell.row];
        std::string want;
        switch (cell.col) {
            case 0:
                // Rows count from 0 and places from 1. Tied players still get different numbers.
                want = std::to_string(cell.row + 1);
                break;
            case 1:
                want = e.player ? e.name + " (you)" : e.name;
                break;
            case 2:
                want = std::to_string(e.score.kills);
                break;
            case 3:
                want = std::to_string(e.score.deaths);
                break;
            default:
                want = ratio_text(e.score.kills, e.score.deaths);
                break;
        }
        if (text.get().text != want) text->text = want;
        const glm::vec4 c = e.player ? kNearBlack : kOffWhite;
        if (color.get().color != c) color->color = c;
    }
    *last = std::move(from);
}

// Places the board for two cases. While frozen it hangs 230 px from the top at full size;
// otherwise it is centred and drawn at 0.8. Centring sets the top to half the window and shifts up
// by half the board's own height: 500 px tall in a 1080 px window, 540 - 250 puts its top at 290
// before scaling.
void board_fit(engine::HasRes<game::Frozen> frozen,
               Query<engine::ui::Node&, engine::ui::UiTransform&, With<Show>> boards) {
    const bool paused = static_cast<bool>(frozen);
    const engine::ui::Val top = paused ? px(230) : percent(50);
    const engine::ui::Val ty = paused ? px(0) : percent(-50);
    const float scale = paused ? 1.0f : 0.8f;
    for (auto [node, transform] : boards) {
        if (node.get().top != top) node->top = top;
        if (transform.get().translation_x != percent(-50) || transform.get().translation_y != ty) {
            transform->translation_x = percent(-50);
            transform->translation_y = ty;
        }
        // Comparing x is enough, because the scale is written here with both parts equal.
        if (transform.get().scale.x != scale) transform->scale = glm::vec2(scale);
    }
}

// Needs a single 3D camera and does nothing without one. That camera becomes the listener for
// spatial sound as well as the target of the HUD, so what is heard and what is drawn share a
// viewpoint.
void spawn_ui(Commands commands, Query<Entity, With<engine::render::Camera3d>> cameras) {
    auto camera = cameras.single();
    if (!camera) return;
    commands.entity(*camera).insert(engine::audio::SpatialListener::with_gap(0.2f));
    engine::ui::Node node;
    node.width = percent(100);
    node.height = percent(100);
    commands.spawn(Root{}, engine::ui::UiTargetCamera{*camera}, node)
        .with_children([](engine::ChildBuilder& root) { build_panels(root); });
}

void banner(
    Res<Marks> marks, Res<engine::Time<engine::Real>> time,
    Query<engine::ui::Text&, engine::ui::TextColor&, engine::ui::UiTransform&, With<Banner>> texts,
    ResMut<Smooth> smooth) {
    auto one = texts.single();
    if (!one) return;
    auto [text, color, transform] = *one;
    const float left = marks->time_left;
    Smooth& s = *smooth;
    // The time left normally only falls, so a rise means that a message was set, and the pop
    // starts over. The comparison needs the value of the previous run, hence last_left is stored
    // after it.
    if (left > s.last_left) s.pop_age = 0.0f;
    s.pop_age += time->delta_secs();
    s.last_left = left;

    // The text empties when the time runs out, whatever Marks still holds.
    const std::string& want = left > 0.0f ? marks->text : std::string();
    if (text.get().text != want) text->text = want;
    // The banner starts at about 1.3 times its size and shrinks evenly to 1 over 0.18 s: at an age
    // of 0.09 s it is 1.15. The inner max stops it from shrinking further.
    const float scale = 1.0f + 0.3f * std::max(0.0f, 1.0f - s.pop_age / 0.18f);
    if (transform.get().scale != glm::vec2(scale)) transform->scale = glm::vec2(scale);
    // Fully opaque until the last 0.35 s, then fading evenly: with 0.175 s left, alpha is 0.5.
    const glm::vec4 c{kOrange.r, kOrange.g, kOrange.b, std::min(left / 0.35f, 1.0f)};
    if (color.get().color != c) color->color = c;
}

// Spreads levels 1 to 99 evenly over n ranks, rounding down. With 10 ranks, level 1 gives 0, level
// 50 gives 49 * 9 / 98 = 4, and level 99 gives 9. Level 0 counts as 1, and higher levels stay on
// the last rank. An empty list also gives 0, so the caller must check the index before using it.
std::size_t rank_index(std::uint32_t level, std::size_t n) {
    const std::size_t top = n == 0 ? 0 : n - 1;
    const std::size_t spread = (static_cast<std::size_t>(std::max(level, 1u)) - 1) * top / 98;
    return std::min(top, spread);
}

// Shows either the level gained or the current level with its rank, followed by the match's gains
// and the total bounty. Starting at level 4 and now at 5, with 120 XP, 30 bounty gained and 400 in
// all, it reads "LEVEL UP 4 -> 5   +120 XP   +30 bounty   (bounty 400)".
std::string earnings_line(std::uint32_t level, const profile::MatchGain& gain, std::uint32_t bounty,
                          const std::vector<std::string>& ranks) {
    std::string part;
    if (level > gain.start_level) {
        part = "LEVEL UP " + std::to_string(gain.start_level) + " -> " + std::to_string(level);
    } else {
        const std::size_t i = rank_index(level, ranks.size());
        // With no ranks at all the index is out of range, and the brackets stay empty.
        const std::string name = i < ranks.size() ? ranks[i] : std::string();
        part = "Level " + std::to_string(level) + " [" + name + "]";
    }
    return part + "   +" + std::to_string(gain.xp) + " XP   +" + std::to_string(gain.bounty) +
           " bounty   (bounty " + std::to_string(bounty) + ")";
}

// Fills the line only while the clock holds a result. Otherwise the wanted text is empty, which
// clears the previous match's line once the result is gone.
void earned(Res<session::Clock> clock, Res<profile::MatchGain> gain, Res<profile::Profile> profile,
            engine::OptRes<profile::Ranks> ranks, Query<engine::ui::Text&, With<Earned>> texts) {
    auto text = texts.single();
    if (!text) return;
    std::string want;
    if (clock->result) {
        // Used when there is no Ranks resource; being static, it is built only once.
        static const std::vector<std::string> none;
        want = earnings_line(profile::level_for_xp(profile->xp), *gain, profile->bounty,
                             ranks ? ranks->names : none);
    }
    if (text.get().text != want) text->text = want;
}

}  // namespace vorl::hud::panels
