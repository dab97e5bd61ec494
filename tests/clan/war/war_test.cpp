// The clan war: the rating over a table of results, the rival choice, the names the characters
// take, the strip's texts and the settlement with its bonus.
#include <gtest/gtest.h>

#include "clan/war/war.hpp"
#include "support/systems.hpp"

namespace vorl::clan {
namespace {

using test_support::add_system;

// The change is K * (score - E), rounded to nearest, where E = 1 / (1 + 10^((rival - own) / 400)).
// For 1000 against 1400 with K 30, E is 1/11: a win gives 30 * 10/11 = 27.3, so 27, and a defeat
// gives -2.7, so -3.
TEST(ClanWarRating, TableOfResults) {
    // The change and the points are checked apart because they part at the floor: 10 points and a
    // defeat report -25, yet the points stop at 0.
    struct Case {
        std::uint32_t own, rival, games;
        const char* result;
        std::int32_t change;
        std::uint32_t points;
    } cases[] = {
        {1000, 1000, 0, "VICTORY", 25, 1025},  {1000, 1000, 0, "DEFEAT", -25, 975},
        {1000, 1000, 0, "DRAW", 0, 1000},      {1000, 1000, 10, "VICTORY", 25, 1025},  // K 50
        {1000, 1000, 11, "VICTORY", 15, 1015},  // K 30 from 11 games
        {1000, 1000, 50, "DEFEAT", -15, 985},  {1000, 1000, 51, "VICTORY", 10, 1010},  // K 20
        {1000, 1400, 20, "VICTORY", 27, 1027},                                         // E = 1/11
        {1000, 1400, 20, "DEFEAT", -3, 997},   {1400, 1000, 20, "VICTORY", 3, 1403},
        {10, 10, 0, "DEFEAT", -25, 0},        // never below 0
        {25, 25, 0, "DEFEAT", -25, 0},        // a sum of 0 stays 0
        {1000, 1000, 0, "TIME UP", 0, 1000},  // anything else is a draw
    };
    for (const Case& c : cases) {
        const Rating r = rate(c.own, c.rival, c.games, result_score(c.result));
        EXPECT_EQ(r.change, c.change) << c.own << " v " << c.rival << " " << c.result;
        EXPECT_EQ(r.points, c.points) << c.own << " v " << c.rival << " " << c.result;
    }
}

TEST(ClanWarRules, RivalWithinTheWindowByGamesElseTheNearest) {
    // Each rival is named after its points; the choice is then checked by points alone.
    const auto named = [](std::vector<std::uint32_t> points) {
        std::vector<Rival> out;
        for (std::uint32_t p : points) out.push_back(Rival{std::to_string(p), {}, 0, 0, p});
        return out;
    };
    // From 1000 points only 900 and 1250 lie within 300, and games modulo 2 picks between them in
    // list order. From 1100 all three are inside, so the divisor becomes 3 and 2 games pick the
    // last.
    const auto near = named({900, 1250, 1400});
    EXPECT_EQ(pick_rival(near, 1000, 3).points, 1250u);  // 3 mod 2
    EXPECT_EQ(pick_rival(near, 1000, 4).points, 900u);
    EXPECT_EQ(pick_rival(near, 1100, 0).points, 900u);  // 1400 is exactly 300 away
    EXPECT_EQ(pick_rival(near, 1100, 2).points, 1400u);
    // Both lie outside the window, so the number of games plays no part and the nearest wins.
    EXPECT_EQ(pick_rival(named({2000, 2500}), 1000, 7).points, 2000u);
    EXPECT_EQ(pick_rival(named({600, 1400}), 1000, 0).points, 600u);  // equally near: the first

    // The player comes first and the mates fill the list up to four, which leaves Dune out. Too
    // few mates give a shorter list, with no padding.
    EXPECT_EQ(collect_members("Mia", {"Aegis", "Basalt", "Corvus", "Dune"}),
              (std::vector<std::string>{"Mia", "Aegis", "Basalt", "Corvus"}));
    EXPECT_EQ(collect_members("Mia", {"Aegis"}), (std::vector<std::string>{"Mia", "Aegis"}));
}

// Side 0 is the player's clan and side 1 the rival. Both start at 1000 points, so E is one half in
// the settlement tests.
ClanWar wolves_against_hawks() {
    ClanWar w;
    w.sides[0] = Side{"Wolves", {"Mia", "Aegis", "Basalt", "Corvus"}, 1, 1, 1000};
    w.sides[1] = Side{"Hawks", {"Ash", "Bolt", "Cinder", "Dagger"}, 2, 2, 1000};
    return w;
}

TEST(ClanWarRules, CharactersTakeTheirClansNames) {
    engine::World w;
    w.insert_resource(wolves_against_hawks());
    auto tag_system = add_system(w, &tag);
    const auto spawn = [&](game::Team team, bool player, const char* name) {
        const engine::Entity e = player ? w.spawn(team, engine::Name{name}, game::Player{})
                                        : w.spawn(team, engine::Name{name});
        return e;
    };
    const engine::Entity me = spawn(game::Team::red(), true, "Mia");
    std::vector<engine::Entity> own, rivals;
    // Four bots share the three names left after Mia, and five rivals share four names, so each
    // team has one character more than its list can name.
    for (int i = 0; i < 4; ++i) own.push_back(spawn(game::Team::red(), false, "Bot"));
    for (int i = 0; i < 5; ++i) rivals.push_back(spawn(game::Team::blue(), false, "Ogre"));
    tag_system.run();
    // Commands queued by the system take effect here, so the names and the Member components are
    // read only after it.
    w.flush_commands();
    const auto name = [&](engine::Entity e) { return w.get<engine::Name>(e)->value; };
    EXPECT_EQ(name(me), "Wolves.Mia");
    EXPECT_EQ(name(own[0]), "Wolves.Aegis");
    EXPECT_EQ(name(own[2]), "Wolves.Corvus");
    EXPECT_EQ(name(own[3]), "Wolves.Bot");  // beyond the list: its own name
    EXPECT_EQ(name(rivals[0]), "Hawks.Ash");
    EXPECT_EQ(name(rivals[3]), "Hawks.Dagger");
    EXPECT_EQ(name(rivals[4]), "Hawks.Ogre");
    ASSERT_NE(w.get<Member>(rivals[0]), nullptr);
    EXPECT_TRUE(w.get<Member>(rivals[0])->rival);
    // Member keeps the bare name, while the Name component carries the clan's prefix.
    EXPECT_EQ(w.get<Member>(own[0])->name, "Aegis");
    EXPECT_FALSE(w.get<Member>(own[0])->rival);
    // Tagged once: a later run does not name them again.
    tag_system.run();
    EXPECT_EQ(name(me), "Wolves.Mia");
}

// A world ready to settle one war: a profile with a clan, the two sides, a clock without a result
// and a gain not yet booked. Tests change the resources between frames and then read the record,
// the texts and the rewards.
struct Settlement {
    engine::World w;
    test_support::Sys settle_system, strip_system;
    engine::Entity own_text, rival_text;
    // How far rewards() has read. Each call returns only what was written since the previous one,
    // so an empty answer means no new reward.
    std::uint64_t cursor = 0;

