// The top strip: heading text and compass marks over a table of headings, the K/D and the clock
// colour, and which cells each mode shows.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/hierarchy.hpp"
#include "hud/core/hud.hpp"
#include "hud/core/look.hpp"
#include "hud/top/top.hpp"
#include "support/systems.hpp"

using namespace vorl;
using namespace vorl::hud::top;
using engine::Entity;

TEST(TopCompass, HeadingTextAndMarksForATableOfHeadings) {
    const struct {
        float heading;
        const char* text;
    } texts[] = {{359.6f, "000"}, {0.4f, "000"}, {7.2f, "007"}, {270.0f, "270"}, {89.5f, "090"}};
    for (auto [h, want] : texts) EXPECT_EQ(heading_text(h), want) << h;

    // At heading 0: N in the middle, NE at 325, the 60 and 300 marks at the edges, 75 hidden.
    const struct {
        std::int32_t angle;
        bool shown;
        float x, alpha;
    } marks[] = {{0, true, 190, 1},
                 {45, true, 325, 55.0f / 68.0f},
                 {60, true, 370, 10.0f / 68.0f * 0.6f},
                 {300, true, 10, 10.0f / 68.0f * 0.6f},
                 {75, false, 0, 0},
                 {285, false, 0, 0},
                 {180, false, 0, 0}};
    for (auto [a, shown, x, alpha] : marks) {
        const MarkPlace p = mark_place(a, 0.0f);
        EXPECT_EQ(p.shown, shown) << a;
        if (!shown) continue;
        EXPECT_NEAR(p.x, x, 1e-3f) << a;
        EXPECT_NEAR(p.alpha, alpha, 1e-5f) << a;
    }
    // Across north: at heading 350 the N mark sits 30 pixels right of the middle.
    EXPECT_NEAR(mark_place(0, 350.0f).x, 220.0f, 1e-3f);

    // Looking along -Z is north, along +X east (the camera's local Z points backwards).
    EXPECT_NEAR(heading_of({0, 0, 1}), 0.0f, 1e-4f);
    EXPECT_NEAR(heading_of({-1, 0, 0}), 90.0f, 1e-4f);
    EXPECT_NEAR(heading_of({0, 0, -2}), 180.0f, 1e-4f);
    EXPECT_NEAR(heading_of({1, 0, 0}), 270.0f, 1e-4f);
}

// The compass skips a frame whose heading it has already placed; a turn, or a mark or the
// heading text written by something else, is placed again.
TEST(TopCompass, PlacesMarksAgainAfterATurnOrAnOutsideWrite) {
    engine::World w;
    const Entity camera = w.spawn(engine::GlobalTransform{}, engine::render::Camera3d{});
    const Entity mark = w.spawn(Tick{0}, engine::ui::Node{});
    const Entity label = w.spawn(engine::ui::Node{}, engine::ui::TextColor{});
    const Entity bar = w.spawn(engine::ui::Node{}, engine::ui::BackgroundColor{});
    engine::set_parent(w, label, mark);
    engine::set_parent(w, bar, mark);
    const Entity heading = w.spawn(engine::ui::Text{}, Heading{});
    auto sys = test_support::add_system(w, &compass);
    auto left = [&] { return w.get<engine::ui::Node>(mark)->left; };
    auto shown = [&] {
        return w.get<engine::ui::Node>(mark)->display == engine::ui::Display::Flex;
    };

    sys.run();
    EXPECT_TRUE(shown());
    EXPECT_EQ(left(), engine::ui::px(170));  // N in the middle of the strip at heading 0
    EXPECT_EQ(w.get<engine::ui::Text>(heading)->text, "000");
    EXPECT_EQ(w.get<engine::ui::TextColor>(label)->color.a, 1.0f);

    test_support::edit<engine::ui::Node>(w, mark).left = engine::ui::px(5);
    test_support::edit<engine::ui::Text>(w, heading).text = "x";
    sys.run();  // the same heading: the outside writes are put right
    EXPECT_EQ(left(), engine::ui::px(170));
    EXPECT_EQ(w.get<engine::ui::Text>(heading)->text, "000");

    // A turn to 350: the mark moves 30 pixels right and fades at the same time.
    const float a = 350.0f * 3.14159265f / 180.0f;
    test_support::edit<engine::GlobalTransform>(w, camera).matrix[2] =
        glm::vec4(-std::sin(a), 0.0f, std::cos(a), 0.0f);
    sys.run();
    EXPECT_NEAR(left().value, 200.0f, 1e-3f);
    EXPECT_EQ(w.get<engine::ui::Text>(heading)->text, "350");
    EXPECT_NEAR(w.get<engine::ui::BackgroundColor>(bar)->color.a, mark_place(0, 350.0f).alpha,
                1e-5f);
    // Round to 180: the mark leaves the strip.
    test_support::edit<engine::GlobalTransform>(w, camera).matrix[2] = glm::vec4(0, 0, -1, 0);
    sys.run();
    EXPECT_FALSE(shown());
}

