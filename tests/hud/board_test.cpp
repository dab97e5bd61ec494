// The scoreboard: its tree as built, the ranking with ties, the rows filled from the scores,
// opening on the score action and at the match's end, and its placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "hud/panels/panels.hpp"
#include "support/systems.hpp"
#include "ui/assets.hpp"

using namespace vorl;
using namespace vorl::hud::panels;
using engine::Entity;

// Builds the whole panel tree through build_panels and checks the markers and indices that tie
// each part to its place, since a wrong index would put a score in the wrong slot.
TEST(Scoreboard, TheTreeAsBuilt) {
    engine::World w;
    {
        // The spawn goes through a command queue, so nothing can be queried until flush_commands
        // has run after this block.
        engine::Commands commands(w);
        commands.spawn(hud::Root{}).with_children([](engine::ChildBuilder& b) { build_panels(b); });
    }
    w.flush_commands();
    const Entity board = *engine::Query<Entity, engine::With<BoardRoot>>(w).single();
    EXPECT_EQ(*w.get<engine::Visibility>(board), engine::Visibility::Hidden);
    EXPECT_NE(w.get<Show>(board), nullptr);
    const auto& parts = w.get<engine::Children>(board)->list;
    // The order of the children matters below: 0 is the header, 1 the titles, 2 to 13 the rows and
    // 14 the earnings line, so row i is parts[2 + i].
    ASSERT_EQ(parts.size(), 1u + 1u + 12u + 1u);  // header, titles, rows, earnings line
    EXPECT_EQ(w.get<engine::Children>(parts[1])->list.size(), 5u);
    EXPECT_NE(w.get<Earned>(parts.back()), nullptr);
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    for (std::size_t i = 0; i < 12; ++i) {
        const Entity row = parts[2 + i];
        ASSERT_NE(w.get<Row>(row), nullptr);
        EXPECT_EQ(w.get<Row>(row)->index, i);
        const auto& kids = w.get<engine::Children>(row)->list;
        // A stripe comes first, then the five cells, which is why the cell loop starts at 1.
        ASSERT_EQ(kids.size(), 6u);
        EXPECT_EQ(w.get<Stripe>(kids[0])->index, i);
        for (std::size_t c = 1; c < 6; ++c)
            cells.emplace_back(w.get<Cell>(kids[c])->row, w.get<Cell>(kids[c])->col);
    }
    // The cells were gathered row by row, so entry 7 must be row 1, column 2. The asserts above
    // guarantee five cells for each of the twelve rows.
    for (std::size_t k = 0; k < cells.size(); ++k) EXPECT_EQ(cells[k], std::pair(k / 5, k % 5));
    auto banner = engine::Query<const engine::ui::Text&, engine::With<Banner>>(w).single();
    ASSERT_TRUE(banner);
    EXPECT_EQ((*banner).text, "");
}

TEST(Scoreboard, RanksByKillsThenDeathsKeepingTies) {
    struct Tagged {
        game::Score s;
        int tag;
    };
    // Each score is kills, then deaths. Tag 1 leads with 7 kills; tags 2 and 3 tie at 5 kills and
    // 2 deaths and come before tag 0, which has 3 deaths.
    std::vector<Tagged> v = {{{5, 3}, 0}, {{7, 1}, 1}, {{5, 2}, 2}, {{5, 2}, 3}, {{0, 0}, 4}};
    // The sort must be stable: score_order puts neither of two equal scores first, so a plain sort
    // would be free to swap tags 2 and 3.
    std::stable_sort(v.begin(), v.end(),
                     [](const Tagged& a, const Tagged& b) { return score_order(a.s, b.s); });
    std::vector<int> order;
    for (const auto& t : v) order.push_back(t.tag);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 0, 4}));
    EXPECT_EQ(ratio_text(7, 2), "3.50");
    // With no deaths the ratio is the kill count itself, so there is no division by zero.
    EXPECT_EQ(ratio_text(5, 0), "5.00");
    EXPECT_EQ(ratio_text(0, 0), "0.00");
}