    // The games go in as wins with no losses, so Settlement(20) starts at 20 to 0 and is rated
    // with K 30.
    explicit Settlement(std::uint32_t games = 0) {
        profile::Profile p = profile::default_profile();
        p.name = "Mia";
        p.clan = ClanRecord{"Wolves", {"Aegis", "Basalt", "Corvus"}, 1, 1, 1000, games, 0};
        w.insert_resource(std::move(p));
        w.insert_resource(wolves_against_hawks());
        w.insert_resource(session::Clock{});
        w.insert_resource(profile::MatchGain{});
        w.init_resource<engine::Messages<game::Reward>>();
        // The number in Points picks the side whose name and points the text shows.
        own_text = w.spawn(Points{0}, engine::ui::Text{});
        rival_text = w.spawn(Points{1}, engine::ui::Text{});
        settle_system = add_system(w, &settle);
        strip_system = add_system(w, &strip);
    }
    // Valid only while the profile has a clan, which the constructor provides.
    ClanRecord& clan() { return *w.resource_mut<profile::Profile>()->clan; }
    // The tick advances before both systems run, and settle goes ahead of strip.
    void frame() {
        w.increment_change_tick();
        settle_system.run();
        strip_system.run();
    }
    std::vector<std::uint32_t> rewards() {
        std::vector<std::uint32_t> out;
        for (const auto* r : w.resource<engine::Messages<game::Reward>>()->collect(cursor))
            out.push_back(r->xp);
        return out;
    }
    std::string text(engine::Entity e) { return w.get<engine::ui::Text>(e)->text; }
};

TEST(ClanWarSettle, WaitsForTheBookedBonusThenSettlesOnce) {
    Settlement s;
    // With no result yet, the strip shows name and points without a change in brackets.
    s.frame();
    EXPECT_EQ(s.text(s.own_text), "Wolves  1000");
    EXPECT_EQ(s.text(s.rival_text), "Hawks  1000");
    // The result and the gain are both in place here, but settling also needs the booked flag.
    // Paying out earlier could halve a bonus that is not final.
    s.w.resource_mut<session::Clock>()->result = "VICTORY";
    s.w.resource_mut<profile::MatchGain>()->xp = 61;
    s.frame();  // the match's bonus is not booked yet
    EXPECT_EQ(s.clan().points, 1000u);
    EXPECT_TRUE(s.rewards().empty());
    s.w.resource_mut<profile::MatchGain>()->booked = true;
    s.frame();
    EXPECT_EQ(s.clan().points, 1025u);
    EXPECT_EQ(s.clan().wins, 1u);
    EXPECT_EQ(s.clan().losses, 0u);
    EXPECT_EQ(s.w.resource<ClanWar>()->settled, 1u);
    EXPECT_EQ(s.w.resource<ClanWar>()->change, 25);
    EXPECT_EQ(s.rewards(), (std::vector<std::uint32_t>{30}));  // half of 61, rounded down
    s.frame();  // the strip shows the settled points; nothing is settled twice
    EXPECT_EQ(s.text(s.own_text), "Wolves  1025 (+25)");
    EXPECT_EQ(s.text(s.rival_text), "Hawks  1000");
    EXPECT_EQ(s.clan().points, 1025u);
    // The earlier call moved the cursor past the 30, so a second payout in the last frame would
    // show up here.
    EXPECT_TRUE(s.rewards().empty());
}

TEST(ClanWarSettle, DefeatAndDraw) {
    for (const char* result : {"DEFEAT", "DRAW"}) {
        // A fresh world for each result, as a settled war is not settled again.
        Settlement s(20);
        s.w.resource_mut<session::Clock>()->result = result;
        s.w.resource_mut<profile::MatchGain>()->booked = true;
        s.w.resource_mut<profile::MatchGain>()->xp = 10;
        s.frame();
        // The second frame lets the strip show the settled points, and would also expose a second
        // settlement: another defeat would take the points below 985.
        s.frame();
        const bool draw = std::string(result) == "DRAW";
        EXPECT_EQ(s.clan().points, draw ? 1000u : 985u) << result;
        // Neither result adds a win, and a draw adds no loss either, so the record stays 20 to 0
        // after it.
        EXPECT_EQ(s.clan().wins, 20u) << result;
        EXPECT_EQ(s.clan().losses, draw ? 0u : 1u) << result;
        EXPECT_EQ(s.text(s.own_text), draw ? "Wolves  1000 (+0)" : "Wolves  985 (-15)");
        // The bonus does not depend on winning: half of 10 is paid after a defeat and after a
        // draw.
        EXPECT_EQ(s.rewards(), (std::vector<std::uint32_t>{5})) << result;
    }
}

}  // namespace
}  // namespace vorl::clan
