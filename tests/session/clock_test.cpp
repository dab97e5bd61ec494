/*
 * Runs the session's systems one at a time on a bare MatchWorld and compares the resources,
 * components and sounds they leave behind. The clock is tested by a table: each row prepares a
 * fresh world, runs the system once and checks the texts, score and result. The other system tests
 * mostly run one system several times and change the world in between, because what matters there
 * is what a later run does or leaves alone. A system acts only when run() is called, and reading
 * the sounds uses them up, so the order of calls is part of each test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fixture.hpp"

using namespace vorl;
using namespace session_test;
using engine::Entity;
using game::Team;
using S = std::optional<std::pair<std::uint32_t, std::uint32_t>>;

namespace {

// Team and Player are added only on request. A fighter without a Team is a case of its own, and
// one without Player stands for a bot.
Entity fighter(engine::World& w, const char* name, std::uint32_t kills,
               std::optional<Team> team = {}, bool player = false) {
    Entity e = w.spawn(engine::Name{name}, game::Score{kills, 0});
    if (team) w.insert(e, *team);
    if (player) w.insert(e, game::Player{});
    return e;
}

// One row of the clock table. An empty limit means the match has none; an empty score or result
// means the clock must leave that field empty, not that it goes unchecked.
struct Case {
    const char* what;
    std::uint8_t mode;
    std::optional<std::uint32_t> time_limit, score_limit;
    float elapsed;
    // Runs before the clock system and before elapsed is written, so a value it gave to elapsed
    // would be lost.
    std::function<void(engine::World&, modes::Round&, session::Clock&)> setup;
    const char* headline;
    const char* timer;
    S score;
    std::optional<std::string> result;
};

TEST(SessionClock, TextsScoresAndEndPerMode) {
    using namespace vorl::session;
    auto none = [](engine::World&, modes::Round&, session::Clock&) {};
    // The best score belongs to a bot. A limit of 10 is reached by the bot and gives DEFEAT, a
    // limit of 50 is not reached, and without teams the score pair stays empty.
    auto player7_bot10 = [](engine::World& w, modes::Round&, session::Clock&) {
        fighter(w, "Me", 7, {}, true);
        fighter(w, "Bot", 10);
        fighter(w, "Bot2", 3);
    };
    // Red sums to 2 + 1 = 3 and Blue to 2. If the 9 of the fighter without a team were counted,
    // either side would show it.
    auto teams_3_2 = [](engine::World& w, modes::Round&, session::Clock&) {
        fighter(w, "Me", 2, Team::red(), true);
        fighter(w, "R", 1, Team::red());
        fighter(w, "B", 2, Team::blue());
        fighter(w, "X", 9);  // no team: counts for neither side
    };
    // Builds a setup for the queue modes, where the first two in the queue are the pair named in
    // the headline. The arguments are captured by copy because the returned function runs after
    // this one has ended. There are nine names, so queued must not exceed 9. The timer of 30.5
    // shows only in phase 1; in phase 0 the full round time is expected.
    auto duel_pair = [](std::size_t queued, std::uint32_t number, std::uint8_t phase) {
        return [=](engine::World& w, modes::Round& r, session::Clock&) {
            const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I"};
            for (std::size_t i = 0; i < queued; ++i) r.queue.push_back(fighter(w, names[i], 0));
            r.number = number;
            r.state = phase;
            r.timer = 30.5f;
        };
    };
    // Counting up drops the fraction and counting down rounds up: 59.9 shows 0:59, while 300 - 0.2
    // = 299.8 shows 5:00 and 300 - 299.5 = 0.5 still shows 0:01. So 0:00 appears just when the
    // time is really up.
    const Case cases[] = {
        {"counts up", Dm, {}, {}, 59.9f, none, "", "0:59", {}, {}},
        {"a minute", Dm, {}, {}, 60.0f, none, "", "1:00", {}, {}},
        {"counts down", Dm, 300, {}, 0.2f, none, "", "5:00", {}, {}},
        {"last second", Dm, 300, {}, 299.5f, none, "", "0:01", {}, {}},
        {"time is up, level", Dm, 300, {}, 300.0f, none, "", "0:00", {}, "DRAW"},
        {"bot reaches the limit",
         Dm,
         {},
         10,
         1.0f,
         player7_bot10,
         "first to 10",
         "0:01",
         {},
         "DEFEAT"},
        {"long match", Gladiator, {}, 50, 745.0f, player7_bot10, "first to 50", "12:25", {}, {}},
        {"team sums", Tdm, {}, {}, 1.0f, teams_3_2, "", "0:01", S({3, 2}), {}},
        {"team limit", TeamGladiator, {}, 3, 1.0f, teams_3_2, "", "0:01", S({3, 2}), "VICTORY"},
        {"team time up", Tdm, 1, {}, 1.0f, teams_3_2, "", "0:00", S({3, 2}), "VICTORY"},
        {"before the first round",
         Elimination,
         {},
         {},
         5.0f,
         none,
         "ROUND 1",
         "2:00",
         S({0, 0}),
         {}},
        {"round clock",
         Assassinate,
         {},
         {},
         5.0f,
         [](engine::World&, modes::Round& r, session::Clock&) {
             // The running round counts down from the table's 120 seconds: 120 - 30.5 = 89.5,
             // rounded up to 90, shows 1:30.
             r.number = 2, r.state = 1, r.timer = 30.5f;
         },
         "ROUND 2",
         "1:30",
         S({0, 0}),
         {}},
        {"between rounds the score waits",
         Elimination,
         {},
         2,
         5.0f,
         [](engine::World&, modes::Round& r, session::Clock&) {
             // Two wins meet the limit of 2, yet no result is expected while the state is 2. The
             // next row has the same state, but there the time limit of 5 is used up and the match
             // does end.
             r.state = 2, r.wins = {2, 0}, r.number = 2;
         },
         "ROUND 2",
         "2:00",
         S({2, 0}),
         {}},
        {"between rounds time still ends", Elimination, 5, 2, 5.0f,
         [](engine::World&, modes::Round& r, session::Clock&) {
             // The number is left untouched, and the headline still starts at ROUND 1. With wins
             // of 0 to 2, the second side leads and the result is DEFEAT.
             r.state = 2, r.wins = {0, 2};
         },
         "ROUND 1", "2:00", S({0, 2}), "DEFEAT"},
        {"round wins reach the limit",
         Clanwar,
         {},
         2,
         5.0f,
         [](engine::World&, modes::Round& r, session::Clock&) {
             // Here the limit counts because the state is 1. In this mode the wins stand in the
             // headline, and the score pair stays empty.
             r.state = 1, r.wins = {2, 1}, r.number = 3;
         },
         "2 : 1   ROUND 3",
         "2:00",
         {},
         "VICTORY"},
        {"round rules decide",
         Spy,
         {},
         {},
         5.0f,
         [](engine::World&, modes::Round& r, session::Clock&) {
             // A result already written in the round is taken over word for word. The headline
             // shows won and lost, not the wins.
             r.state = 3, r.result = "SPIES WIN", r.won = 1, r.lost = 2;
         },
         "YOU 1 : 2 THEM   ROUND 1",
         "2:00",
         {},
         "SPIES WIN"},
        {"duel before round 1", Duel, {}, {}, 5.0f, duel_pair(2, 0, 0), "", "0:05", {}, {}},
        {"duel pair", Duel, {}, {}, 5.0f, duel_pair(3, 2, 1), "ROUND 2   A vs B", "1:30", {}, {}},
        {"duel decided", Duel, {}, {}, 5.0f, duel_pair(3, 2, 3), "", "0:05", {}, {}},
        {"quarterfinal",
         Tournament,
         {},
         {},
         5.0f,
         duel_pair(6, 1, 0),
         "QUARTERFINAL   A vs B",
         "2:00",
         {},
         {}},
        {"semifinal",
         Tournament,
         {},
         {},
         5.0f,
         duel_pair(4, 1, 0),
         "SEMIFINAL   A vs B",
         "2:00",
         {},
         {}},
        {"final", Tournament, {}, {}, 5.0f, duel_pair(2, 1, 0), "FINAL   A vs B", "2:00", {}, {}},
        {"round of nine",
         Tournament,
         {},
         {},
         5.0f,
         duel_pair(9, 1, 0),
         "ROUND OF 9   A vs B",
         "2:00",
         {},
         {}},
        {"gone fighter",
         Duel,
         {},
         {},
         5.0f,
         [](engine::World& w, modes::Round& r, session::Clock&) {
             // The first entity has no Name, as when a fighter is gone but still queued; a
             // question mark takes its place and the pair is still shown.
             r.queue = {w.spawn(), fighter(w, "B", 0)};
             r.number = 1;
         },
         "ROUND 1   ? vs B",
         "2:00",
         {},
         {}},
        {"berserker",
         Berserker,
         {},
         5,
         5.0f,
         [](engine::World& w, modes::Round&, session::Clock&) {
             // The marker in the name is cut off for the headline, which already begins with
             // BERSERKER.
             w.insert(fighter(w, "Hunter [BERSERKER]", 1), modes::Berserker{});
         },
         "BERSERKER Hunter   first to 5",
         "0:05",
         {},
         {}},
        {"no berserker", Berserker, {}, {}, 5.0f, none, "BERSERKER -", "0:05", {}, {}},
        {"quest line",
         Quest,
         {},
         {},
         5.0f,
         [](engine::World&, modes::Round&, session::Clock& c) { c.mode_text = "SECTOR 2/4"; },
         "SECTOR 2/4",
         "0:05",
         {},
         {}},
        {"infected line",
         Infected,
         {},
         {},
         5.0f,
         [](engine::World&, modes::Round& r, session::Clock& c) {
             // The mode's own text comes first, and the clock appends the tally from won and lost.
             c.mode_text = "3 ZOMBIES";
             r.won = 1, r.lost = 0;
         },
         "3 ZOMBIES   YOU 1 : 0 THEM",
         "2:00",
         {},
         {}},
        {"training", Training, {}, 1, 5.0f, player7_bot10, "", "0:05", {}, "DEFEAT"},
    };
    EXPECT_EQ(session::Rules{}.round_time, 180.0f);  // unless the set-up gives another
    for (const Case& c : cases) {
        // A new world for each row, so that a result, freeze or pause from one row cannot reach
        // the next.
        MatchWorld m(c.mode);
        m.rules().round_time = 120.0f;  // the table's round clocks
        m.rules().time_limit = c.time_limit;
        m.rules().score_limit = c.score_limit;
        c.setup(m.w, m.round(), *m.w.resource_mut<session::Clock>());
        m.w.resource_mut<session::Clock>()->elapsed = c.elapsed;  // the frames before, at once
        Sys clock = add_system(m.w, &session::clock);
        clock.run();
        EXPECT_EQ(m.clock().headline, c.headline) << c.what;
        EXPECT_EQ(m.clock().timer, c.timer) << c.what;
        EXPECT_EQ(m.clock().score, c.score) << c.what;
        EXPECT_EQ(m.clock().result, c.result) << c.what;
        // Freezing and pausing go with the result: both must be there in every row that ends and
        // absent in every row that goes on.
        EXPECT_EQ(m.frozen(), c.result.has_value()) << c.what;
        EXPECT_EQ(m.paused(), c.result.has_value()) << c.what;
    }
}

// After the first run has decided the match, the scores are turned round. A clock that judged
// again would find the bot's 5 kills over the limit of 1 and report DEFEAT.
TEST(SessionClock, FinalOnceDecided) {
    MatchWorld m(session::Dm);
    m.rules().score_limit = 1;
    Entity me = fighter(m.w, "Me", 1, {}, true);
    // A whole second per run: with no time passing, the check that elapsed stands still would
    // prove nothing.
    m.w.resource_mut<engine::Time<>>()->delta_ns = 1'000'000'000;
    Sys clock = add_system(m.w, &session::clock);
    clock.run();
    ASSERT_EQ(m.clock().result, "VICTORY");
    // A copy, since clock() returns a reference into the world and would show the values after the
    // second run.
    const session::Clock before = m.clock();
    m.w.get_mut<game::Score>(me)->kills = 0;
    fighter(m.w, "Bot", 5);
    clock.run();
    EXPECT_EQ(m.clock().result, "VICTORY");
    EXPECT_EQ(m.clock().elapsed, before.elapsed);
    EXPECT_EQ(m.clock().timer, before.timer);
}

TEST(SessionClock, TimerTextAndSaturation) {
    EXPECT_EQ(session::timer_text(245), "4:05");
    EXPECT_EQ(session::timer_text(720), "12:00");
    EXPECT_EQ(session::timer_text(7), "0:07");
    // Two digits of seconds on either side of ten, and at the minute.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "0:00"},  {9, "0:09"},  {10, "0:10"},  {59, "0:59"},
        {65, "1:05"}, {70, "1:10"}, {119, "1:59"}, {3600, "60:00"}};
    // Minutes are not carried into hours: 3600 seconds read 60:00.
    for (auto [s, text] : cases) EXPECT_EQ(session::timer_text(s), text) << s;
    // Converting a negative, NaN or too large floating value straight to an unsigned integer is
    // undefined in C++, so whole_seconds has to settle these first: the first two give 0, and 1e12
    // stops at the largest 32-bit value.
    EXPECT_EQ(session::whole_seconds(-3), 0u);
    EXPECT_EQ(session::whole_seconds(std::nan("")), 0u);
    EXPECT_EQ(session::whole_seconds(1e12), 4294967295u);
}

TEST(SessionTeams, SidesStayLevelAndThePlayerIsRed) {
    // Gives the pair as red, blue. Whatever is not Red counts as Blue, and entities without a Team
    // are not visited.
    auto count = [](engine::World& w) {
        std::pair<int, int> rb{0, 0};
        for (const game::Team& t : engine::Query<const game::Team&>(w))
            (t == Team::red() ? rb.first : rb.second)++;
        return rb;
    };
    // Equal sides give the next bot to Blue. With the player first and six bots, the sides go 1-0,
    // 1-1, 1-2, 2-2, 2-3, 3-3, 3-4. With the player last, the bots stand at 3-3 and the player
    // makes it 4-3.
    struct Case {
        const char* what;
        std::uint8_t mode;
        int bots;
        bool player_first;
        std::pair<int, int> want;
    } cases[] = {
        {"player and seven bots", session::Tdm, 7, true, {4, 4}},
        {"player first of six bots", session::Elimination, 6, true, {3, 4}},
        {"player last of six bots", session::Clanwar, 6, false, {4, 3}},
        {"deathmatch gives none", session::Dm, 6, true, {0, 0}},
        {"duel gives none", session::Duel, 3, true, {0, 0}},
    };
    for (const Case& c : cases) {
        MatchWorld m(c.mode);
        // The player's table is made before the bots' when the player comes first.
        if (c.player_first) m.w.spawn(game::Player{}, game::Score{});
        for (int i = 0; i < c.bots; ++i) m.w.spawn(game::Score{});
        if (!c.player_first) m.w.spawn(game::Score{}, game::Player{});
        Sys teams = add_system(m.w, &session::teams);
        teams.run();
        EXPECT_EQ(count(m.w), c.want) << c.what;
    }

    // One world through three runs: members who already have a side keep it and count when the
    // newcomers are placed.
    MatchWorld m(session::Tdm);
    const Entity blue = m.w.spawn(game::Score{}, Team::blue());
    Sys teams = add_system(m.w, &session::teams);
    m.w.spawn(game::Score{});  // equal sides after the first: blue stays counted
    teams.run();
    EXPECT_EQ(count(m.w), (std::pair{1, 1}));
    m.w.spawn(game::Score{});  // equal sides: Blue
    teams.run();
    EXPECT_EQ(count(m.w), (std::pair{1, 2}));
    m.w.spawn(game::Score{}, game::Player{});
    m.w.spawn(game::Score{}, game::Player{});  // the player is Red even on the larger side
    // From 1-2 the first player evens the sides at 2-2. A bot would now go to Blue, but the second
    // player is Red as well, which gives 3-2.
    teams.run();
    EXPECT_EQ(count(m.w), (std::pair{3, 2}));
    EXPECT_EQ(*m.w.get<Team>(blue), Team::blue());
}

// The system remembers the phase and number of its last run, so all steps share one Sys; a new one
// would take each phase 0 for a fresh countdown.
TEST(SessionSounds, CountdownOncePerCountdown) {
    MatchWorld m(session::Elimination);
    Sys countdown = add_system(m.w, &session::countdown);
    // Returns the sounds of this run alone, because sounds() moves past what it has read.
    auto step = [&](std::uint8_t phase, std::uint32_t number) {
        m.round().state = phase;
        m.round().number = number;
        countdown.run();
        return m.sounds().size();
    };
    EXPECT_EQ(step(0, 0), 1u);  // the first run finds a countdown
    EXPECT_EQ(step(0, 0), 0u);
    EXPECT_EQ(step(0, 1), 1u);  // a new round in phase 0
    EXPECT_EQ(step(1, 1), 0u);
    EXPECT_EQ(step(2, 1), 0u);
    EXPECT_EQ(step(0, 1), 1u);  // back to 0 from another phase
    // These modes stay silent even on the first run, the one that gave a cue in Elimination.
    for (std::uint8_t mode :
         {session::Dm, session::Tdm, session::Training, session::Blitzkrieg, session::Dynduel}) {
        MatchWorld other(mode);
        Sys c = add_system(other.w, &session::countdown);
        c.run();
        // The cast prints a number; a std::uint8_t would be streamed as a character.
        EXPECT_TRUE(other.sounds().empty()) << int(mode);
    }
}

// The mark follows the result, and any text other than VICTORY or DEFEAT, or none, takes the draw
// cue. The bar needs a gain whose first value is not 0. A tier_up comes with 60 at 310 xp, but not
// with 10 at 260 or 50 at 900000, though the flag is true in all three.
TEST(SessionSounds, ResultCuesWhenTheEndPanelComes) {
    struct Case {
        std::optional<std::string> result;
        std::optional<profile::MatchGain> gain;
        std::optional<std::uint64_t> xp;  // the profile's, when there is one
        std::vector<std::string> cues;
    } cases[] = {
        {"VICTORY",
         profile::MatchGain{60, 60, 2, true},
         310,
         {"result_mark_win", "result_bar", "tier_up"}},
        {"DEFEAT", profile::MatchGain{10, 10, 2, true}, 260, {"result_mark_lose", "result_bar"}},
        {"DRAW", profile::MatchGain{0, 0, 1, false}, 0, {"result_mark_draw"}},
        {"SPIES WIN", {}, 500, {"result_mark_draw"}},
        {{}, profile::MatchGain{5, 0, 1, false}, {}, {"result_mark_draw", "result_bar"}},
        {"VICTORY",
         profile::MatchGain{50, 50, 99, true},
         900000,
         {"result_mark_win", "result_bar"}},
    };
    for (const Case& c : cases) {
        MatchWorld m;
        m.w.resource_mut<session::Clock>()->result = c.result;
        // The gain and the profile are inserted only where the row has them, so the system also
        // runs with either one absent.
        if (c.gain) m.w.insert_resource(*c.gain);
        if (c.xp) {
            profile::Profile p;
            p.xp = *c.xp;
            m.w.insert_resource(p);
        }
        Sys sounds = add_system(m.w, &session::end_sounds);
        sounds.run();
        // A result and a gain alone make no sound; the cues wait for the EndUi entity.
        EXPECT_TRUE(m.sounds().empty());
        // Moves the change tick on, so that the EndUi spawned next counts as newer than the run
        // above.
        m.w.increment_change_tick();
        m.w.spawn(session::EndUi{});
        sounds.run();
        EXPECT_EQ(m.sounds(), c.cues) << c.result.value_or("none");
        // The panel is still there on this run, but its cues must not sound twice.
        sounds.run();
        EXPECT_TRUE(m.sounds().empty());
    }
}

TEST(SessionStart, StartVitalsSetOnlyWhatIsGiven) {
    MatchWorld m;
    // The first value is left empty and the second is 20, so only ap may change: hp stays 100 and
    // max_ap stays 58.
    m.w.insert_resource(session::StartVitals{{}, 20.0f});
    const Entity e = m.w.spawn(game::Vitals{100, 50, 110, 58});
    Sys start = add_system(m.w, &session::start_vitals);
    // Nobody is the player yet. This run must not use up the one-time setting, which is still due
    // when Player is inserted below.
    start.run();
    m.w.increment_change_tick();
    m.w.insert(e, game::Player{});
    start.run();
    const game::Vitals v = *m.w.get<game::Vitals>(e);
    EXPECT_EQ(v.hp, 100.0f);
    EXPECT_EQ(v.ap, 20.0f);
    EXPECT_EQ(v.max_ap, 58.0f);

    // Once: armour lost afterwards stays lost; a character that is not the player is not touched.
    m.w.get_mut<game::Vitals>(e)->ap = 5;
    const Entity bot = m.w.spawn(game::Vitals{100, 50, 100, 50});
    start.run();
    EXPECT_EQ(m.w.get<game::Vitals>(e)->ap, 5.0f);
    EXPECT_EQ(m.w.get<game::Vitals>(bot)->ap, 50.0f);
}

}  // namespace