namespace {

// Spawns just the components the tests read back, without build_panels, and keeps the entities so
// that a slot can be looked up by row and column. The scores system fills them on each sys.run().
struct Board : ::testing::Test {
    engine::World w;
    Entity board;
    std::vector<Entity> rows, stripes;
    std::vector<std::vector<Entity>> cells;
    test_support::Sys sys;

    void SetUp() override {
        // The input resources start with nothing pressed. No session::Clock is added, so the
        // system also has to run without one.
        w.insert_resource(engine::ButtonInput<engine::KeyCode>{});
        w.insert_resource(engine::ButtonInput<engine::MouseButton>{});
        w.insert_resource(engine::AccumulatedMouseScroll{});
        w.insert_resource(controls::Pad{});
        board = w.spawn(Show{}, engine::Visibility::Hidden);
        for (std::size_t i = 0; i < kBoardRows; ++i) {
            rows.push_back(w.spawn(Row{i}, engine::ui::Node{}, engine::ui::ImageNode{}));
            stripes.push_back(w.spawn(Stripe{i}, engine::ui::BackgroundColor{}));
            cells.emplace_back();
            for (std::size_t c = 0; c < 5; ++c)
                cells.back().push_back(
                    w.spawn(Cell{i, c}, engine::ui::Text{}, engine::ui::TextColor{}));
        }
        sys = test_support::add_system(w, &scores);
    }
    std::string text(std::size_t row, std::size_t col) {
        return w.get<engine::ui::Text>(cells[row][col])->text;
    }
    // Any display other than Flex counts as hidden.
    bool shown(std::size_t row) {
        return w.get<engine::ui::Node>(rows[row])->display == engine::ui::Display::Flex;
    }
    engine::Visibility visibility() { return *w.get<engine::Visibility>(board); }
};

}  // namespace

TEST_F(Board, FillsRowsInRankWithThePlayersStyleAndTeamStripes) {
    sys.run();  // nobody scored: every slot hidden
    for (std::size_t i = 0; i < kBoardRows; ++i) EXPECT_FALSE(shown(i));

    w.spawn(engine::Name{"Ann"}, game::Score{5, 3}, game::Team::red());
    // Spawned after Ann yet ranked above her: both have 5 kills, but this one has 1 death against
    // 3.
    w.spawn(engine::Name{"Me"}, game::Score{5, 1}, game::Team::blue(), game::Player{});
    w.spawn(engine::Name{"Bob"}, game::Score{4, 0}, game::Team::blue());
    w.spawn(engine::Name{"Duo"}, game::Score{1, 0}, game::Team::duel(2));
    w.spawn(engine::Name{"Npc"});  // no score: never listed
    sys.run();
    // Column 0 is the rank counted from 1, column 1 the name, column 3 the deaths and column 4 the
    // ratio. The player's own name gets a suffix.
    EXPECT_EQ(text(0, 1), "Me (you)");
    EXPECT_EQ(text(0, 0), "1");
    EXPECT_EQ(text(1, 1), "Ann");
    EXPECT_EQ(text(2, 4), "4.00");
    EXPECT_EQ(text(1, 3), "3");
    EXPECT_TRUE(shown(3));
    // Four characters have scores, so rows 0 to 3 show and the fifth slot stays hidden.
    EXPECT_FALSE(shown(4));
    EXPECT_EQ(w.get<engine::ui::ImageNode>(rows[0])->color, ::vorl::ui::ACCENT);
    const auto grey = engine::ui::Color::srgb(0.114f, 0.125f, 0.145f, 1.0f);
    EXPECT_EQ(w.get<engine::ui::ImageNode>(rows[1])->color, grey);
    EXPECT_EQ(w.get<engine::ui::ImageNode>(rows[5])->color, grey);  // an empty slot
    // Text is light on the grey rows and dark on the player's accent row.
    EXPECT_EQ(w.get<engine::ui::TextColor>(cells[1][2])->color,
              glm::vec4(0.914f, 0.906f, 0.886f, 1.0f));
    EXPECT_EQ(w.get<engine::ui::TextColor>(cells[0][2])->color,
              glm::vec4(0.078f, 0.031f, 0.012f, 1.0f));
    auto stripe = [&](std::size_t i) {
        return w.get<engine::ui::BackgroundColor>(stripes[i])->color;
    };
    // The player is on the blue team, but the stripe takes the dark colour of that row's text
    // instead of the team's blue.
    EXPECT_EQ(stripe(0), engine::ui::Color::srgb(0.078f, 0.031f, 0.012f));  // the player's first
    EXPECT_EQ(stripe(1), engine::ui::Color::srgb(1.0f, 0.4f, 0.34f));
    EXPECT_EQ(stripe(2), engine::ui::Color::srgb(0.4f, 0.68f, 1.0f));
    // Only the alpha is checked, as a transparent stripe shows no colour. The next line checks the
    // same for an empty slot.
    EXPECT_EQ(stripe(3).a, 0.0f);  // a duel side is no team
    EXPECT_EQ(stripe(4).a, 0.0f);

    // Thirteen characters: the thirteenth shows only once it climbs into the twelve.
    for (int i = 0; i < 9; ++i) w.spawn(engine::Name{"b" + std::to_string(i)}, game::Score{2, 0});
    // Me, Ann, Bob and the nine with 2 kills take the twelve rows, so 0 kills leaves this one out.
    const Entity last = w.spawn(engine::Name{"Late"}, game::Score{0, 9});
    sys.run();
    for (std::size_t i = 0; i < kBoardRows; ++i) EXPECT_NE(text(i, 1), "Late");
    // Three kills rank below Bob's 4 and above the nine with 2, which gives index 3 despite the 9
    // deaths.
    w.get_mut<game::Score>(last)->kills = 3;
    sys.run();
    EXPECT_EQ(text(3, 1), "Late");
}

