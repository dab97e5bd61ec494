/*
 * Checks how a match changes a profile: experience, bounty, medals, loot, the bonus from worn
 * gear, and when the result is saved. Plain rules such as level_for_xp and read_ranks are called
 * directly, while systems run by hand on a bare World, fed through resources and messages. Profile
 * holds the lasting totals and MatchGain what the current match added, so tests compare the two.
 * The gear and save systems react to changes, so their tests advance the world's change tick
 * between a run and the next change.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "level/level.hpp"
#include "profile/detail/systems.hpp"

using namespace vorl;
using namespace profile_test;
using engine::World;

namespace {

// The cases fit a rule where level n starts at 50 * n * (n - 1) experience: level 2 at 100, level
// 10 at 50 * 10 * 9 = 4500, level 99 at 50 * 99 * 98 = 485100. Level 99 is the cap, so even the
// largest 64-bit value stays there.
TEST(ProfileProgress, LevelRuleAtItsBoundaries) {
    const std::pair<std::uint64_t, std::uint32_t> cases[] = {
        {0, 1},    {99, 1},    {100, 2},     {299, 2},     {300, 3},     {600, 4},    {1000, 5},
        {4499, 9}, {4500, 10}, {475300, 98}, {485099, 98}, {485100, 99}, {~0ull, 99},
    };
    for (auto [xp, level] : cases) EXPECT_EQ(profile::level_for_xp(xp), level) << xp;
}

// Names come back sorted by ID and, for equal IDs, by name, not in file order. Elements other than
// RANK are passed over together with their children, so the bare RANK inside G causes no error,
// while a direct RANK lacking a name does. An ID may have a plus sign, but a minus sign, a leading
// space or 4294967296, one more than 32 bits hold, counts as no ID.
TEST(ProfileProgress, RankTable) {
    struct Case {
        const char* xml;
        std::vector<std::string> names;
        const char* error;
    } cases[] = {
        {R"(<RANKS><RANK ID="2" ADR_NAME="b"/><X/><RANK ID="+1" ADR_NAME="a"/><G><RANK/></G></RANKS>)",
         {"a", "b"},
         ""},
        {R"(<RANKS><RANK ID="3" ADR_NAME="Zed"/><RANK ID="3" ADR_NAME="Ace"/></RANKS>)",
         {"Ace", "Zed"},
         ""},
        {"<RANKS/>", {}, ""},
        {R"(<RANKS><RANK ID="-1" ADR_NAME="a"/></RANKS>)",
         {},
         "grank.xml: RANK without ID/ADR_NAME"},
        {R"(<RANKS><RANK ID=" 1" ADR_NAME="a"/></RANKS>)",
         {},
         "grank.xml: RANK without ID/ADR_NAME"},
        {R"(<RANKS><RANK ID="4294967296" ADR_NAME="a"/></RANKS>)",
         {},
         "grank.xml: RANK without ID/ADR_NAME"},
        {R"(<RANKS><RANK ID="1"/></RANKS>)", {}, "grank.xml: RANK without ID/ADR_NAME"},
    };
    for (const Case& c : cases) {
        // data_set writes system.pex into the folder, so a fresh folder per case keeps one table
        // from standing in for another.
        TempDir dir("ranks");
        auto names = profile::read_ranks(data_set(dir, {{"grank.xml", c.xml}}));
        // An empty error text marks a case that must succeed.
        if (*c.error) {
            ASSERT_FALSE(names) << c.xml;
            EXPECT_EQ(names.error().text, c.error);
            EXPECT_EQ(names.error().kind, engine::ErrorKind::InvalidData);
        } else {
            ASSERT_TRUE(names) << c.xml << ": " << names.error().text;
            EXPECT_EQ(*names, c.names) << c.xml;
        }
    }
    TempDir dir("ranks");
    // The root element is never closed, so the XML itself fails to parse. Only the start of the
    // message is compared, as the rest comes from the parser.
    auto broken = profile::read_ranks(data_set(dir, {{"grank.xml", "<RANKS>"}}));
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().text.rfind("system/grank.xml: ", 0), 0u) << broken.error().text;
}

// A match world with the profile systems registered once.
struct Match {
    World w;
    Sys earn, loot, finish;
    engine::Entity player;
    // The message queues must be in the world before a test sends anything, because send
    // dereferences the resource without a check.
    Match() {
        w.insert_resource(engine::Messages<game::Reward>{});
        w.insert_resource(engine::Messages<game::Killed>{});
        w.insert_resource(engine::Messages<game::QuestLoot>{});
        profile::Profile p = profile::default_profile();
        // 250 lies between 100 and 299, which is level 2. MatchGain below gets the same 2, and the
        // won match line later reports it as "was 2".
        p.xp = 250;
        w.insert_resource(std::move(p));
        w.insert_resource(profile::MatchGain{0, 0, 2, false});
        w.insert_resource(session::Clock{});
        w.insert_resource(session::Rules{});
        player = w.spawn(game::Player{});
        earn = add_system(w, &profile::earn);
        loot = add_system(w, &profile::keep_loot);
        finish = add_system(w, &profile::finish);
    }
    const profile::Profile& prof() { return *w.resource<profile::Profile>(); }
    const profile::MatchGain& gain() { return *w.resource<profile::MatchGain>(); }
    void kill(engine::Entity victim, engine::Entity attacker) {
        send(w, game::Killed{victim, attacker, 0, false});
    }
    // finish runs last, so whatever earn booked in this frame is already in MatchGain when the
    // match line is put together.
    void frame() {
        earn.run();
        loot.run();
        finish.run();
    }
};

TEST(ProfileProgress, KillsEarnOnlyWhileTheMatchRuns) {
    Match m;
    const engine::Entity bot = m.w.spawn();
    m.kill(bot, m.player);
    m.kill(m.player, m.player);  // a suicide
    m.kill(m.player, bot);
    m.frame();
    // Of the three kills only the first pays: 10 experience and 10 bounty. The suicide and the
    // player's own death add nothing.
    EXPECT_EQ(m.prof().xp, 260u);
    EXPECT_EQ(m.prof().bounty, 20010u);
    EXPECT_EQ(m.gain().xp, 10u);

    m.w.spawn(game::Player{});  // two local players: no kill counts
    m.kill(bot, m.player);
    m.frame();
    EXPECT_EQ(m.prof().xp, 260u);

    m.w.resource_mut<session::Clock>()->result = "VICTORY";
    m.kill(bot, m.player);
    m.frame();
    // 260 + 50 for the win. The bonus is paid although two local players are still present; that
    // rule concerns kills only.
    EXPECT_EQ(m.prof().xp, 310u);  // only the result bonus
}

TEST(ProfileProgress, TrainingBooksRewardsButNotKills) {
    Match m;
    m.w.resource_mut<session::Rules>()->mode = session::Training;
    m.kill(m.w.spawn(), m.player);
    // The fields are experience, bounty and medals, so 250 + 5 and 20000 + 6 are expected; a
    // counted kill would have added 10 more to both.
    send(m.w, game::Reward{5, 6, 0});
    m.frame();
    EXPECT_EQ(m.prof().xp, 255u);
    EXPECT_EQ(m.prof().bounty, 20006u);
    EXPECT_EQ(m.gain().bounty, 6u);
}

TEST(ProfileProgress, MedalsAloneTouchNothingElse) {
    Match m;
    send(m.w, game::Reward{0, 0, 3});
    testing::internal::CaptureStdout();
    m.frame();
    // The line gives the amount added and the new total. MatchGain is left at zero experience,
    // since medals are not part of that sum.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "profile: +3 medals -> 3\n");
    EXPECT_EQ(m.prof().medals, 3u);
    EXPECT_EQ(m.prof().xp, 250u);
    EXPECT_EQ(m.gain().xp, 0u);
}

TEST(ProfileProgress, SumsSaturateInsteadOfWrapping) {
    Match m;
    // This is 5 below the 32-bit maximum, so adding the reward with plain unsigned arithmetic
    // would wrap to 4294967289.
    m.w.resource_mut<profile::Profile>()->bounty = 4294967290u;
    m.w.resource_mut<profile::Profile>()->medals = 4294967290u;
    send(m.w, game::Reward{4294967295u, 4294967295u, 4294967295u});
    send(m.w, game::Reward{1, 1, 1});
    testing::internal::CaptureStdout();
    m.frame();
    // The text is not of interest here, but the capture has to be ended before another test starts
    // one.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.prof().bounty, 4294967295u);
    EXPECT_EQ(m.prof().medals, 4294967295u);
    // Total experience is 64 bits wide, yet the gain of the frame stops at 32 bits: 4294967295 + 1
    // stays 4294967295, so the second reward adds nothing.
    EXPECT_EQ(m.prof().xp, 250ull + 4294967295ull);
    EXPECT_EQ(m.gain().xp, 4294967295u);
    EXPECT_EQ(m.gain().bounty, 4294967295u);
}

TEST(ProfileProgress, ResultBonusIsBookedOnce) {
    // Only the exact texts VICTORY and DRAW pay more here; the other two results, among them a win
    // by the spies, pay 10.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"VICTORY", 50}, {"DRAW", 25}, {"DEFEAT", 10}, {"SPIES WIN", 10}};
    for (auto [result, bonus] : cases) {
        // The booked flag lasts for the whole match, so each result needs a new one.
        Match m;
        m.frame();
        EXPECT_FALSE(m.gain().booked);
        m.w.resource_mut<session::Clock>()->result = result;
        m.frame();
        // The result is still set in this frame, and only the booked flag keeps the bonus from
        // being paid again.
        m.frame();
        EXPECT_TRUE(m.gain().booked);
        EXPECT_EQ(m.prof().xp, 250u + bonus) << result;
        EXPECT_EQ(m.prof().bounty, 20000u + bonus) << result;
        EXPECT_EQ(m.gain().xp, bonus);
    }
}

// Three kills and a win from 250 experience and 20,000 bounty: 30 for the kills and 50 for the
// win, level 2 to level 3; the line names the whole match's gain.
TEST(ProfileProgress, AWonMatchLineSumsItsKillsAndItsBonus) {
    Match m;
    ASSERT_EQ(m.prof().bounty, 20000u);
    for (int i = 0; i < 3; ++i) m.kill(m.w.spawn(), m.player);
    m.frame();
    m.w.resource_mut<session::Clock>()->result = "VICTORY";
    // The log level outlives this test, so it is saved, raised for the captured line and put back
    // afterwards.
    const engine::LogLevel level = engine::log_level();
    engine::set_log_level(engine::LogLevel::Info);
    engine::LogCapture log;
    engine::capture_log_lines(&log);
    m.frame();
    engine::capture_log_lines(nullptr);
    engine::set_log_level(level);
    EXPECT_EQ(log.err,
              "profile: match VICTORY: +80 XP, +80 bounty -> level 3 (was 2), bounty 20080\n");
    // 250 + 3 * 10 + 50 = 330, which is past the 300 that level 3 needs.
    EXPECT_EQ(m.prof().xp, 330u);
    EXPECT_EQ(m.gain().xp, 80u);
    EXPECT_EQ(m.gain().bounty, 80u);
}

TEST(ProfileProgress, QuestLoot) {
    Match m;
    profile::Profile& p = *m.w.resource_mut<profile::Profile>();
    p.rented = {{1000000, 5}, {3000000, 4000000000ull}};
    // 4000000 is owned without an entry in rented, which means owned for good; the other two are
    // owned only through their rentals.
    p.owned.insert({1000000, 3000000, 4000000});
    p.quest_items = {{999999, 1}};
    // The first list holds items with counts, the second rentals with hours. In the first, 999999
    // is still a quest item to be counted, while 1000000 is equipment: it becomes owned for good
    // and loses its rental entry.
    send(m.w, game::QuestLoot{{{999999, 2}, {1000000, 1}, {5002, 1}},
                              {{4000000, 10}, {3000000, 1}, {6000000, 0}}});
    testing::internal::CaptureStdout();
    // keep_loot takes the time from the real clock, so it is read on both sides of the frame. A
    // rental of 0 hours ends at the moment it is booked and must fall between the two readings.
    const std::uint64_t before = profile::unix_now();
    m.frame();
    const std::uint64_t after = profile::unix_now();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "profile: kept quest items [(999999, 2), (5002, 1)]\n"
              "profile: item 1000000 owned for good\n"
              "profile: rented item 4000000 for 10 h (new: false, owned for good if not)\n"
              "profile: rented item 3000000 for 1 h (new: true, owned for good if not)\n"
              "profile: rented item 6000000 for 0 h (new: true, owned for good if not)\n");
    const profile::Profile& q = m.prof();
    EXPECT_EQ(q.quest_items, (std::map<std::uint32_t, std::uint32_t>{{5002, 1}, {999999, 3}}));
    EXPECT_FALSE(q.rented.count(1000000));
    // A rental of something already owned for good adds no end time, since that would make it
    // expire later.
    EXPECT_FALSE(q.rented.count(4000000));
    EXPECT_EQ(q.rented.at(3000000), 4000000000ull);  // a shorter rental never shortens a longer one
    EXPECT_GE(q.rented.at(6000000), before);
    EXPECT_LE(q.rented.at(6000000), after);
    EXPECT_TRUE(q.owned.count(6000000));
}

TEST(ProfileProgress, GearBonus) {
    TempDir dir("gear");
    const auto data = data_set(dir, {{"zitem.xml", R"(<XML>
        <ITEM id="2010000" hp="50" ap="50"/>
        <ITEM id="500" hp="6" ap="x"/>
        <ITEM id="501" hp="4" ap="8"/>
        <ITEM id=" 502" hp="100"/>
    </XML>)"}});
    // The first four slots carry no gear bonus, so the 50 of item 2010000 is left out. Items 500
    // and 501 give 100 + 6 + 4 = 110 health, and armour is 50 + 8 = 58, because the unreadable "x"
    // counts as 0. Item 777 has no row and is ignored.
    const std::array<std::uint32_t, 9> equipped = {2010000, 0, 0, 0, 500, 0, 501, 0, 777};
    game::Vitals v;
    ASSERT_TRUE(profile::apply_gear_bonus(equipped, &data, false, {&v}));
    EXPECT_EQ(v.max_hp, 110.0f);
    EXPECT_EQ(v.max_ap, 58.0f);
    EXPECT_EQ(v.hp, 110.0f);
    EXPECT_EQ(v.ap, 58.0f);

    game::Vitals started{100, 20, 100, 50};  // --ap 20: the start values stay
    ASSERT_TRUE(profile::apply_gear_bonus(equipped, &data, true, {&started}));
    EXPECT_EQ(started.hp, 100.0f);
    EXPECT_EQ(started.ap, 20.0f);
    EXPECT_EQ(started.max_ap, 58.0f);

    // Nothing in the gear slots: the table is not even read.
    TempDir empty("gear");
    // This data set has no zitem.xml, so the first call can succeed only by leaving the table
    // alone; with gear worn, the same data gives an error.
    const auto no_table = data_set(empty, {{"other.xml", "<X/>"}});
    game::Vitals spawn{100, 50, 100, 50};
    ASSERT_TRUE(
        profile::apply_gear_bonus({2010000, 2050000, 2100001, 9}, &no_table, false, {&spawn}));
    EXPECT_EQ(spawn.max_hp, 100.0f);
    auto missing = profile::apply_gear_bonus(equipped, &no_table, false, {&spawn});
    EXPECT_FALSE(missing);
}

// The bonus goes to each character that becomes the player, once: not again in later frames,
// and never to a character that is not the player.
TEST(ProfileProgress, GearBonusOncePerNewPlayer) {
    TempDir dir("gear-system");
    level::Level lv;
    lv.data = data_set(dir, {{"zitem.xml", R"(<XML><ITEM id="501" hp="10" ap="8"/></XML>)"}});
    World w;
    w.insert_resource(std::move(lv));
    w.insert_resource(engine::Messages<engine::AppExit>{});
    profile::Profile p = profile::default_profile();
    p.equipped[profile::Chest] = 501;
    w.insert_resource(p);
    Sys gear = add_system(w, &profile::gear_bonus);
    // A run without any player must pass quietly, and it makes the player spawned below newer than
    // the last run.
    gear.run();
    using Four = std::array<float, 4>;
    auto vitals = [&](engine::Entity e) {
        const game::Vitals* v = w.get<game::Vitals>(e);
        return Four{v->hp, v->ap, v->max_hp, v->max_ap};
    };

    // Without a new tick, the Player added next could not be told from one that was there at the
    // previous run.
    w.increment_change_tick();
    const engine::Entity player = w.spawn(game::Vitals{100, 50, 100, 50}, game::Player{});
    const engine::Entity bot = w.spawn(game::Vitals{100, 50, 100, 50});
    gear.run();
    // The second run finds no new player; a repeated bonus would show as 120 health.
    gear.run();
    EXPECT_EQ(vitals(player), (Four{110, 58, 110, 58}));
    EXPECT_EQ(vitals(bot), (Four{100, 50, 100, 50}));

    w.get_mut<game::Vitals>(player)->hp = 30;  // hurt: the next frames leave it hurt
    gear.run();
    EXPECT_EQ(w.get<game::Vitals>(player)->hp, 30.0f);

    w.increment_change_tick();
    w.insert(bot, game::Player{});  // a later character taken over as the player
    gear.run();
    gear.run();
    EXPECT_EQ(vitals(bot), (Four{110, 58, 110, 58}));
    // Giving the bonus to the second character must not raise the first one again.
    EXPECT_EQ(w.get<game::Vitals>(player)->max_hp, 110.0f);
}

// The save system writes when the content changed, not whenever the profile was fetched.
TEST(ProfileProgress, SaveWritesOnChangeOnly) {
    TempDir dir("save");
    World w;
    profile::Profile p = profile::default_profile();
    p.path = dir.path / "profile.txt";
    w.insert_resource(std::move(p));
    Sys save = add_system(w, &profile::save);
    // This system asks for write access but changes nothing, which alone must not cause a save.
    Sys touch = add_system(w, [](engine::ResMut<profile::Profile>) {});
    const fs::path file = dir.path / "profile.txt";

    save.run();
    ASSERT_TRUE(fs::exists(file));  // once right after start
    // With the file deleted, its return would show that one of the following runs wrote it.
    fs::remove(file);
    save.run();
    touch.run();
    save.run();
    EXPECT_FALSE(fs::exists(file));

    w.increment_change_tick();
    // Now the content really differs, so the next run has to write the file again.
    w.resource_mut<profile::Profile>()->bounty = 3;
    save.run();
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(read_file(file).find("bounty=3\n"), std::string::npos);
}

}  // namespace
