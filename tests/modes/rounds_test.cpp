// The round cycle: waiting for enough characters, the set-up with teams, VIPs, spies and start
// points, the ready time, the fight's outcome with its texts and score, the end-of-round wait,
// the next round and the end of the series.
#include "fixture.hpp"

namespace modes_test {
namespace {

using game::Team;

struct Rounds : ModeWorld {
    Sys sys = add_system(w, &modes::rounds);
    explicit Rounds(std::uint8_t mode) : ModeWorld(mode) {
        rules().ready_time = 2.0f;
        rules().round_time = 10.0f;
        rules().protect_time = 1.0f;
        spawns().solo = {{{0, 0, 0}, {0, 0, -1}}, {{5, 0, 0}, {0, 0, -1}}, {{9, 0, 0}, {0, 0, -1}}};
        spawns().team1 = {{{-20, 0, 0}, {1, 0, 0}}, {{-20, 0, 8}, {1, 0, 0}}};
        spawns().team2 = {{{20, 0, 0}, {-1, 0, 0}}, {{20, 0, 8}, {-1, 0, 0}}};
    }
    // One frame of the rules, then the driver's part: the dead whose timer ran out come back
    // at their spawn point.
    void frame(float dt = 0.1f) {
        tick(dt);
        sys.run();
        std::vector<Entity> back;
        for (auto [e, dead] : engine::Query<Entity, const game::Dead&>(w))
            if (dead.respawn_in <= 0.0f) back.push_back(e);
        for (Entity e : back) {
            if (const auto* at = w.get<game::SpawnAt>(e))
                w.get_mut<engine::Transform>(e)->translation = at->position;
            w.remove<game::Dead>(e);
        }
    }
    // Frames until the state is `state` (at most `seconds`).
    void until(std::uint8_t state, float seconds = 30.0f) {
        for (float t = 0; t < seconds && round().state != state; t += 0.1f) frame();
        ASSERT_EQ(round().state, state);
    }
    void run(float seconds) {
        for (float t = 0; t < seconds; t += 0.1f) frame();
    }
    void kill(Entity e) { w.insert(e, game::Dead{1'000'000.0f}); }
    bool dead(Entity e) { return w.has<game::Dead>(e); }
    glm::vec3 at(Entity e) { return w.get<engine::Transform>(e)->translation; }
    std::size_t new_rounds() { return sent<game::NewRound>().size(); }
};

TEST(Rounds, AnEliminationMatchFromItsFirstRoundToTheLimit) {
    Rounds r(session::Elimination);
    r.rules().score_limit = 2;
    const Entity me = r.character("Me", Team::red(), true);
    const Entity mate = r.character("Mate", Team::red());
    const Entity x = r.character("X", Team::blue()), y = r.character("Y", Team::blue());

    r.frame();
    EXPECT_EQ(r.round().number, 1u);
    EXPECT_EQ(r.round().state, 0);
    EXPECT_EQ(r.new_rounds(), 1u);
    // Everybody starts at its team's points, spread apart, protected through the ready time.
    EXPECT_EQ(r.at(me).x, -20.0f);
    EXPECT_EQ(r.at(x).x, 20.0f);
    EXPECT_NE(r.at(me), r.at(mate));
    EXPECT_EQ(r.w.get<game::Protected>(me)->left, 3.0f);

    r.until(1, 2.5f);
    EXPECT_NEAR(r.round().timer, 0.0f, 1e-6f);
    r.frame();
    EXPECT_EQ(r.round().state, 1);  // both sides standing: the fight goes on

    r.kill(x);
    r.kill(y);
    r.frame();
    EXPECT_EQ(r.round().state, 2);
    EXPECT_EQ(r.round().headline, "ROUND WON");
    EXPECT_EQ(r.round().detail, "RED TEAM wins the round    RED 1 : 0 BLUE");

    // After the wait the next round revives the fallen.
    r.until(0, 4.5f);
    EXPECT_EQ(r.round().number, 2u);
    EXPECT_EQ(r.new_rounds(), 1u);
    EXPECT_FALSE(r.dead(x));

    r.until(1);
    r.kill(me);
    r.kill(mate);
    r.frame();
    EXPECT_EQ(r.round().headline, "ROUND LOST");
    EXPECT_EQ(r.round().detail, "BLUE TEAM wins the round    RED 1 : 1 BLUE");
    r.until(0, 4.5f);
    r.until(1);
    r.kill(x);
    r.kill(y);
    r.frame();
    r.until(3, 4.5f);  // two wins: no further round
    EXPECT_EQ(r.round().number, 3u);
    r.new_rounds();
    r.run(5.0f);
    EXPECT_EQ(r.round().state, 3);
    EXPECT_EQ(r.new_rounds(), 0u);
}

TEST(Rounds, ATeamRoundOutOfTimeGoesToTheSideWithMoreStanding) {
    struct Case {
        int red_down, blue_down;
        const char* headline;
        const char* detail;
    } cases[] = {
        {0, 0, "ROUND DRAWN", "Nobody wins the round    RED 0 : 0 BLUE"},
        {0, 1, "ROUND WON", "RED TEAM wins the round    RED 1 : 0 BLUE"},
    };
    for (const Case& c : cases) {
        Rounds r(session::Clanwar);
        std::vector<Entity> red = {r.character("Me", Team::red(), true),
                                   r.character("R", Team::red())};
        std::vector<Entity> blue = {r.character("B1", Team::blue()),
                                    r.character("B2", Team::blue()),
                                    r.character("B3", Team::blue())};
        r.until(1);
        for (int i = 0; i < c.red_down; ++i) r.kill(red[i]);
        for (int i = 0; i < 1 + c.blue_down; ++i) r.kill(blue[i]);
        r.until(2, 10.5f);
        EXPECT_EQ(r.round().headline, c.headline);
        EXPECT_EQ(r.round().detail, c.detail);
    }
}

TEST(Rounds, WaitsForTeamsAndPlaysFreeWhenOneSideIsMissing) {
    Rounds wait(session::Elimination);
    wait.character("Me", Team::red(), true);
    const Entity late = wait.character("Late");
    wait.character("B", Team::blue());
    wait.frame();
    EXPECT_EQ(wait.round().number, 0u);
    EXPECT_EQ(wait.round().state, 0);
    wait.w.insert(late, Team::blue());
    wait.frame();
    EXPECT_EQ(wait.round().number, 1u);

    Rounds lonely(session::Elimination);
    lonely.character("Me", Team::red(), true);
    lonely.character("Mate", Team::red());
    lonely.frame();
    EXPECT_EQ(lonely.round().state, 3);  // free play
    EXPECT_EQ(lonely.round().number, 0u);
}

TEST(Rounds, AFixedStartKeepsTheLivingWhereTheyStandInTheFirstRound) {
    Rounds r(session::Elimination);
    actor::PlayerSetup setup;
    setup.at = glm::vec3(3, 0, 3);
    r.w.insert_resource(setup);
    const Entity me = r.character("Me", Team::red(), true, {3, 0, 3});
    const Entity b = r.character("B", Team::blue(), false, {1, 0, 1});
    r.frame();
    EXPECT_EQ(r.at(me), glm::vec3(3, 0, 3));
    EXPECT_EQ(r.at(b), glm::vec3(1, 0, 1));
    EXPECT_TRUE(r.w.has<game::Protected>(b));
    r.until(1);
    r.kill(b);
    r.until(0, 6.0f);  // later rounds use the spawn points
    EXPECT_EQ(r.at(b).x, 20.0f);
}

TEST(Rounds, AssassinateCrownsAVipPerTeamAndLosesWithIt) {
    Rounds r(session::Assassinate);
    std::vector<Entity> red = {r.character("Me", Team::red(), true), r.character("R2", Team::red()),
                               r.character("R3", Team::red())};
    std::vector<Entity> blue;
    for (const char* n : {"B1", "B2", "B3", "B4"}) blue.push_back(r.character(n, Team::blue()));
    r.frame();
    // Round 1: red list[5 mod 3], blue list[(5 + 3) mod 4].
    EXPECT_EQ(r.name(red[2]), "R3 [VIP]");
    EXPECT_EQ(r.name(blue[0]), "B1 [VIP]");
    EXPECT_TRUE(r.w.has<game::Vip>(red[2]));
    ASSERT_TRUE(r.w.has<modes::VipTag>(blue[0]));
    EXPECT_EQ(r.w.get<modes::VipTag>(blue[0])->name, "B1");
    EXPECT_FALSE(r.w.has<game::Vip>(red[0]));

    r.until(1);
    r.kill(red[0]);  // no VIP: the round goes on
    r.kill(blue[1]);
    r.frame();
    EXPECT_EQ(r.round().state, 1);
    r.kill(blue[0]);  // the blue VIP falls: red wins with two blue standing
    r.frame();
    EXPECT_EQ(r.round().headline, "ROUND WON");

    r.until(0, 4.5f);
    // Round 2: one VIP a team again, the others by their plain names.
    for (const auto& team : {red, blue}) {
        int vips = 0;
        for (Entity e : team) {
            const auto* tag = r.w.get<modes::VipTag>(e);
            vips += tag != nullptr;
            EXPECT_EQ(r.w.has<game::Vip>(e), tag != nullptr);
            if (tag) {
                EXPECT_EQ(r.name(e), tag->name + " [VIP]");
            } else {
                EXPECT_EQ(r.name(e).find('['), std::string::npos) << r.name(e);
            }
        }
        EXPECT_EQ(vips, 1);
    }
}

TEST(Rounds, ADuelLinesUpThePlayerFirstAndSitsTheRestOut) {
    Rounds r(session::Duel);
    const Entity me = r.character("Me", {}, true);
    const Entity x = r.character("X");
    const Entity y = r.character("Y");  // the same generation, a higher index: before X
    r.frame();
    ASSERT_EQ(r.round().queue, (std::deque<Entity>{me, y, x}));
    EXPECT_TRUE(r.dead(x));
    EXPECT_EQ(*r.w.get<engine::Visibility>(x), engine::Visibility::Hidden);
    EXPECT_EQ(*r.w.get<Team>(me), Team::red());
    EXPECT_EQ(*r.w.get<Team>(y), Team::blue());
    // The two fighters start at their sides' points, not the solo ones.
    EXPECT_EQ(r.at(me).x, -20.0f);
    EXPECT_EQ(r.at(y).x, 20.0f);

    // Won on health by time: one more kill for the winner, the loser to the back.
    r.until(1);
    r.w.get_mut<game::Vitals>(me)->hp = 40.0f;
    r.until(2, 10.5f);
    EXPECT_EQ(r.round().headline, "ROUND LOST");
    EXPECT_EQ(r.round().detail, "Y wins on health    Next: Y vs X");
    EXPECT_EQ(r.w.get<game::Score>(y)->kills, 1u);
    EXPECT_EQ(r.round().queue, (std::deque<Entity>{y, x, me}));

    // Round 2: Y against X; the player sits out; a knock-out; then a draw by time.
    r.until(0, 4.5f);
    EXPECT_TRUE(r.dead(me));
    EXPECT_FALSE(r.dead(x));
    r.until(1);
    r.kill(y);
    r.frame();
    EXPECT_EQ(r.round().headline, "X WINS");
    EXPECT_EQ(r.round().detail, "X wins the duel    Next: X vs Me");
    EXPECT_EQ(r.round().queue, (std::deque<Entity>{x, me, y}));
    r.until(0, 4.5f);
    r.until(1);
    r.w.get_mut<game::Vitals>(me)->hp = 100.0f;  // the driver's revival would have healed
    r.until(2, 10.5f);                           // both at full health
    EXPECT_EQ(r.round().headline, "ROUND DRAWN");
    EXPECT_EQ(r.round().detail, "Both go to the back of the line    Next: Y vs X");
    EXPECT_EQ(r.round().queue, (std::deque<Entity>{y, x, me}));
}

// A duel line cut to one fighter is no duel: the round is settled as an elimination round by
// the teams the set-up gave, with no kill for a win by time and the line left as it stands.
TEST(Rounds, ADuelWithOneFighterLeftIsSettledByTheTeams) {
    struct Case {
        bool blue_falls;
        const char* headline;
        const char* detail;
    } cases[] = {
        // One standing on each side at the round time: drawn, though the player is down to 40.
        {false, "ROUND DRAWN", "Nobody wins the round    RED 0 : 0 BLUE"},
        {true, "ROUND WON", "RED TEAM wins the round    RED 1 : 0 BLUE"},
    };
    for (const Case& c : cases) {
        Rounds r(session::Duel);
        const Entity me = r.character("Me", {}, true);
        const Entity y = r.character("Y");
        r.until(1);
        ASSERT_EQ(*r.w.get<Team>(y), Team::blue());
        r.round().queue = {me};
        r.w.get_mut<game::Vitals>(me)->hp = 40.0f;
        if (c.blue_falls) r.kill(y);
        r.until(2, 10.5f);
        EXPECT_EQ(r.round().headline, c.headline) << c.blue_falls;
        EXPECT_EQ(r.round().detail, c.detail) << c.blue_falls;
        EXPECT_EQ(r.w.get<game::Score>(me)->kills + r.w.get<game::Score>(y)->kills, 0u);
        EXPECT_EQ(r.round().queue, (std::deque<Entity>{me}));
    }
}

TEST(Rounds, ATournamentOfThreeEndsWithItsLastFighter) {
    Rounds r(session::Tournament);
    const Entity a = r.character("Ann", {}, true);
    const Entity c = r.character("Cy");
    const Entity b = r.character("Bo");
    r.frame();
    ASSERT_EQ(r.round().queue, (std::deque<Entity>{a, b, c}));
    r.until(1);
    r.kill(b);
    r.frame();
    EXPECT_EQ(r.round().queue, (std::deque<Entity>{c, a}));
    EXPECT_EQ(r.round().detail, "Ann advances (knockout)    Next: Cy vs Ann");

    // Cy beats Ann on damage dealt while the time runs out.
    r.until(0, 4.5f);
    EXPECT_TRUE(r.round().tally.empty());
    r.until(1);
    r.round().tally = {{c, 30.0f}, {a, 20.0f}};
    r.until(2, 10.5f);
    EXPECT_EQ(r.round().headline, "ROUND LOST");
    EXPECT_EQ(r.round().queue, (std::deque<Entity>{c}));
    EXPECT_EQ(r.round().result, "DEFEAT");
    EXPECT_EQ(r.round().detail, "Cy wins the tournament");
    r.until(3, 4.5f);
}

TEST(Rounds, ATournamentPlayerKnockedOutWithOthersLeftIsToldSo) {
    Rounds r(session::Tournament);
    const Entity me = r.character("Me", {}, true);
    r.character("D");
    r.character("C");
    const Entity b = r.character("B");
    r.frame();
    ASSERT_EQ(r.round().queue[1], b);
    r.until(1);
    r.kill(me);
    r.frame();
    EXPECT_EQ(r.round().headline, "ROUND LOST");
    EXPECT_EQ(r.round().detail, "You are out of the tournament    Next: C vs D");
    EXPECT_FALSE(r.round().result);
}

modes::SpyCfg spy_table() {
    modes::SpyCfg cfg;
    cfg.rows = {{2, 1, 150.0f, 1, 2, 3}, {5, 2, 120.0f, 2, 3, 4}, {8, 3, 100.0f, 3, 4, 5}};
    cfg.minPlayer = 2;
    cfg.DefaultRating = 10.0f;
    cfg.SelectedRating = 0.0f;
    cfg.MaximumRating = 20.0f;
    cfg.MinimumRating = 1.0f;
    cfg.selectSpyTime = 0.5f;
    cfg.RounFinishWaitTime = 2.0f;
    cfg.STUN = 2;
    cfg.MINE = 1;
    cfg.locate_after = 3.0f;
    return cfg;
}

TEST(Rounds, ASpyDrawLeavesAtLeastOneTracker) {
    Rounds r(session::Spy);
    modes::SpyCfg cfg = spy_table();
    cfg.rows = {{2, 2, 150.0f, 1, 2, 3}};  // a row asking for as many spies as players
    r.w.insert_resource(cfg);
    r.character("Me", {}, true);
    r.character("A");
    r.frame();
    r.until(0, 1.0f);
    for (int i = 0; i < 6 && r.round().number == 0; ++i) r.frame();
    ASSERT_EQ(r.round().number, 1u);
    EXPECT_EQ(r.round().spies.size(), 1u);
}

TEST(Rounds, ASpyRoundDrawsSpiesArmsBothSidesAndUnmasksTheSpies) {
    Rounds r(session::Spy);
    r.w.insert_resource(spy_table());
    std::vector<Entity> all = {r.character("Me", {}, true)};
    for (const char* n : {"A", "B", "C", "D"}) all.push_back(r.character(n));
    r.frame();
    EXPECT_EQ(r.round().number, 0u);  // the draw waits for selectSpyTime
    r.until(0, 1.0f);
    for (int i = 0; i < 6 && r.round().number == 0; ++i) r.frame();
    ASSERT_EQ(r.round().number, 1u);
    ASSERT_EQ(r.round().spies.size(), 2u);                           // the row for five
    for (Entity e : all) EXPECT_EQ(r.round().ratings.at(e), 10.0f);  // round 1: the default
    std::vector<Entity> spies, trackers;
    for (Entity e : all) {
        const bool spy =
            std::find(r.round().spies.begin(), r.round().spies.end(), e) != r.round().spies.end();
        (spy ? spies : trackers).push_back(e);
        EXPECT_EQ(r.w.has<modes::Spy>(e), spy);
        EXPECT_EQ(*r.w.get<Team>(e), Team::red());  // all start as trackers
        EXPECT_EQ(r.w.get<game::Vitals>(e)->max_hp, spy ? 120.0f : 100.0f);
    }

    // The ready time: each side its own kit, the trackers' without mines.
    const auto ready = r.sent<game::Equip>();
    ASSERT_EQ(ready.size(), 5u);
    for (const game::Equip& kit : ready) {
        const bool spy = r.w.has<modes::Spy>(kit.target);
        ASSERT_EQ(kit.items.size(), 4u);
        EXPECT_EQ(kit.items[0].item, spy ? 601006u : 2010000u);
        EXPECT_EQ(kit.items[3].item, spy ? 2200001u : 601004u);
    }

    r.until(1);
    const auto kits = r.sent<game::Equip>();
    ASSERT_EQ(kits.size(), 5u);
    for (const game::Equip& kit : kits) {
        const bool spy = r.w.has<modes::Spy>(kit.target);
        // The row for five: LIGHT 2, ICE 3, SMOKE 4; the table's STUN 2 and MINE 1.
        using Entry = std::pair<std::uint32_t, std::optional<std::uint32_t>>;
        const std::vector<Entry> spy_kit = {
            {601006, std::nullopt}, {601003, 3}, {2200002, 4}, {2200001, 2}};
        const std::vector<Entry> tracker_kit = {{2010000, std::nullopt},
                                                {2050000, std::nullopt},
                                                {2100001, std::nullopt},
                                                {601004, 2},
                                                {601005, 1}};
        std::vector<Entry> got;
        for (const game::EquipItem& i : kit.items) got.push_back({i.item, i.rounds});
        EXPECT_EQ(got, spy ? spy_kit : tracker_kit);
    }

    for (int i = 0; i < 31; ++i) r.frame();  // past locate_after
    EXPECT_TRUE(r.round().revealed);
    for (Entity s : spies) {
        ASSERT_TRUE(r.w.has<modes::VipTag>(s));
        EXPECT_EQ(r.name(s), r.w.get<modes::VipTag>(s)->name + " [SPY]");
        EXPECT_EQ(*r.w.get<Team>(s), Team::blue());
        EXPECT_TRUE(r.w.has<modes::Located>(s));
    }
    EXPECT_GT(r.round().notice_until, r.round().timer);
    EXPECT_LE(r.round().notice_until, r.round().timer + 4.0f);
    EXPECT_TRUE(r.round().tracker_notice.starts_with(
        "The Spies' locations have been successfully triangulated; you must hurry!\n"));

    // Every spy down: the trackers win, the spies' names below the score.
    for (Entity s : spies) r.kill(s);
    r.frame();
    EXPECT_EQ(r.round().state, 2);
    const bool me_spy = spies[0] == all[0] || spies[1] == all[0];
    EXPECT_EQ(r.round().headline, me_spy ? "ROUND LOST" : "ROUND WON");
    EXPECT_TRUE(
        r.round().detail.starts_with("TRACKERS win the round    TRACKERS 1 : 0 SPIES\n"
                                     "Spy's Identity: "));
    EXPECT_EQ(r.round().won + r.round().lost, 1u);
}

// Trackers and spies still standing when the round time runs out: the spies win, after the
// reveal, and their names follow the score.
TEST(Rounds, ASpyRoundOutOfTimeGoesToTheSpies) {
    Rounds r(session::Spy);
    r.w.insert_resource(spy_table());
    const char* labels[] = {"Me", "A", "B", "C", "D"};
    std::vector<Entity> all = {r.character("Me", {}, true)};
    for (int i = 1; i < 5; ++i) all.push_back(r.character(labels[i]));
    r.until(1, 5.0f);
    const std::vector<Entity> spies = r.round().spies;
    ASSERT_EQ(spies.size(), 2u);
    const auto is_spy = [&](Entity e) { return std::count(spies.begin(), spies.end(), e) > 0; };
    r.kill(*std::find_if(all.begin(), all.end(), [&](Entity e) { return !is_spy(e); }));
    r.run(9.8f);
    ASSERT_EQ(r.round().state, 1);  // not before the round time
    r.until(2, 0.5f);
    const bool me_spy = is_spy(all[0]);
    EXPECT_EQ(r.round().headline, me_spy ? "ROUND WON" : "ROUND LOST");
    EXPECT_EQ(r.round().won, me_spy ? 1u : 0u);
    EXPECT_EQ(r.round().lost, me_spy ? 0u : 1u);
    EXPECT_EQ(r.round().wins, (std::array<std::uint32_t, 2>{0, 1}));
    // The spies' own names, in the characters' order.
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i)
        if (is_spy(all[i])) names.push_back(labels[i]);
    ASSERT_EQ(names.size(), 2u);
    const std::string head = "SPIES win the round    TRACKERS 0 : 1 SPIES\nSpy's Identity: ";
    EXPECT_TRUE(r.round().detail == head + names[0] + ", " + names[1] ||
                r.round().detail == head + names[1] + ", " + names[0])
        << r.round().detail;
}

// The wait after a round (4 s, the spy table's in spy mode), then the next round or, at the
// score limit, the end; spy and infected count the local player's rounds won and lost.
TEST(Rounds, AfterTheWaitTheNextRoundOrTheEndAtTheLimit) {
    struct Case {
        std::uint8_t mode;
        std::optional<std::uint32_t> limit;
        int wait_frames;
    } cases[] = {
        {session::Elimination, std::nullopt, 40},
        {session::Spy, std::nullopt, 20},
        {session::Spy, 1, 20},
        {session::Infected, std::nullopt, 40},
        {session::Infected, 1, 40},
    };
    for (const Case& c : cases) {
        Rounds r(c.mode);
        r.rules().score_limit = c.limit;
        const bool spy = c.mode == session::Spy;
        if (spy) r.w.insert_resource(spy_table());
        const bool red = c.mode == session::Elimination;
        std::vector<Entity> all = {r.character("Me", red ? Team::red() : Team::blue(), true)};
        for (const char* n : {"A", "B", "C", "D"}) all.push_back(r.character(n, Team::blue()));
        r.until(1, 5.0f);
        const std::vector<Entity> first_spies = r.round().spies;
        // Elimination: the blue side falls; spy: the spies fall; infected: the time runs out.
        if (!spy && red)
            for (std::size_t i = 1; i < all.size(); ++i) r.kill(all[i]);
        for (Entity s : first_spies) r.kill(s);
        r.until(2, 11.0f);
        const std::string what = std::to_string(c.mode) + (c.limit ? " with a limit" : "");
        for (int i = 0; i < c.wait_frames - 2; ++i) r.frame();
        EXPECT_EQ(r.round().state, 2) << what;  // still waiting, 0.2 s before its end
        for (int i = 0; i < 3; ++i) r.frame();
        EXPECT_EQ(r.round().state, c.limit ? 3 : 0) << what;
        EXPECT_EQ(r.round().number, c.limit ? 1u : 2u) << what;
        if (!spy || c.limit) continue;
        // From round 2 on the spies of the last round rate lowest: others are drawn. The
        // others climb by half of 20 - 10.
        for (Entity e : all)
            EXPECT_EQ(r.round().ratings.at(e),
                      std::count(first_spies.begin(), first_spies.end(), e) ? 0.0f : 15.0f);
        ASSERT_EQ(r.round().spies.size(), 2u);
        for (Entity s : r.round().spies)
            EXPECT_EQ(std::count(first_spies.begin(), first_spies.end(), s), 0);
    }
}

TEST(Rounds, ADrawnTournamentFightIsFoughtAgainByTheSamePair) {
    Rounds r(session::Tournament);
    const Entity a = r.character("Ann", {}, true);
    const Entity c = r.character("Cy");
    const Entity b = r.character("Bo");
    r.until(1);
    ASSERT_EQ(r.round().queue, (std::deque<Entity>{a, b, c}));
    r.kill(a);
    r.kill(b);
    r.frame();
    EXPECT_EQ(r.round().headline, "ROUND DRAWN");
    EXPECT_EQ(r.round().queue, (std::deque<Entity>{a, b, c}));
    EXPECT_EQ(r.round().detail, "Drawn: fight again    Next: Ann vs Bo");
    r.until(0, 4.5f);
    EXPECT_FALSE(r.dead(a));
    EXPECT_FALSE(r.dead(b));
    EXPECT_TRUE(r.dead(c));  // sits it out again
}

TEST(Rounds, AnInfectedRoundWithoutAZombieEndsAtItsTime) {
    Rounds r(session::Infected);
    const Entity me = r.character("Me", Team::blue(), true);
    const Entity b = r.character("B", Team::blue());
    r.until(1);
    r.run(9.0f);  // not before the round time
    EXPECT_EQ(r.round().state, 1);
    r.until(2, 1.5f);
    EXPECT_EQ(r.round().headline, "ROUND WON");
    EXPECT_EQ(r.round().detail, "SURVIVORS win the round    ZOMBIES 0 : 1 SURVIVORS");
    EXPECT_EQ(r.round().won, 1u);

    // With a zombie about, the round ends when the last survivor falls.
    r.until(0, 4.5f);
    r.until(1);
    r.w.insert(b, Team::red());
    r.kill(me);
    r.frame();
    EXPECT_EQ(r.round().headline, "ROUND LOST");
    EXPECT_EQ(r.round().detail, "ZOMBIES win the round    ZOMBIES 1 : 1 SURVIVORS");
    EXPECT_EQ(r.round().lost, 1u);
}

}  // namespace
}  // namespace modes_test