// Filled again only for a change: each write from elsewhere to a row's nodes alone is put right
// with the scores unchanged, and a new name or team alone shows at once.
TEST_F(Board, FillsAgainForAnOutsideWriteANameOrATeam) {
    const Entity ann = w.spawn(engine::Name{"Ann"}, game::Score{5, 3}, game::Team::red());
    w.spawn(engine::Name{"Bob"}, game::Score{4, 0}, game::Team::blue());
    sys.run();
    const auto filled = test_support::changed_at<engine::ui::Text>(w, cells[0][1]);
    // Moves the tick on so that a needless write in the next run would be stamped differently from
    // filled. Comparing the text alone would miss a rewrite of the same value.
    w.increment_change_tick();
    sys.run();  // nothing changed: nothing written
    EXPECT_EQ(text(0, 1), "Ann");
    EXPECT_EQ(test_support::changed_at<engine::ui::Text>(w, cells[0][1]), filled);

    const auto red = engine::ui::Color::srgb(1.0f, 0.4f, 0.34f);
    const auto blue = engine::ui::Color::srgb(0.4f, 0.68f, 1.0f);
    auto stripe = [&] { return w.get<engine::ui::BackgroundColor>(stripes[0])->color; };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> right;
    };
    // The cases share one world and run in this order. The name and team cases come last because
    // their changes stay: earlier cases still expect "Ann" and a red stripe.
    const std::vector<Case> cases{
        {"a cell's text", [&] { w.get_mut<engine::ui::Text>(cells[0][1])->text = "x"; },
         [&] { return text(0, 1) == "Ann"; }},
        {"a cell's colour",
         [&] { w.get_mut<engine::ui::TextColor>(cells[1][2])->color = glm::vec4(1, 0, 0, 1); },
         [&] {
             // Row 1 is Bob, who is not the player, so the light text colour has to come back.
             return w.get<engine::ui::TextColor>(cells[1][2])->color ==
                    glm::vec4(0.914f, 0.906f, 0.886f, 1.0f);
         }},
        {"a row's display",
         [&] { w.get_mut<engine::ui::Node>(rows[1])->display = engine::ui::Display::None; },
         [&] { return shown(1); }},
        {"a row's tint",
         [&] { w.get_mut<engine::ui::ImageNode>(rows[0])->color = ::vorl::ui::ACCENT; },
         [&] { return w.get<engine::ui::ImageNode>(rows[0])->color != ::vorl::ui::ACCENT; }},
        {"a stripe",
         [&] {
             w.get_mut<engine::ui::BackgroundColor>(stripes[0])->color =
                 engine::ui::Color::srgb(0, 0, 0);
         },
         [&] { return stripe() == red; }},
        {"a name", [&] { w.get_mut<engine::Name>(ann)->value = "Anne"; },
         [&] { return text(0, 1) == "Anne"; }},
        {"a team", [&] { *w.get_mut<game::Team>(ann) = game::Team::blue(); },
         [&] { return stripe() == blue; }},
    };
    for (const Case& c : cases) {
        w.increment_change_tick();  // as another system's run would
        c.change();
        sys.run();
        EXPECT_TRUE(c.right()) << c.what;
    }
}