TEST(TopReadout, KdAndTheClockColour) {
    EXPECT_EQ(kd_text(7, 0), "7.00");
    EXPECT_EQ(kd_text(3, 2), "1.50");
    EXPECT_EQ(kd_text(0, 0), "0.00");

    session::Rules dm, timed, elim;
    timed.time_limit = 300;
    elim.mode = 4;
    const struct {
        const session::Rules* rules;
        const char* time;
        bool red;
    } clocks[] = {{&dm, "0:42", false},     {&timed, "0:42", true}, {&elim, "0:42", true},
                  {&timed, "10:00", false}, {&timed, "0", false},   {&timed, "1:00", false},
                  {nullptr, "0:05", false}, {&elim, "", false}};
    for (auto [rules, time, red] : clocks) EXPECT_EQ(clock_red(rules, time), red) << time;

    // Without a time limit the last minute is red only in the round modes.
    const bool round[18] = {false, false, false, false, true,  true, true,  false, false,
                            false, true,  false, true,  false, true, false, true,  false};
    for (std::uint8_t mode = 0; mode < 18; ++mode) {
        session::Rules r;
        r.mode = mode;
        EXPECT_EQ(clock_red(&r, "0:42"), round[mode]) << int(mode);
    }
}

// The strip's texts and cells in a world: deathmatch shows YOU and LEAD, a team clock RED and
// BLUE, duel neither; an empty time hides the row, an empty caption the caption line.
TEST(TopReadout, ModesSwitchTheCells) {
    engine::World w;
    const Entity me = w.spawn(game::Score{3, 2}, game::Player{});
    w.spawn(game::Score{9, 1});
    w.spawn(game::Score{4, 0});
    auto text = [&](std::uint8_t part) {
        return w.spawn(engine::ui::Text{}, engine::ui::TextColor{}, Part{part});
    };
    auto slot = [&](std::uint8_t s) { return w.spawn(engine::ui::Node{}, Slot{s}); };
    Entity texts[10];
    for (std::uint8_t i = 0; i < 10; ++i) texts[i] = text(i);
    const Entity solo = slot(0), teams = slot(1), row = slot(2), caption = slot(3);
    auto sys = test_support::add_system(w, &readout);
    auto read = [&](std::uint8_t i) { return w.get<engine::ui::Text>(texts[i])->text; };
    auto shown = [&](Entity e) {
        return w.get<engine::ui::Node>(e)->display == engine::ui::Display::Flex;
    };

    sys.run();  // no rules, clock or launch record
    EXPECT_EQ(read(0), "");
    EXPECT_EQ(read(1), "3");
    EXPECT_EQ(read(3), "1.50");
    EXPECT_EQ(read(5), "9");
    EXPECT_FALSE(shown(solo));
    EXPECT_FALSE(shown(row));

    w.insert_resource(session::Rules{});
    phase::Launch launch;
    launch.setup.map = "mansion";
    w.insert_resource(launch);
    session::Clock clock;
    clock.timer = "0:30";
    w.insert_resource(clock);
    sys.run();
    EXPECT_EQ(read(0), "Deathmatch · mansion");
    EXPECT_EQ(read(8), "0:30");
    EXPECT_TRUE(shown(solo));
    EXPECT_FALSE(shown(teams));
    EXPECT_TRUE(shown(row));
    EXPECT_FALSE(shown(caption));

    w.resource_mut<session::Rules>()->mode = 1;
    w.resource_mut<session::Clock>()->score = std::pair{5u, 7u};
    w.resource_mut<session::Clock>()->headline = "first to 20";
    sys.run();
    EXPECT_EQ(read(0), "Team DM · mansion");
    EXPECT_EQ(read(6), "5");
    EXPECT_EQ(read(7), "7");
    EXPECT_FALSE(shown(solo));
    EXPECT_TRUE(shown(teams));
    EXPECT_TRUE(shown(caption));
    EXPECT_EQ(read(9), "first to 20");

    w.resource_mut<session::Rules>()->mode = 6;
    w.resource_mut<session::Clock>()->score.reset();
    w.resource_mut<session::Clock>()->timer.clear();
    sys.run();
    EXPECT_FALSE(shown(solo));
    EXPECT_FALSE(shown(teams));
    EXPECT_FALSE(shown(row));
    EXPECT_EQ(read(6), "");

    // Two local players: the player's values fall back to zero.
    w.spawn(game::Score{1, 1}, game::Player{});
    sys.run();
    EXPECT_EQ(read(1), "0");
    EXPECT_EQ(read(3), "0.00");
    (void)me;
}

