// Which technique a bot picks for its weapon, skill and surroundings, how the script is set for
// its loadout, and how playing it is interrupted.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bot/detail/brain.hpp"
#include "bot/detail/techniques.hpp"
#include "col/shapes.hpp"
#include "engine/log.hpp"
#include "support/arms.hpp"

namespace vorl::bot::detail {
namespace {

using col::test::V;

// One bot on open floor facing -z, its target visible and close, everything else ready.
struct Bench {
    // The frame and the bot view below hold pointers to these members, so a Bench must stay where
    // it was built: a copy would still point into the original.
    actor::ActorData data;
    col::MapCollision collision;
    Frame f;
    std::string name = "Kuro";
    game::Intent intent;
    BotAi ai;
    game::Loadout loadout;
    game::Motor motor;
    Self b;
    bool warned = false;  // an attempt logged a script that does not parse

    // The defaults satisfy each condition for trying a technique, so a test only changes the one
    // it is about. The optional wall has its near face at z = -2.5, straight ahead of the bot.
    explicit Bench(float skill, bool wall = false) {
        data.catalogue = arms::catalogue();
        std::vector<col::Face> faces;
        col::test::floor_at(faces, 0.0f, -10, -10, 10, 10);
        if (wall) col::test::box(faces, V(-10, 0, -3.5f), V(10, 6, -2.5f));
        collision = col::build(faces);
        f.dt = 0.01f;
        f.now = 50.0f;
        f.s = skill;
        f.data = &data;
        f.collision = &collision;
        loadout.weapons = {{arms::kKatana, 0, 0}};
        motor.grounded = true;
        // A cooldown or a reaction time still running would keep the bot from trying anything.
        ai.script_cooldown = 0.0f;
        ai.reaction = 0.0f;
        b.name = &name;
        b.intent = &intent;
        b.ai = &ai;
        b.loadout = &loadout;
        b.motor = &motor;
        b.visible = true;
        b.d = 1.5f;
        b.melee_slot = 0;
        b.profile.melee = true;
        b.profile.usable = true;
        // Ground techniques reach half a metre beyond this, up to 2.75 m.
        b.profile.engage = 2.25f;
    }

    // The technique chosen in one frame, or "" for none.
    std::string attempt() {
        // A script still playing or a running cooldown would prevent a new pick, so both are
        // cleared first. The script picked here stays in ai for the caller to inspect, until the
        // next attempt.
        ai.script.reset();
        ai.script_cooldown = 0.0f;
        engine::LogCapture cap;
        const engine::LogLevel was = engine::log_level();
        // The choice is read from the log, so the level is lowered to Debug for this one call and
        // put back afterwards.
        engine::set_log_level(engine::LogLevel::Debug);
        engine::capture_log_lines(&cap);
        techniques(f, b);
        // The capture must be switched off before returning, because it points to a local object.
        engine::capture_log_lines(nullptr);
        engine::set_log_level(was);
        // The warning reads "bot move" without a name, so it cannot be mistaken for the line that
        // reports a choice. The flag stays set over later attempts.
        warned |= cap.err.find("bot move ") != std::string::npos;
        const std::string mark = "bot Kuro: move ";
        const auto at = cap.err.find(mark);
        if (at == std::string::npos) return "";
        // The name is whatever stands between the marker and the end of that log line.
        return cap.err.substr(at + mark.size(), cap.err.find('\n', at) - at - mark.size());
    }

