#pragma once
// The HUD root on the match camera with the ears of the match, and the panels under it: the
// notice banner, the scoreboard and, at its foot, the earnings line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controls/controls.hpp"
#include "engine/ecs.hpp"
#include "engine/input.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "game/game.hpp"
#include "hud/core/hud.hpp"
#include "profile/profile.hpp"
#include "session/rules/rules.hpp"

namespace vorl::hud::panels {

using engine::Commands;
using engine::Entity;
using engine::Query;
using engine::Res;
using engine::ResMut;
using engine::With;

// The banner's text node.
struct Banner {};
// The earnings line's text node.
struct Earned {};
// The board panel: found by its marker, shown and placed through Show.
struct BoardRoot {};
struct Show {};
// A row slot of the board, its team stripe and its text cells, by rank position 0..11 and
// column 0 "#", 1 name, 2 kills, 3 deaths, 4 and above K/D.
struct Row {
    std::size_t index = 0;
};
struct Stripe {
    std::size_t index = 0;
};
struct Cell {
    std::size_t row = 0;
    std::size_t col = 0;
};

inline constexpr std::size_t kBoardRows = 12;

// A ranked line of the board, as its row is filled from it: the name, the score, whether it is
// the player, and the team.
struct BoardLine {
    std::string name;
    game::Score score;
    bool player = false;
    std::optional<game::Team> team;
    friend bool operator==(const BoardLine& a, const BoardLine& b) {
        return a.name == b.name && a.score.kills == b.score.kills &&
               a.score.deaths == b.score.deaths && a.player == b.player && a.team == b.team;
    }
};
// The lines the rows were last filled from, in rank order.
struct BoardFrom {
    bool filled = false;
    std::vector<BoardLine> lines;
};
// The board's nodes whose C another system wrote (or that are new) since the last fill.
template <class C, class Of>
using BoardTouched = Query<Entity, engine::Changed<C>, With<Of>>;

// The banner's pop: seconds since the notice popped up, and the time left seen last frame.
struct Smooth {
    float pop_age = 0.0f;
    float last_left = 0.0f;
};

// Builds the panels' nodes under a new HUD root: the banner, then the board with its header,
// twelve row slots and the earnings line.
void build_panels(engine::ChildBuilder& root);

// Whether score a ranks before score b: more kills, or as many kills and fewer deaths. The
// scoreboard sorts with it stably, so equal scores keep their order.
bool score_order(const game::Score& a, const game::Score& b);
// The ratio cell: kills / max(deaths, 1) with two decimals.
std::string ratio_text(std::uint32_t kills, std::uint32_t deaths);

// Opens the board while the score action is held (or the match is over) and fills its rows: again
// when the ranking, a name, a score or a team changed, or something else wrote a row's nodes.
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
    BoardTouched<engine::ui::TextColor, Cell> colors_touched, engine::Local<BoardFrom> last);

// Centres the board and scales it to 0.8 during play; hangs it 230 px down at full size while
// the match is paused.
void board_fit(engine::HasRes<game::Frozen> frozen,
               Query<engine::ui::Node&, engine::ui::UiTransform&, With<Show>> boards);

// With exactly one 3-D camera: the listener on it and the HUD root drawn on its view.
void spawn_ui(Commands commands, Query<Entity, With<engine::render::Camera3d>> cameras);

void banner(
    Res<Marks> marks, Res<engine::Time<engine::Real>> time,
    Query<engine::ui::Text&, engine::ui::TextColor&, engine::ui::UiTransform&, With<Banner>> texts,
    ResMut<Smooth> smooth);

// The index of the rank name of a level among n names.
std::size_t rank_index(std::uint32_t level, std::size_t n);
// The whole earnings line.
std::string earnings_line(std::uint32_t level, const profile::MatchGain& gain, std::uint32_t bounty,
                          const std::vector<std::string>& ranks);

void earned(Res<session::Clock> clock, Res<profile::MatchGain> gain, Res<profile::Profile> profile,
            engine::OptRes<profile::Ranks> ranks, Query<engine::ui::Text&, With<Earned>> texts);

}  // namespace vorl::hud::panels
