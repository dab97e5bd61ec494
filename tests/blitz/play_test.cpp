// The class pass, the tagging of combatants and buildings, the income and the honour of hits and
// kills, on bare worlds.
#include "fixture.hpp"

namespace vorl::blitz {
namespace {

using test_support::add_system;
constexpr game::Team kRed = game::Team::red();
constexpr game::Team kBlue = game::Team::blue();

// Round numbers keep the sums easy: a kill pays 40 plus a quarter of the victim's honour, an
// assist 20 plus a quarter, and the first kill adds 50. A radar pays 300 to its killer and 100 to
// each of the team.
Table honour_table() {
    Table t;
    t.honor_single = 40;
    t.honor_assist = 20;
    t.honor_single_total_div = 4;
    t.honor_assist_total_div = 4;
    t.honor_assist_delay = 5;
    t.first_kill_honor = 50;
    t.honor_by_actor["radar"] = {300, 100};
    t.upgrade_values[3] = {5, 7, 0, 0};
    t.class_table["TRICKSTER"]["aquirHonorRatio"] = 0.5f;
    t.class_table["GLADIATOR"]["addMaxApHp"] = 50;
    return t;
}

// In phase 0 the choice is still running, here with no time left, so one pass ends it; in phase 2
// it was settled beforehand. Digits count from 1 and are applied before the arrow: Digit3 picks
// index 2, and right makes it 3. Left from 0 wraps round to 8.
TEST(BlitzClasses, ThePassGivesThePickAndDrawsTheBots) {
    struct Case {
        const char* what;
        std::uint8_t phase;
        std::optional<std::size_t> preset;
        std::vector<engine::KeyCode> keys;
        // Empty means a player without a class, which is not the same as class 0.
        std::optional<std::size_t> player_class;
        const char* notice;
    };
    using K = engine::KeyCode;
    for (const Case& c : std::initializer_list<Case>{
             {"timed out at once", 0, std::nullopt, {}, 0, "CLASS: GLADIATOR"},
             {"digit 3 and right",
              0,
              std::nullopt,
              {K::Digit3, K::ArrowRight},
              3,
              "CLASS: COMBAT OFFICER"},
             {"left from 0", 0, std::nullopt, {K::ArrowLeft}, 8, "CLASS: TRICKSTER"},
             {"digit 1 and down", 0, std::nullopt, {K::Digit1, K::ArrowDown}, 1, "CLASS: DUELIST"},
             {"preset", 2, 4, {}, 4, "CLASS: ASSASSIN"},
             {"no class", 2, std::nullopt, {}, std::nullopt, "NO CLASS"}}) {
        Field f(honour_table());
        f.blitz().class_phase = c.phase;
        f.blitz().preset_class = c.preset;
        f.blitz().class_items[0] = {11, 12};
        f.blitz().class_items[3] = {31, 32};
        // The holds are put in for phase 2 as well, to show that a pass which ends no class screen
        // leaves them in place.
        f.w.insert_resource(game::Frozen{});
        f.w.insert_resource(game::Hold{});
        f.w.resource_mut<engine::Time<engine::Virtual>>()->pause();
        for (const K k : c.keys) f.w.resource_mut<Keys>()->press(k);
        const Entity me = f.fighter("Me", kRed, true);
        add_system(f.w, &classes).run();
        const Honor& h = *f.w.get<Honor>(me);
        EXPECT_EQ(h.cls, c.player_class) << c.what;
        EXPECT_EQ(f.blitz().notice, c.notice) << c.what;
        EXPECT_FALSE(f.blitz().arm_pending) << c.what;
        EXPECT_EQ(f.blitz().rearm_frames, 3) << c.what;
        EXPECT_EQ(f.blitz().class_phase, 2) << c.what;
        // The pause of the class screen ends with its pass; a preset never had one.
        EXPECT_EQ(f.w.contains_resource<game::Frozen>(), c.phase == 2) << c.what;
        EXPECT_EQ(f.w.contains_resource<game::Hold>(), c.phase == 2) << c.what;
        const auto equips = f.sent<game::Equip>();
        ASSERT_EQ(equips.size(), 1u) << c.what;
        if (!c.player_class) {
            // Going without a class still equips the player, with three items and the first slot
            // in hand.
            ASSERT_EQ(equips[0].items.size(), 3u);
            EXPECT_EQ(equips[0].items[0].item, 2010000u);
            EXPECT_EQ(equips[0].slot, 0u);
        } else {
            EXPECT_EQ(equips[0].slot, *c.player_class == 0 ? 0u : 1u) << c.what;
        }
        if (c.player_class == 0) {
            // The GLADIATOR bonus of 50 raises the current value together with the maximum, so the
            // player does not start below it.
            EXPECT_EQ(f.w.get<game::Vitals>(me)->hp, 150.0f);
            EXPECT_EQ(f.w.get<game::Vitals>(me)->max_hp, 150.0f);
        }
    }
}

// The timer moves only when a player exists and the screen has been drawn, and by at most 0.25 s a
// pass. Of the steps of 1, 9, 1/60 and 3 s only the last two count, which leaves 10 - 1/60 - 0.25.
TEST(BlitzClasses, CountsDownOnRealTimeOnceThePlayerIsThereAndTheScreenDrawn) {
    Field f;
    f.blitz().class_phase = 0;
    f.blitz().class_timer = 10;
    f.blitz().class_screen_drawn = true;
    f.fighter("Bot", kRed, false);
    auto pass = add_system(f.w, &classes);
    f.step(1.0f);
    pass.run();
    EXPECT_EQ(f.blitz().class_timer, 10.0f);  // no player yet: no countdown
    f.fighter("Me", kRed, true);
    f.blitz().class_screen_drawn = false;
    f.step(9.0f);  // the frame that drew the screen: a long load, or programs compiled
    pass.run();
    EXPECT_EQ(f.blitz().class_timer, 10.0f);
    f.blitz().class_screen_drawn = true;
    f.step(1.0f / 60.0f);
    pass.run();
    EXPECT_FLOAT_EQ(f.blitz().class_timer, 10.0f - 1.0f / 60.0f);
    f.step(3.0f);  // a stall counts a quarter second
    pass.run();
    EXPECT_FLOAT_EQ(f.blitz().class_timer, 9.75f - 1.0f / 60.0f);
    EXPECT_TRUE(f.blitz().arm_pending);
    // Space ends the choice with more than 9 s left; up to then arm_pending stays set.
    f.w.resource_mut<Keys>()->press(engine::KeyCode::Space);
    pass.run();
    EXPECT_FALSE(f.blitz().arm_pending);
}

// Red has 31 fighters for 9 classes of 3 places each, so 27 get a class and 4 go without. The
// player's preset takes one place of class 0, which leaves two there for bots.
TEST(BlitzClasses, ATeamHoldsThreeOfAClassAtMost) {
    Field f;
    f.fighter("Me", kRed, true);
    std::vector<Entity> bots;
    for (int i = 0; i < 30; ++i) bots.push_back(f.fighter("Bot", kRed, false));
    const Entity blue = f.fighter("Blue", kBlue, false);
    f.blitz().preset_class = 0;
    add_system(f.w, &classes).run();
    std::array<int, CLASS_COUNT> count{};
    int none = 0;
    for (const Entity b : bots) {
        const auto cls = f.w.get<Honor>(b)->cls;
        cls ? ++count[*cls] : ++none;
    }
    ++count[0];  // the player's pick counts in its team
    for (const int n : count) EXPECT_EQ(n, 3);
    EXPECT_EQ(none, 4);
    // Places are counted per team; under a shared count the blue fighter could find all 27 taken.
    EXPECT_TRUE(f.w.get<Honor>(blue)->cls.has_value());
    // The draw starts from the same state every match.
    std::uint32_t x = 625341585u, y = 625341585u;
    EXPECT_EQ(draw_class_start(x), draw_class_start(y));
}

// A late start is paid for, down to the part of a step: 100 + 10 * 30 / 20 = 115. The earned total
// begins at the same sum.
TEST(BlitzHonor, TagGivesRecordsModsAndTheRespawn) {
    Table t;
    t.start_honor = 100;
    t.auto_inc_honor = 10;
    t.auto_inc_honor_sec = 20;
    t.player_ap_hp = 5;
    t.building_damage_factor = 0.06f;
    Field f(t);
    f.blitz().start_time = 30;
    // Spawned by hand, without the Honor record that fighter() gives, because creating that record
    // is what tag is tested for.
    const Entity me =
        f.w.spawn(engine::Name{"Me"}, kRed, game::Score{}, game::Vitals{}, game::Player{});
    const Entity radar = f.npc("radar", kBlue);
    const Entity soldier = f.npc("knight", kBlue);
    add_system(f.w, &tag).run();
    ASSERT_TRUE(f.w.get<Honor>(me));
    EXPECT_EQ(f.w.get<Honor>(me)->honor, 115.0f);
    EXPECT_EQ(f.w.get<Honor>(me)->earned, 115.0f);
    EXPECT_EQ(f.w.get<game::Vitals>(me)->max_ap, 55.0f);
    EXPECT_TRUE(f.w.get<game::Dead>(me));  // no set start position: in through the respawn
    ASSERT_TRUE(f.w.get<game::Mods>(radar));
    EXPECT_TRUE(f.w.get<game::Mods>(radar)->building);
    EXPECT_FLOAT_EQ(f.w.get<game::Mods>(radar)->taken_extra, 0.06f);
    // Soldiers get no Mods, so the building's damage factor stays off them.
    EXPECT_FALSE(f.w.get<game::Mods>(soldier));
}

// The rate is the entry of leave_auto_inc_honor at team size less one, and only whole steps are
// paid: 2.5 s give 2 * 20 = 40, times 1.5 for the TRICKSTER = 60. The remaining 0.5 s stays in
// income_clock.
TEST(BlitzHonor, IncomePaysWholeStepsByTeamSize) {
    Table t;
    t.auto_inc_honor = 10;
    t.auto_inc_honor_sec = 1;
    t.leave_auto_inc_honor = {15, 20};
    t.class_table["TRICKSTER"]["aquirHonorRatio"] = 0.5f;
    Field f(t);
    const Entity red_a = f.fighter("A", kRed, false);
    const Entity red_b = f.fighter("B", kRed, false);
    const Entity blue = f.fighter("C", kBlue, false);
    f.w.get_mut<Honor>(red_b)->cls = 8;
    const Entity dead = f.fighter("D", kBlue, false);
    // The dead fighter earns nothing but keeps blue at two; counted alone, C would get 2 * 15 =
    // 30.
    f.w.insert(dead, game::Dead{3.0f});
    f.step(2.5f);
    add_system(f.w, &income).run();
    EXPECT_EQ(f.w.get<Honor>(red_a)->honor, 40.0f);  // team of 2: entry 1, two steps
    EXPECT_EQ(f.w.get<Honor>(red_b)->honor, 60.0f);  // the class ratio
    EXPECT_EQ(f.w.get<Honor>(blue)->honor, 40.0f);   // the dead member still counts
    EXPECT_EQ(f.w.get<Honor>(dead)->honor, 0.0f);
    EXPECT_FLOAT_EQ(f.blitz().income_clock, 0.5f);
}

// The bonus is the number of whole intervals on the clock, capped, times the ratio: 130 / 60 gives
// 2 * 0.1 = 0.2, and a cap of 1 makes it 0.1. An interval of 0 is raised to 1 s, so 2.5 s also
// give 2. A NaN cap does not limit: 700 / 60 gives 11, hence 1.1.
TEST(BlitzHonor, TheNpcsGrowStrongerStepByStep) {
    struct Case {
        float next, max, ratio, now, bonus;
    };
    for (const Case& c : std::initializer_list<Case>{{60, 5, 0.1f, 130, 0.2f},
                                                     {60, 1, 0.1f, 130, 0.1f},
                                                     {0, 5, 0.1f, 2.5f, 0.2f},  // at least 1 s
                                                     {60, NAN, 0.1f, 700, 1.1f}}) {
        Table t;
        t.npc_next_time = c.next;
        t.npc_max_count = c.max;
        t.npc_enhanced_ratio = c.ratio;
        Field f(t);
        f.clock().elapsed = c.now;
        add_system(f.w, &income).run();
        EXPECT_FLOAT_EQ(f.w.resource<game::Routes>()->npc_bonus, c.bonus) << c.now;
    }
}

// Each case has its own world, so the first-kill bonus is open again. The victim's honour is read,
// not taken: the enemy keeps his 100. Killing the mate, who has 0, pays him 0 / 4 + 40 + 50, so he
// ends at 190. The radar gives its killer 300 + 100 = 400, without the first-kill bonus.
TEST(BlitzHonor, HitsAndKillsPayByTheTable) {
    // A red player and a red bot against a blue bot and a blue radar.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> hits;  // attacker, victim (0 me, 1 mate, 2 enemy, 3 radar)
        std::vector<std::pair<int, int>> kills;
        std::array<float, 3> honor;  // me, mate, enemy
        // Stays 0 because nobody here has a level in the upgrade that burns.
        std::size_t burns;
    };
    for (const Case& c : std::initializer_list<Case>{
             // 100 / 4 + 40 + 50 first kill.
             {"first kill", {}, {{0, 2}}, {115, 0, 100}, 0},
             {"second kill without the bonus", {}, {{0, 2}, {0, 2}}, {115 + 65, 0, 100}, 0},
             // The mate's hit gives it the assist, 100 / 4 + 20; the killer's own hits do not.
             {"assist", {{1, 2}, {0, 2}}, {{0, 2}}, {115, 45, 100}, 0},
             {"team kill", {}, {{0, 1}}, {0, 0, 100}, 0},
             // The radar's single to the killer, its share to the whole team.
             {"radar", {}, {{0, 3}}, {400, 100, 100}, 0},
             {"enemy kills the mate", {}, {{2, 1}}, {0, 0, 190}, 0}}) {
        Field f(honour_table());
        // The order must match the numbers used in the hits and kills above, which index this
        // array.
        const std::array<Entity, 4> e = {
            f.fighter("Me", kRed, true, 0), f.fighter("Mate", kRed, false, 0),
            f.fighter("Enemy", kBlue, false, 100), f.npc("radar", kBlue)};
        for (const auto& [a, v] : c.hits) f.send(game::Damage{std::nullopt, e[v], e[a], 10.0f});
        for (const auto& [a, v] : c.kills) f.send(game::Killed{e[v], e[a]});
        add_system(f.w, &scoring).run();
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(f.w.get<Honor>(e[i])->honor, c.honor[i]) << c.what << " " << i;
        EXPECT_EQ(f.sent<game::Afflict>().size(), c.burns) << c.what;
    }
}

// The victim has 0 honour, so the kill pays 0 / 4 + 40 + 50 = 90. The notice and the feedback
// queue must both carry that sum, which feedback turns into an effect and a sound.
TEST(BlitzHonor, FireRoundsBurnAndTheNoticeShowsThePlayersGain) {
    Field f(honour_table());
    const Entity me = f.fighter("Me", kRed, true);
    const Entity enemy = f.fighter("Enemy", kBlue, false, 0);
    f.w.get_mut<Honor>(me)->levels[3] = 2;
    f.send(game::Damage{std::nullopt, enemy, me, 10.0f});
    f.send(game::Damage{std::nullopt, enemy, me, 0.0f});  // no burn for nothing
    f.send(game::Killed{enemy, me});
    add_system(f.w, &scoring).run();
    const auto burns = f.sent<game::Afflict>();
    ASSERT_EQ(burns.size(), 1u);
    EXPECT_EQ(burns[0].burn, 48.0f);
    EXPECT_EQ(burns[0].duration, 4.0f);
    EXPECT_EQ(burns[0].slow, 1.0f);
    EXPECT_FALSE(burns[0].stun || burns[0].root);
    EXPECT_EQ(f.blitz().notice, "+90 HONOR");
    EXPECT_EQ(f.blitz().feedback_queue, std::vector<float>{90.0f});
}

// The hit is read at 0 and the kill comes at 5.5, past the 5 s allowed for an assist. The old hit
// must also leave recent_hits, or the list would keep entries that can no longer pay.
TEST(BlitzHonor, OldHitsGiveNoAssist) {
    Field f(honour_table());
    const Entity me = f.fighter("Me", kRed, true);
    const Entity mate = f.fighter("Mate", kRed, false);
    const Entity enemy = f.fighter("Enemy", kBlue, false, 0);
    auto score = add_system(f.w, &scoring);
    f.send(game::Damage{std::nullopt, enemy, mate, 10.0f});
    // Run before the clock moves, so that the hit and the kill fall into different frames.
    score.run();
    f.clock().elapsed = 5.5f;
    f.send(game::Killed{enemy, me});
    score.run();
    EXPECT_EQ(f.w.get<Honor>(mate)->honor, 0.0f);
    EXPECT_TRUE(f.blitz().recent_hits.empty());
}

}  // namespace
}  // namespace vorl::blitz