    // The pick is random and often yields nothing, so a single attempt says little. Tests that
    // expect an exact set use enough attempts for the rarer rows to turn up too.
    std::set<std::string> chosen(int attempts) {
        std::set<std::string> names;
        for (int i = 0; i < attempts; ++i)
            if (std::string n = attempt(); !n.empty()) names.insert(n);
        return names;
    }
};

// Expectations built with this follow the table itself; the names and minimum skills are pinned
// separately by the lists written out in the test of minimum skills.
std::set<std::string> names_of(bool dagger, std::initializer_list<Technique::Kind> kinds) {
    std::set<std::string> out;
    for (const Technique& t : technique_table(dagger))
        for (const Technique::Kind k : kinds)
            if (t.kind == k) out.insert(t.name);
    return out;
}

using K = Technique::Kind;

TEST(Techniques, AnUnskilledSwordsmanOnlyEverButterflies) {
    // At 0.25 only the butterfly, with its minimum of 0.2, is open; the next rows start at 0.3.
    Bench w(0.25f);
    int played = 0;
    for (int i = 0; i < 600; ++i) played += !w.attempt().empty();
    EXPECT_EQ(w.chosen(600), (std::set<std::string>{"butterfly"}));
    EXPECT_GT(played, 0);
    EXPECT_LT(played, 60);  // most attempts find no technique
    // The cooldown follows every attempt, with or without a technique.
    EXPECT_GE(w.ai.script_cooldown, 1.35f * 1.5f);
    EXPECT_LE(w.ai.script_cooldown, 1.35f * 4.5f);
}

TEST(Techniques, TheMeleeSlotsWeaponPicksTheTable) {
    // Close enough for ground rows, far enough for gun rows, with two guns; no wall.
    for (const bool dagger : {false, true}) {
        Bench w(1.0f);
        w.loadout.weapons = {{dagger ? arms::kDagger : arms::kKatana, 0, 0},
                             {arms::kPistol, 6, 0},
                             {arms::kShotgun, 4, 0}};
        w.b.profile.engage = 2.0f;
        // 2.2 m lies within the ground limit of 2.0 + 0.5 = 2.5 m and beyond the 2 m where gun
        // rows begin, so both kinds are open at once.
        w.b.d = 2.2f;
        EXPECT_EQ(w.chosen(1500), names_of(dagger, {K::Ground, K::Gun, K::TwoGuns}))
            << (dagger ? "dagger" : "katana");
    }
    // The sizes match the two lists of minimum skills in the next test. A new row has to be added
    // there as well.
    EXPECT_EQ(technique_table(false).size(), 15u);
    EXPECT_EQ(technique_table(true).size(), 10u);
}

// Every row waits for its own skill: at its minimum it is played, just below it never.
TEST(Techniques, EachRowWaitsForItsMinimumSkill) {
    using Rows = std::vector<std::pair<std::string, float>>;
    // Written out by hand instead of read from the table, so that a changed minimum in the table
    // is noticed.
    const Rows sword = {{"butterfly", 0.2f},
                        {"double butterfly", 0.4f},
                        {"triple butterfly", 0.6f},
                        {"quadruple butterfly", 0.85f},
                        {"juggle", 0.5f},
                        {"slashshot", 0.3f},
                        {"half step", 0.5f},
                        {"reload half step", 0.6f},
                        {"flash step", 0.6f},
                        {"forbidden step", 0.85f},
                        {"extended flip", 0.3f},
                        {"wall cancel", 0.5f},
                        {"advanced wall cancel", 0.7f},
                        {"multi wall run", 0.7f},
                        {"wall hang cancel", 0.4f}};
    const Rows dagger = {{"dagger train", 0.2f}, {"dagger machine", 0.3f}, {"dagger hop", 0.3f},
                         {"float step", 0.4f},   {"extended lunge", 0.4f}, {"dagger flash", 0.5f},
                         {"shimmer shot", 0.5f}, {"jump shot dash", 0.6f}, {"yoyo step", 0.7f},
                         {"yoyo half", 0.85f}};
    // Close enough for ground rows, far enough for gun rows, two guns, a wall 3 m ahead.
    std::vector<col::Face> faces;
    col::test::floor_at(faces, 0.0f, -10, -10, 10, 10);
    col::test::box(faces, V(-10, 0, -4), V(10, 6, -3));
    // Built once and shared by the benches; it is declared outside the loops so that it outlives
    // each frame that points to it.
    const col::MapCollision walled = col::build(faces);
    for (const bool with_dagger : {false, true}) {
        for (const float least : {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.85f}) {
            // The minimums lie at least 0.1 apart, so going 0.02 below one shuts out only the rows
            // that start there. At 0.48 the sword loses juggle, half step and wall cancel compared
            // with 0.5; at 0.18 nothing is left.
            for (const float s : {least - 0.02f, least}) {
                Bench w(s);
                w.f.collision = &walled;
                w.loadout.weapons = {{with_dagger ? arms::kDagger : arms::kKatana, 0, 0},
                                     {arms::kPistol, 6, 0},
                                     {arms::kShotgun, 4, 0}};
                w.b.profile.engage = 2.0f;
                w.b.d = 2.2f;
                std::set<std::string> names;
                for (const auto& [name, skill] : with_dagger ? dagger : sword)
                    if (skill <= s) names.insert(name);
                EXPECT_EQ(w.chosen(1500), names) << (with_dagger ? "dagger " : "sword ") << s;
            }
        }
    }
}

TEST(Techniques, EachKindWantsItsDistance) {
    // Engage distance 2.25: ground rows up to 2.75 m; gun rows from 2 m to below 12 m.
    struct Case {
        float d;
        std::set<std::string> names;
    };
    // The distances sit on both sides of each limit: 2.0 already allows guns, 2.8 is past the
    // ground limit of 2.25 + 0.5, and 12.0 itself is too far for guns.
    const Case cases[] = {
        {1.9f, names_of(false, {K::Ground})},
        {2.0f, names_of(false, {K::Ground, K::Gun, K::TwoGuns})},
        {2.7f, names_of(false, {K::Ground, K::Gun, K::TwoGuns})},
        {2.8f, names_of(false, {K::Gun, K::TwoGuns})},
        {11.9f, names_of(false, {K::Gun, K::TwoGuns})},
        {12.0f, {}},
    };
    for (const Case& c : cases) {
        Bench w(1.0f);
        w.loadout.weapons = {{arms::kKatana, 0, 0}, {arms::kPistol, 6, 0}, {arms::kRifle, 5, 0}};
        w.b.d = c.d;
        EXPECT_EQ(w.chosen(1500), c.names) << c.d;
    }
    // One gun is not enough for the rows with two.
    Bench w(1.0f);
    // The rifle has 0 and 30 where it had 5 and 0 before, and no longer counts as a gun to switch
    // to. That leaves the pistol alone.
    w.loadout.weapons = {{arms::kKatana, 0, 0}, {arms::kPistol, 6, 0}, {arms::kRifle, 0, 30}};
    w.b.d = 5.0f;
    EXPECT_EQ(w.chosen(1500), names_of(false, {K::Gun}));
    EXPECT_FALSE(w.warned);  // never tried with its "H" left empty
}

TEST(Techniques, NothingIsTriedUnlessTheBotIsFreeToFight) {
    struct Case {
        const char* what;
        void (*set)(Bench&);
    };
    // Each case spoils a single condition of an otherwise ready bot at full skill, so a technique
    // that starts points to the check that failed.
    const Case cases[] = {
        {"cooling down", [](Bench& w) { w.ai.script_cooldown = 0.5f; }},
        {"no blade in hand", [](Bench& w) { w.b.profile.melee = false; }},
        {"lining up for a kick", [](Bench& w) { w.b.lining_up = true; }},
        {"flashed", [](Bench& w) { w.b.flashed = true; }},
        {"fleeing", [](Bench& w) { w.b.fleeing = true; }},
        {"still reacting", [](Bench& w) { w.ai.reaction = 0.1f; }},
        {"in the air", [](Bench& w) { w.motor.grounded = false; }},
        {"throwing", [](Bench& w) { w.ai.throw_run.kind = ThrowRun::Grenade; }},
        {"laying a mine", [](Bench& w) { w.ai.mine = 0.0f; }},
        {"climbing", [](Bench& w) { w.ai.climb = Climb{}; }},
        {"in a weapon-switch technique", [](Bench& w) { w.ai.technique.kind = TechRun::SwapShot; }},
        {"target out of sight", [](Bench& w) { w.b.visible = false; }},
        {"no melee slot", [](Bench& w) { w.b.melee_slot.reset(); }},
    };
    for (const Case& c : cases) {
        Bench w(1.0f);
        c.set(w);
        const float cooldown = w.ai.script_cooldown;
        // Many tries, because a ready bot often picks nothing either. techniques() is called
        // directly, since attempt() would clear the cooldown that the first case depends on.
        for (int i = 0; i < 100; ++i) {
            w.ai.script_cooldown = cooldown;
            techniques(w.f, w.b);
            ASSERT_FALSE(w.ai.script) << c.what;
        }
        // With a cooldown of 0.5 one frame leaves 0.49, and with 0 it leaves -0.01. A refused
        // attempt must not draw a new cooldown, or the bot would have to wait again once it is
        // free.
        EXPECT_FLOAT_EQ(w.ai.script_cooldown, cooldown - w.f.dt) << c.what;  // counted down only
    }
}

TEST(Techniques, WallRowsWantAWallAndTheirGun) {
    struct Case {
        const char* what;
        bool wall;
        bool gun;
        std::set<std::string> names;
    };
    // The wall opens the wall rows, and without a gun those whose script switches to one drop out,
    // leaving three.
    const Case cases[] = {
        {"no wall", false, true, {}},
        {"a wall, no gun", true, false, {"wall cancel", "multi wall run", "wall hang cancel"}},
        {"a wall and a gun", true, true, names_of(false, {K::Wall})},
    };
    for (const Case& c : cases) {
        Bench w(1.0f, c.wall);
        if (c.gun) w.loadout.weapons.push_back({arms::kPistol, 6, 0});
        w.b.d = 20.0f;  // too far for every other kind
        EXPECT_EQ(w.chosen(600), c.names) << c.what;
        EXPECT_FALSE(w.warned) << c.what;
    }

    // A wall technique turns the bot to face the wall at its turning rate as it plays.
    Bench w(1.0f, true);
    w.ai.yaw = 0.3f;
    w.b.d = 20.0f;
    // Stops at the first pick, as a further attempt would discard the script. At 20 m that can
    // only be a wall technique.
    for (int i = 0; i < 2000 && !w.ai.script; ++i) w.attempt();
    ASSERT_TRUE(w.ai.script);
    EXPECT_EQ(w.ai.script->face_wall, 1u);
    EXPECT_NEAR(w.ai.script->wall_yaw, 0.0f, 1e-5f);
    // The turn starts in the same frame as the pick: 9 radians per second over 0.01 s is 0.09,
    // which takes the yaw from 0.3 to 0.21. Attempts without a pick must have left it alone.
    EXPECT_NEAR(w.ai.yaw, 0.3f - 9.0f * 0.01f, 1e-5f);
    EXPECT_EQ(w.intent.yaw, w.ai.yaw);
}

TEST(Techniques, SlotLettersBecomeTheLoadoutsSlotNumbers) {
    const Technique* forbidden = nullptr;
    for (const Technique& t : technique_table(false))
        if (std::string_view(t.name) == "forbidden step") forbidden = &t;
    ASSERT_TRUE(forbidden);
    // The arguments are the melee, first gun and second gun slots, counted from 0, while the
    // script's keys count from 1: slot 3 for H becomes key 4.
    EXPECT_EQ(fill_slots("B:0.1;G:0.1;H:0.1;wait:0.1", 0, 1, 3), "1:0.1;2:0.1;4:0.1;wait:0.1");
    // Without a second gun the H turns into nothing, which leaves a step that does not parse. Rows
    // with two guns therefore must not be picked with only one.
    EXPECT_EQ(fill_slots("G:0.1;H:0.1", 2, 0, std::nullopt), "1:0.1;:0.1");

    // Melee in the first slot, guns in the second and fourth.
    Bench w(1.0f);
    // The frag in the third slot is no gun and has to be passed over, so H means slot 3, not slot
    // 2.
    w.loadout.weapons = {
        {arms::kKatana, 0, 0}, {arms::kPistol, 6, 0}, {arms::kFrag, 2, 0}, {arms::kRifle, 5, 0}};
    w.b.d = 5.0f;
    std::string name;
    for (int i = 0; i < 2000 && name != "forbidden step"; ++i) name = w.attempt();
    ASSERT_EQ(name, "forbidden step");
    std::vector<std::size_t> slots;
    // Steps that switch no weapon are skipped. The parsed script counts slots from 0 again, so key
    // 1 comes back as 0.
    for (const actor::ScriptStep& step : w.ai.script->steps)
        if (step.switch_to) slots.push_back(*step.switch_to);
    EXPECT_EQ(slots, (std::vector<std::size_t>{1, 0, 3, 0}));  // G, B, H, B
}

TEST(Techniques, AScriptThatDoesNotParseIsSkippedWithAWarning) {
    // The melee weapon in the tenth slot has no number key.
    Bench w(1.0f);
    w.loadout.weapons.assign(10, {arms::kFrag, 1, 0});
    w.loadout.weapons[0] = {arms::kPistol, 6, 0};
    w.loadout.weapons[9] = {arms::kKatana, 0, 0};
    w.b.melee_slot = 9;
    // Too far for ground rows, so only gun rows are tried, and with the blade in this slot none of
    // them may start.
    w.b.d = 5.0f;
    engine::LogCapture cap;
    engine::capture_log_lines(&cap);
    for (int i = 0; i < 200; ++i) {
        w.ai.script_cooldown = 0.0f;
        techniques(w.f, w.b);
        EXPECT_FALSE(w.ai.script);
        // A script that fails to parse still costs a cooldown, so the bot does not try and warn
        // again in each frame.
        EXPECT_GT(w.ai.script_cooldown, 0.0f);
    }
    // Released before the log is checked. The loop uses EXPECT, which does not leave the function,
    // so this line is reached even after a failure and the pointer to the local capture never
    // lingers.
    engine::capture_log_lines(nullptr);
    EXPECT_NE(cap.err.find("bot move "), std::string::npos) << cap.err;
}

TEST(Techniques, AKickLineUpAFlashOrALaunchDropsTheScriptAtOnce) {
    // "playing" is the control case: it sets none of the three flags and shows what the script
    // would have done in the same frame.
    for (const char* what : {"playing", "lining up", "flashed", "launched"}) {
        Bench w(0.25f);
        for (int i = 0; i < 2000 && !w.ai.script; ++i) w.attempt();
        ASSERT_TRUE(w.ai.script);
        ASSERT_EQ(w.ai.script->steps.size(), 5u);  // the butterfly
        w.f.now += 0.06f;                          // into its second step, "w+dash"
        // The frame that picked the script may already have written to the intent. Clearing it
        // means that a dash seen below comes from the next call.
        w.intent = game::Intent{};
        // A dash under way and a long weapon time are planted here, so that it shows when the
        // playing script clears the one and cuts the other to 0.2.
        w.ai.dash = DashRun{};
        w.ai.weapon_time = 1.0f;
        const std::string_view why = what;
        w.b.lining_up = why == "lining up";
        w.b.flashed = why == "flashed";
        w.motor.launched = why == "launched";
        techniques(w.f, w.b);
        if (why == "playing") {
            ASSERT_TRUE(w.ai.script) << what;
            EXPECT_TRUE(w.intent.dash);
            EXPECT_EQ(w.intent.move, glm::vec2(0, 1));
            EXPECT_FALSE(w.ai.dash);
            EXPECT_EQ(w.ai.weapon_time, 0.2f);
            // Past its last step the script ends.
            w.f.now += 1.0f;
            techniques(w.f, w.b);
            EXPECT_FALSE(w.ai.script);
        } else {
            EXPECT_FALSE(w.ai.script) << what;
            // Dropping the script has to come before its step is applied; otherwise one last dash
            // would slip through in the frame of the interruption.
            EXPECT_FALSE(w.intent.dash) << what;
        }
    }
}

}  // namespace
}  // namespace vorl::bot::detail