TEST_F(Board, OpensOnTheKeyThePadOrTheMatchsEnd) {
    sys.run();
    EXPECT_EQ(visibility(), engine::Visibility::Hidden);
    // The board is open only while the key is held: the release further down hides it again on the
    // next run.
    w.resource_mut<engine::ButtonInput<engine::KeyCode>>()->press(engine::KeyCode::Tab);
    sys.run();
    EXPECT_EQ(visibility(), engine::Visibility::Inherited);
    w.resource_mut<engine::ButtonInput<engine::KeyCode>>()->release(engine::KeyCode::Tab);
    sys.run();
    EXPECT_EQ(visibility(), engine::Visibility::Hidden);
    w.resource_mut<controls::Pad>()->held[controls::Action::Score] = 1;
    sys.run();
    EXPECT_EQ(visibility(), engine::Visibility::Inherited);
    // With the key up and the pad's action back at 0, only the match result can keep the board
    // open in the last run.
    w.resource_mut<controls::Pad>()->held[controls::Action::Score] = 0;
    session::Clock over;
    over.result = "YOU WIN";
    w.insert_resource(over);
    sys.run();
    EXPECT_EQ(visibility(), engine::Visibility::Inherited);
}

TEST(Scoreboard, CentredDuringPlayFullSizeWhilePaused) {
    engine::World w;
    const Entity board = w.spawn(Show{}, engine::ui::Node{}, engine::ui::UiTransform{});
    auto sys = test_support::add_system(w, &board_fit);
    sys.run();
    // Half the height down, then back up by 50%, centres the board vertically.
    EXPECT_EQ(w.get<engine::ui::Node>(board)->top, engine::ui::percent(50));
    EXPECT_EQ(w.get<engine::ui::UiTransform>(board)->translation_y, engine::ui::percent(-50));
    EXPECT_FLOAT_EQ(w.get<engine::ui::UiTransform>(board)->scale.y, 0.8f);
    // The mere presence of this resource switches the layout. The same board is fitted again, so
    // the values from play must all be overwritten.
    w.insert_resource(game::Frozen{});
    sys.run();
    EXPECT_EQ(w.get<engine::ui::Node>(board)->top, engine::ui::px(230));
    EXPECT_EQ(w.get<engine::ui::UiTransform>(board)->translation_x, engine::ui::percent(-50));
    // The top is now a fixed distance in pixels, so the upward shift has to go, while the
    // horizontal one stays at -50%.
    EXPECT_EQ(w.get<engine::ui::UiTransform>(board)->translation_y, engine::ui::px(0));
    EXPECT_FLOAT_EQ(w.get<engine::ui::UiTransform>(board)->scale.x, 1.0f);
}