// The four score cells as built: padding, plate colour, caption and value colours.
TEST(TopStrip, TheScoreCellsAsBuilt) {
    engine::World w;
    w.spawn(hud::Root{}, engine::ui::Node{});
    test_support::add_system(w, &spawn).run();
    const glm::vec4 dark{0.078f, 0.031f, 0.012f, 1};
    const struct {
        std::uint8_t part;
        const char* caption;
        float left, right;
        glm::vec4 plate, caption_colour, value_colour;
    } cells[] = {
        {4, "YOU", 10, 14, {1.0f, 0.416f, 0.122f, 0.9f}, dark, dark},
        {6, "RED", 10, 14, {1.0f, 0.4f, 0.34f, 0.9f}, dark, dark},
        {5,
         "LEAD",
         14,
         10,
         {0.02f, 0.025f, 0.03f, 0.65f},
         {0.545f, 0.561f, 0.592f, 1},
         {0.914f, 0.906f, 0.886f, 1}},
        {7, "BLUE", 14, 10, {0.4f, 0.68f, 1.0f, 0.9f}, dark, dark},
    };
    for (const auto& c : cells) {
        std::optional<Entity> value;
        for (auto [e, part] : engine::Query<Entity, const Part&>(w))
            if (part.value == c.part) value = e;
        ASSERT_TRUE(value) << c.caption;
        EXPECT_EQ(w.get<engine::ui::TextColor>(*value)->color, c.value_colour) << c.caption;
        const Entity cell = w.get<engine::Parent>(*value)->entity;
        const auto& node = *w.get<engine::ui::Node>(cell);
        EXPECT_EQ(node.padding.left, engine::ui::px(c.left)) << c.caption;
        EXPECT_EQ(node.padding.right, engine::ui::px(c.right)) << c.caption;
        EXPECT_EQ(node.padding.top, engine::ui::px(3)) << c.caption;
        const auto& kids = w.get<engine::Children>(cell)->list;
        ASSERT_EQ(kids.size(), 3u) << c.caption;
        EXPECT_EQ(w.get<engine::ui::ImageNode>(kids[0])->color, hud::srgb(c.plate)) << c.caption;
        EXPECT_EQ(w.get<engine::ui::Text>(kids[1])->text, c.caption);
        EXPECT_EQ(w.get<engine::ui::TextColor>(kids[1])->color, c.caption_colour) << c.caption;
    }
}
