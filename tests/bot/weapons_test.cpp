// The bot's weapon choice, aim and buttons, step by step on a bot filled by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "fighter.hpp"

namespace {

using namespace fighter;
using vorl::bot::TechRun;

// One row of the table below. An empty wanted is compared directly with the optional switch
// request, so it means that no request may be made, not that the slot is of no interest.
struct Choice {
    const char* what;
    std::vector<vorl::game::Weapon> slots;  // slot 0 is in hand
    float d;
    std::optional<std::size_t> wanted;  // the slot asked for; none: the one in hand stays
};

// Slot 0 mostly holds a medikit, which range never picks, so a good choice shows up as a request.
// The rows pin the handover between blade and shotgun: the katana still wins at 3.2 m, beyond its
// 2.25 m engage distance, and the shotgun wins from 3.6 m. Equal scores go to the lower slot,
// hence rifle and pistol in both orders at 12.5 m.
TEST(BotWeapons, ChoosesTheSlotThatSuitsTheRange) {
    const std::vector<Choice> cases = {
        {"katana up close", {slot(kMedikit), slot(kKatana), slot(kShotgun)}, 2.0f, 1},
        {"shotgun at 4 m", {slot(kMedikit), slot(kKatana), slot(kShotgun)}, 4.0f, 2},
        {"katana in the gap", {slot(kMedikit), slot(kKatana), slot(kShotgun)}, 3.2f, 1},
        {"shotgun just past the gap", {slot(kMedikit), slot(kKatana), slot(kShotgun)}, 3.6f, 2},
        {"shotgun far off", {slot(kMedikit), slot(kKatana), slot(kShotgun)}, 12.0f, 2},
        {"rifle ties pistol, earlier wins",
         {slot(kMedikit), slot(kRifle), slot(kPistol)},
         12.5f,
         1},
        {"pistol ties rifle, earlier wins",
         {slot(kMedikit), slot(kPistol), slot(kRifle)},
         12.5f,
         1},
        {"a gun without rounds is skipped",
         {slot(kMedikit), slot(kKatana), slot(kShotgun, 0, 0)},
         4.0f,
         1},
        {"a magazine alone is enough",
         {slot(kMedikit), slot(kKatana), slot(kShotgun, 2, 0)},
         4.0f,
         2},
        {"unknown and plain items are skipped",
         {slot(kMedikit), slot(kUnknown), slot(kPlain), slot(kRifle)},
         4.0f,
         3},
        {"nothing to choose keeps the hand", {slot(kMedikit), slot(kFrag)}, 4.0f, std::nullopt},
        {"the best is already in hand", {slot(kShotgun), slot(kRifle)}, 5.0f, std::nullopt},
        {"empty loadout", {}, 4.0f, std::nullopt},
    };
    for (const Choice& c : cases) {
        Bench t;
        t.loadout.weapons = c.slots;
        t.add({0.0f, 0.0f, -c.d});
        // The hand stays on slot 0, so each row judges the request alone and not the state after a
        // switch.
        t.follow_switch = false;
        t.intent.switch_to = 7;  // a stale request is replaced every frame
        t.frame();
        EXPECT_EQ(t.intent.switch_to, c.wanted) << c.what;
        // A request starts the one second wait. Without one the timer just runs on from zero,
        // which leaves minus one frame.
        EXPECT_FLOAT_EQ(t.ai.weapon_time, c.wanted ? 1.0f : -t.dt) << c.what;
    }
}

// The first frame switches to the katana at 2 m and starts the wait. Moving the enemy to 6 m makes
// the shotgun the better choice at once, so the frames until the next request measure the wait
// itself.
TEST(BotWeapons, WaitsASecondAfterAChange) {
    Bench t;
    t.loadout.weapons = {slot(kKatana), slot(kShotgun)};
    t.loadout.current = 1;
    const std::size_t enemy = t.add({0.0f, 0.0f, -2.0f});
    t.frame();
    ASSERT_EQ(t.intent.switch_to, 0u);  // the katana, and the hand follows
    t.others[enemy].pos.z = -6.0f;      // now the shotgun suits better
    // Starts at 1 to count the frame that made the first switch. That frame is subtracted again
    // below, so at 60 Hz a wait of 60 frames reads as 1.0 s.
    int frames = 1;
    do {
        t.frame();
        ++frames;
    } while (!t.intent.switch_to && frames < 200);
    EXPECT_EQ(t.intent.switch_to, 1u);
    EXPECT_NEAR(float(frames - 1) * t.dt, 1.0f, 1.5f * t.dt);
}

// Ranks the reasons for a switch: a mine being laid beats a held blade, and a held blade beats the
// choice by range, which would keep the shotgun in hand at 20 m.
TEST(BotWeapons, LayingAMineAndAHeldBladeComeFirst) {
    Bench t;
    t.loadout.weapons = {slot(kShotgun), slot(kKatana), slot(kMine, 1, 0)};
    t.add({0.0f, 0.0f, -20.0f});  // far: neither is chosen by range
    t.follow_switch = false;
    t.ai.melee_hold = 0.5f;
    // Keeps the bot from starting to lay the mine by itself, which would ask for slot 2 before the
    // held blade has been checked.
    t.ai.mine_cooldown = 100.0f;
    t.frame();
    EXPECT_EQ(t.intent.switch_to, 1u);

    // The first request started the one second wait, so it is cleared here. The blade hold is left
    // as it is, and the mine has to win against it.
    t.ai.weapon_time = 0.0f;
    t.ai.mine = 0.0f;
    t.frame();
    EXPECT_EQ(t.intent.switch_to, 2u);
}

// Guns share an engage distance of 35 m and differ in the preferred one. A grenade or an unknown
// item gets 35 m and 9 m but is marked unusable, so a caller has to check usable before relying on
// the distances. No target is added, so the profile comes from the item alone.
TEST(BotWeapons, ProfileOfTheWeaponInHand) {
    struct Case {
        std::uint32_t item;
        float engage, preferred;
        bool melee, usable;
    };
    const Case cases[] = {
        {kKatana, 2.25f, 1.0f, true, true},   {kDagger, 1.75f, 0.75f, true, true},
        {kShotgun, 35.0f, 5.0f, false, true}, {kRifle, 35.0f, 16.0f, false, true},
        {kFrag, 35.0f, 9.0f, false, false},   {kUnknown, 35.0f, 9.0f, false, false},
    };
    for (const Case& c : cases) {
        Bench t;
        t.loadout.weapons = {slot(c.item)};
        t.frame();
        EXPECT_FLOAT_EQ(t.b.profile.engage, c.engage) << c.item;
        EXPECT_FLOAT_EQ(t.b.profile.preferred, c.preferred) << c.item;
        EXPECT_EQ(t.b.profile.melee, c.melee) << c.item;
        EXPECT_EQ(t.b.profile.usable, c.usable) << c.item;
    }
    Bench past;  // a slot index past the loadout holds nothing
    past.loadout.weapons = {slot(kKatana)};
    past.loadout.current = 3;
    past.frame();
    EXPECT_FALSE(past.b.profile.usable);
    EXPECT_FALSE(past.intent.fire);
}

// The aim error drifts towards goals drawn every 0.3 s, scaled by 1.5 - skill, and only the
// intent sees it.
TEST(BotWeapons, AimErrorStaysWithinItsSkillBounds) {
    for (const float s : {1.0f, 0.0f}) {
        Bench t;
        t.s = s;
        t.loadout.weapons = {slot(kRifle, 30, 0)};
        t.add({3.0f, 0.0f, -20.0f});
        t.ai.yaw = 0.4f;
        // The yaw bound is 0.09 and the pitch bound 0.05 times this scale. Skill 1 gives 0.5, so
        // 0.045 and 0.025 rad; skill 0 gives 1.5, so 0.135 and 0.075 rad.
        const float scale = 1.5f - s;
        float widest_yaw = 0.0f, widest_pitch = 0.0f;
        // At 60 Hz this is 20 s, or about 66 goals of 0.3 s each, enough for the widest error to
        // come near its bound.
        for (int i = 0; i < 1200; ++i) {
            t.frame();
            // The pitch without error: from the eye at 1.55 m down to the chest at 1.1 m over
            // about 20.2 m of floor, roughly -0.022 rad.
            const float level = std::atan2(1.1f - 1.55f, glm::length(glm::vec2(3.0f, 20.0f)));
            // The yaw error is measured from the bot's own yaw of 0.4 and not from the direction
            // of the target, because the error is added to where the bot faces.
            const float dy = t.intent.yaw - 0.4f, dp = t.intent.pitch - level;
            ASSERT_LE(std::abs(dy), 0.09f * scale + 1e-6f) << s;
            ASSERT_LE(std::abs(dp), 0.05f * scale + 1e-6f) << s;
            widest_yaw = std::max(widest_yaw, std::abs(dy));
            widest_pitch = std::max(widest_pitch, std::abs(dp));
        }
        // The upper bounds alone would also pass with no error at all. These lower ones require it
        // to reach at least 70 % of its range.
        EXPECT_GT(widest_yaw, 0.7f * 0.09f * scale) << s;
        EXPECT_GT(widest_pitch, 0.7f * 0.05f * scale) << s;
        // The error must not leak into the bot's own yaw, or it would add up from frame to frame.
        EXPECT_FLOAT_EQ(t.ai.yaw, 0.4f);
    }
}

TEST(BotWeapons, AimErrorIsSmoothedAndSparesBlades) {
    Bench t;
    t.loadout.weapons = {slot(kRifle, 30, 0)};
    t.add({0.0f, 0.0f, -10.0f});
    t.frame();  // a first goal drawn; one frame moves a fifth of the way at 60 Hz
    EXPECT_FLOAT_EQ(t.ai.aim_error_time, 0.3f);
    EXPECT_FLOAT_EQ(t.ai.aim_error.x, 0.2f * t.ai.aim_error_goal.x);
    EXPECT_FLOAT_EQ(t.ai.aim_error.y, 0.2f * t.ai.aim_error_goal.y);
    // With a goal of zero the two comparisons above would hold whatever the smoothing did.
    ASSERT_NE(t.ai.aim_error_goal.x, 0.0f);

    Bench blade;
    blade.loadout.weapons = {slot(kKatana)};
    // Standing 2 m up puts the eye at 3.55 m, so the exact pitch is clearly off level, about -0.55
    // rad, and an error added to a blade's aim would show.
    blade.pos = {0.0f, 2.0f, 0.0f};
    blade.add({0.0f, 0.0f, -4.0f});
    blade.frame();
    EXPECT_FLOAT_EQ(blade.intent.pitch, std::atan2(1.1f - 3.55f, 4.0f));
    EXPECT_FLOAT_EQ(blade.intent.yaw, 0.0f);

    // Without sight of the target the pitch returns to level instead of keeping the last aim.
    blade.visible = false;
    blade.frame();
    EXPECT_FLOAT_EQ(blade.intent.pitch, 0.0f);
}

// The distance is taken from the ally's point to the shot as a segment. With 0.1 m of height
// between them, 0.5 m beside gives about 0.51 m and blocks, while 0.8 m beside gives about 0.81 m
// and is clear. Only members of a real team block: duel groups and characters without a team do
// not.
TEST(BotWeapons, TeamMateInTheLineOfFireHoldsTheShot) {
    struct Case {
        const char* what;
        std::optional<vorl::game::Team> own, other;
        float x, z;  // where the other stands; the target is 12 m ahead at z = -12
        bool fire;
    };
    const auto red = vorl::game::Team::red(), blue = vorl::game::Team::blue();
    // 1.0 m above its feet at z = -11.9 lies 0.1 m under the shot's end at the target's chest.
    const Case cases[] = {
        {"ally 0.5 m beside", red, red, 0.5f, -11.9f, false},
        {"ally 0.8 m beside", red, red, 0.8f, -11.9f, true},
        // the shot ends at the chest: 0.76 m from it, on the line beyond, is clear
        {"ally 0.75 m past the target", red, red, 0.0f, -12.75f, true},
        {"enemy 0.5 m beside", red, blue, 0.5f, -11.9f, true},
        {"no team is never blocked", std::nullopt, std::nullopt, 0.5f, -11.9f, true},
        {"duel groups are never blocked", vorl::game::Team::duel(1), vorl::game::Team::duel(1),
         0.5f, -11.9f, true},
    };
    for (const Case& c : cases) {
        Bench t;
        t.loadout.weapons = {slot(kRifle, 30, 0)};
        t.team = c.own;
        // The target is added first and is blue only for a red bot. In the other rows it has no
        // team, so it is never an ally itself.
        t.add({0.0f, 0.0f, -12.0f}, c.own == red ? blue : std::optional<vorl::game::Team>{});
        t.add({c.x, 0.0f, c.z}, c.other);
        // A burst with a second left rules out the pause between bursts as the reason for a held
        // shot.
        t.ai.burst_on = true;
        t.ai.burst_time = 1.0f;
        t.frame();
        EXPECT_EQ(t.intent.fire, c.fire) << c.what;
    }
}

// Bursts pace guns only, while a guard tap holds back a blade unless the target is guarding.
// Blindness and an unusable weapon stop the attack even with the burst on.
TEST(BotWeapons, AttackButtonAcrossBurstsGuardsAndBlindness) {
    struct Case {
        const char* what;
        std::uint32_t item;
        bool burst_on, target_guarding, guard_tap, flashed;
        bool fire;
    };
    const Case cases[] = {
        {"gun in its burst", kRifle, true, false, false, false, true},
        {"gun in its pause", kRifle, false, false, false, false, false},
        {"blade ignores the pause", kKatana, false, false, false, false, true},
        {"a guard tap holds the blade", kKatana, false, false, true, false, false},
        {"a guarding target is struck anyway", kKatana, false, true, true, false, true},
        {"blinded", kKatana, true, true, false, true, false},
        {"no usable weapon", kFrag, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        Bench t;
        t.loadout.weapons = {slot(c.item)};
        // 1.5 m is inside the katana's 2.25 m, so reach is never the reason for a missing attack.
        t.add({0.0f, 0.0f, -1.5f});
        t.target_motion.guarding = c.target_guarding;
        t.ai.burst_on = c.burst_on;
        t.ai.burst_time = 1.0f;
        t.ai.launch_cooldown = 100.0f;  // no launch in these frames
        // The tap is an optional clock. Zero means that it has just begun, while an empty one
        // means no tap.
        if (c.guard_tap) t.ai.guard_tap = 0.0f;
        t.flashed = c.flashed;
        t.frame();
        EXPECT_EQ(t.intent.fire, c.fire) << c.what;
    }

    Bench slow;  // still reacting: no attack, unless a forward dash brings the blade in reach
    slow.loadout.weapons = {slot(kKatana)};
    slow.add({0.0f, 0.0f, -4.5f});
    slow.ai.reaction = 1.0f;
    slow.frame();
    EXPECT_FALSE(slow.intent.fire);
    // At 4.5 m the target is twice the katana's engage distance away and nearly the whole second
    // of reaction is left, so the press can come from this flag alone.
    slow.dash_attack = true;
    slow.frame();
    EXPECT_TRUE(slow.intent.fire);
}

TEST(BotWeapons, BurstsAlternateWithSkillScaledPauses) {
    Bench t;
    t.s = 0.0f;
    t.loadout.weapons = {slot(kRifle, 30, 0)};
    t.add({0.0f, 0.0f, -10.0f});
    t.ai.burst_on = true;  // the burst ends in the first frame
    t.frame();
    EXPECT_FALSE(t.ai.burst_on);
    // At skill 0 the pause is stretched by 1.5, so it lasts 0.9 to 2.1 s. The length of a burst,
    // 0.3 to 0.8 s below, is not scaled.
    EXPECT_GE(t.ai.burst_time, 0.6f * 1.5f);
    EXPECT_LT(t.ai.burst_time, 1.4f * 1.5f);
    // Ends the pause by hand, so that the next frame has to draw a new burst.
    t.ai.burst_time = 0.0f;
    t.frame();
    EXPECT_TRUE(t.ai.burst_on);
    EXPECT_GE(t.ai.burst_time, 0.3f);
    EXPECT_LT(t.ai.burst_time, 0.8f);
}

TEST(BotWeapons, GuardsAgainstAnEarlyBlowOnly) {
    const float s = 0.5f;  // guard chance 0.6
    for (const float elapsed : {0.1f, 0.4f}) {
        Bench t;
        t.s = s;
        t.loadout.weapons = {slot(kKatana)};
        t.add({0.0f, 0.0f, -2.0f});
        vorl::game::Acting blow{"slash2", elapsed, 1.0f, 0.5f};  // early below 0.35 s
        t.target_motion.acting = &blow;
        // The first draw is below 0.5 and so below the chance of 0.6. The guard would succeed in
        // both rounds, and only the age of the blow decides.
        t.ai.rng = rng_where([](vorl::bot::BotAi& a) { return a.draw() < 0.5f; });
        t.ai.launch_cooldown = 100.0f;
        t.frame();
        const bool early = elapsed < 0.35f;
        EXPECT_EQ(t.intent.guard, early) << elapsed;
        // The cooldown is set by a guard that was raised. A late blow leaves it running down from
        // zero, so it costs the bot nothing.
        EXPECT_FLOAT_EQ(t.ai.guard_cooldown, early ? 0.8f : -t.dt) << elapsed;
        // guarding against the early blow holds the attack back
        EXPECT_EQ(t.intent.fire, !early) << elapsed;
    }
}

// The chance of a guard is 0.3 + 0.6 s: 0.3 at skill 0, 0.9 at skill 1.
TEST(BotWeapons, GuardChanceGrowsWithSkill) {
    struct Case {
        float s, low, high;  // the draw falls in [low, high)
        bool guards;
    };
    // The narrow windows sit on both sides of the chance. A draw of exactly 0.3 at skill 0 already
    // fails, so the comparison has to be strictly less than.
    for (const Case c : {Case{0.0f, 0.26f, 0.3f, true}, Case{0.0f, 0.3f, 0.34f, false},
                         Case{1.0f, 0.86f, 0.9f, true}, Case{1.0f, 0.9f, 0.94f, false}}) {
        Bench t;
        t.s = c.s;
        t.loadout.weapons = {slot(kKatana)};
        t.add({0.0f, 0.0f, -2.0f});
        vorl::game::Acting blow{"attack1", 0.1f, 1.0f, 0.5f};
        t.target_motion.acting = &blow;
        t.ai.rng = rng_where([&](vorl::bot::BotAi& a) {
            const float r = a.draw();
            return r >= c.low && r < c.high;
        });
        t.ai.launch_cooldown = 100.0f;
        t.frame();
        EXPECT_EQ(t.intent.guard, c.guards) << c.s << " " << c.low;
        EXPECT_FLOAT_EQ(t.ai.guard_time, c.guards ? 0.7f : -t.dt) << c.s << " " << c.low;
    }
}

// The two rounds differ in grounded alone. The long launch cooldown matters because a launch
// presses guard too and would hide the difference.
TEST(BotWeapons, GuardIsHeldDuringAClimbInTheAirOnly) {
    for (const bool grounded : {false, true}) {
        Bench t;
        t.loadout.weapons = {slot(kKatana)};
        t.add({0.0f, 3.0f, -1.0f});
        t.ai.climb = vorl::bot::Climb{0.2f, {0.0f, 0.0f, -1.0f}};
        t.ai.launch_cooldown = 100.0f;
        t.motor.grounded = grounded;
        t.frame();
        EXPECT_EQ(t.intent.guard, !grounded) << grounded;
    }
}

TEST(BotWeapons, ButterflyTapsGuardAfterItsOwnFinishedBlow) {
    Bench t;
    t.loadout.weapons = {slot(kKatana)};
    t.add({0.0f, 0.0f, -2.0f});
    // Elapsed equals the length of 0.6 s, which counts as finished.
    vorl::game::Acting blow{"attack2", 0.6f, 0.6f, 0.3f};
    t.own.acting = &blow;
    // A launch also presses guard, so without this its frames would be counted as part of the tap.
    t.ai.launch_cooldown = 100.0f;
    t.ai.rng = rng_where([](vorl::bot::BotAi& a) { return a.draw() < 0.4f; });
    int guarded = 0;
    // Half a second at 60 Hz, well inside the 1.2 s cooldown, so a single tap is all that can be
    // counted.
    for (int i = 0; i < 30; ++i) {
        t.frame();
        if (i == 0) {
            EXPECT_FLOAT_EQ(t.ai.butterfly_cooldown, 1.2f);
        }
        guarded += t.intent.guard;
        if (t.intent.guard) {
            EXPECT_FALSE(t.intent.fire) << i;
        }
    }
    // the tap lasts 0.1 s; the cooldown keeps a second one away within half a second
    EXPECT_GE(guarded, 6);
    // 0.1 s is 6 frames at 60 Hz, and rounding of the clock may add a seventh.
    EXPECT_LE(guarded, 7);
}

TEST(BotWeapons, LaunchesAndJugglesWithGuardAndAttackTogether) {
    Bench launch;
    launch.s = 1.0f;
    launch.loadout.weapons = {slot(kKatana)};
    launch.add({0.0f, 0.0f, -2.0f});
    // Draws are taken in a fixed order, so the predicate has to skip those that come before the
    // one it tests. A new draw in the bot's steps ahead of the launch would break this count.
    launch.ai.rng = rng_where([](vorl::bot::BotAi& a) {
        a.draw();  // the launch cooldown
        return a.draw() < 0.6f;
    });
    // A burst with time left spends no draw, which keeps the launch's two draws first in line.
    launch.ai.burst_time = 1.0f;
    launch.frame();
    EXPECT_TRUE(launch.intent.guard && launch.intent.fire);
    EXPECT_FLOAT_EQ(launch.ai.special_time, 0.35f);
    EXPECT_GE(launch.ai.launch_cooldown, 1.5f);

    Bench juggle;
    juggle.s = 1.0f;
    juggle.loadout.weapons = {slot(kKatana)};
    // 2.4 m is past the katana's 2.25 m engage distance, so a juggle reaches a little further than
    // a plain blow.
    juggle.add({0.0f, 0.0f, -2.4f});
    vorl::game::Motor thrown;
    thrown.launched = true;
    juggle.target_motion.motor = &thrown;
    juggle.ai.burst_time = 1.0f;
    juggle.ai.rng = rng_where([](vorl::bot::BotAi& a) { return a.draw() < 0.85f; });
    juggle.frame();
    EXPECT_TRUE(juggle.intent.guard && juggle.intent.fire);
    EXPECT_FLOAT_EQ(juggle.ai.launch_cooldown, -juggle.dt);  // no launch beside a juggle

    Bench guarded;  // no launch on a guarding target
    guarded.loadout.weapons = {slot(kKatana)};
    guarded.add({0.0f, 0.0f, -2.0f});
    guarded.target_motion.guarding = true;
    guarded.frame();
    EXPECT_FALSE(guarded.intent.guard);
    EXPECT_LE(guarded.ai.special_time, 0.0f);
}

// Reloading waits for an empty magazine: a single round left is enough to prevent it. No target is
// added, so it does not depend on having one.
TEST(BotWeapons, ReloadsAnEmptyGunOnly) {
    struct Case {
        vorl::game::Weapon held;
        bool reload;
    };
    const Case cases[] = {
        {slot(kRifle, 0, 30), true},
        {slot(kRifle, 1, 30), false},
        {slot(kKatana, 0, 0), false},
        {slot(kUnknown, 0, 0), false},
    };
    for (const Case& c : cases) {
        Bench t;
        t.loadout.weapons = {c.held};
        t.frame();
        EXPECT_EQ(t.intent.reload, c.reload) << c.held.item;
    }
}

// Runs a weapon-switch technique to its end and checks the switch, attack and reload buttons
// against its timeline at every frame, on the technique's own clock.
void expect_timeline(Bench& t, float switch_at, bool reload_shot, std::size_t to) {
    std::optional<float> switched;
    for (int i = 0; i < 120; ++i) {
        // Taken before the frame, because the clock of a technique that ends in this frame can no
        // longer be read for the check below.
        const float before = t.ai.technique.elapsed;
        t.frame();
        if (t.ai.technique.kind == TechRun::None) {
            // The technique ends in the first frame that takes its clock past 1.6 s, neither
            // earlier nor later.
            EXPECT_GT(before + t.dt, 1.6f);
            EXPECT_LE(before, 1.6f);
            ASSERT_TRUE(switched);
            EXPECT_NEAR(*switched, switch_at, t.dt);
            return;
        }
        const float time = t.ai.technique.elapsed;
        ASSERT_NEAR(time, before + t.dt, 1e-5f);
        if (!switched && t.intent.switch_to == to) switched = time;
        // The switch is asked for in one frame only. Repeating it is an error even when the slot
        // is the same.
        if (switched && *switched != time) {
            EXPECT_FALSE(t.intent.switch_to) << time;
        }
        // The button is up from 0.05 s before the switch to 0.05 s after it. With a switch at 0.15
        // s it is down until 0.1 s, up until 0.2 s, down again until 0.25 s as floor(12 t) is 2,
        // and up until 0.33 s as it is 3.
        bool fire = false;
        if (time < switch_at - 0.05f)
            fire = time < 0.1f;
        else if (time >= switch_at + 0.05f)
            fire = int(std::floor(12.0f * time)) % 2 == 0;
        EXPECT_EQ(t.intent.fire, fire) << time;
        EXPECT_EQ(t.intent.reload, reload_shot && time >= 0.1f && time < 0.2f) << time;
        // The wait stays at a full second or more throughout, so the choice by range cannot undo
        // the technique's switch.
        EXPECT_GE(t.ai.weapon_time, 1.0f);
    }
    FAIL() << "the technique never ended";
}

TEST(BotWeapons, SwapShotSwitchesAtAFifteenthAndFiresOnAlternateTwelfths) {
    Bench t;
    t.s = 0.5f;  // no reload shot below skill 0.5
    t.loadout.weapons = {slot(kKatana), slot(kPistol), slot(kRifle)};
    t.loadout.current = 1;
    t.add({0.0f, 0.0f, -9.0f});  // the pistol's own distance: no change by range
    t.ai.weapon_time = 5.0f;
    // The technique starts when the fifth draw is below 0.3. The four skipped here are all spent
    // in the same frame, the burst's because its time starts at zero.
    t.ai.rng = rng_where([](vorl::bot::BotAi& a) {
        a.draw();  // the aim error's yaw
        a.draw();  // and pitch
        a.draw();  // the burst
        a.draw();  // the technique's cooldown
        return a.draw() < 0.3f;
    });
    t.frame();
    ASSERT_EQ(t.ai.technique.kind, TechRun::SwapShot);
    EXPECT_EQ(t.ai.technique.slot, 2u);
    EXPECT_GE(t.ai.gun_tech_cooldown, 3.0f);
    EXPECT_TRUE(t.intent.fire);
    EXPECT_FALSE(t.intent.switch_to);
    // The first frame has already run, so the timeline is followed from the clock's current value
    // and not from zero.
    expect_timeline(t, 0.15f, false, 2);
}

TEST(BotWeapons, ReloadShotReloadsThenSwitchesAtAQuarter) {
    Bench t;
    t.s = 1.0f;
    t.loadout.weapons = {slot(kPistol), slot(kRifle)};
    t.add({0.0f, 0.0f, -9.0f});
    t.ai.weapon_time = 5.0f;
    // Set by hand as slot, clock and kind, so the timeline does not depend on a draw. The reload
    // press from 0.1 to 0.2 s is over before the switch at 0.25 s.
    t.ai.technique = {1, 0.0f, TechRun::ReloadShot};
    expect_timeline(t, 0.25f, true, 1);
}

TEST(BotWeapons, SwitchCancelAfterAFinishedLaunchingBlow) {
    struct Case {
        const char* clip;
        bool grounded;
        float elapsed;     // of a 0.8 s action
        const char* line;  // the log line, or none when nothing starts
    };
    const Case cases[] = {
        {"uppercut", true, 0.8f, "bot Ada: insta-kill (switch to slot 2)"},
        {"attack_Jump", false, 0.8f, "bot Ada: slash shot (switch to slot 2)"},
        {"jump_slash1", false, 0.9f, "bot Ada: slash shot (switch to slot 2)"},
        {"uppercut", true, 0.7f, nullptr},     // not finished yet
        {"uppercut", false, 0.8f, nullptr},    // in the air only the jump blows count
        {"attack_Jump", true, 0.8f, nullptr},  // and on the ground only the uppercut
        {"attack1", true, 0.8f, nullptr},
    };
    for (const Case& c : cases) {
        Bench t;
        // The shotgun has 10 rounds in reserve but none loaded. The cancel needs a gun that can
        // fire at once, so it passes over slot 1 for the pistol.
        t.loadout.weapons = {slot(kKatana), slot(kShotgun, 0, 10), slot(kPistol)};
        t.add({0.0f, 0.0f, -4.0f});
        vorl::game::Acting blow{c.clip, c.elapsed, 0.8f, 0.4f};
        t.own.acting = &blow;
        t.motor.grounded = c.grounded;
        t.follow_switch = false;
        t.ai.weapon_time = 5.0f;
        // The butterfly tap also answers a finished blow. Its cooldown keeps it from taking part
        // and from spending a draw ahead of the two counted below.
        t.ai.butterfly_cooldown = 5.0f;
        // The chance is made to succeed in every row, so where nothing starts the clip, the ground
        // or the timing is the reason.
        t.ai.rng = rng_where([](vorl::bot::BotAi& a) {
            a.draw();  // the burst
            return a.draw() < 0.4f;
        });
        Lines lines;
        t.frame();
        if (!c.line) {
            EXPECT_EQ(t.ai.technique.kind, TechRun::None) << c.clip << c.grounded;
            continue;
        }
        EXPECT_EQ(t.ai.technique.kind, TechRun::SwitchCancel) << c.clip;
        EXPECT_EQ(t.intent.switch_to, 2u) << c.clip;  // the first loaded gun, at once
        EXPECT_FLOAT_EQ(t.ai.slash_cancel_cooldown, 1.0f) << c.clip;
        EXPECT_TRUE(lines.has(c.line)) << c.clip;
    }
}

TEST(BotWeapons, TechniqueEndsWithoutTargetOrWhenBlinded) {
    for (const int how : {0, 1, 2}) {
        Bench t;
        t.loadout.weapons = {slot(kPistol), slot(kRifle)};
        t.add({0.0f, 0.0f, -9.0f});
        // At 0.5 s the technique is far from its end at 1.6 s, so it cannot have run out by
        // itself. Lining up, the third way, ends it as well.
        t.ai.technique = {1, 0.5f, TechRun::SwapShot};
        if (how == 0) t.target.reset();
        if (how == 1) t.flashed = true;
        if (how == 2) t.lining_up = true;
        t.frame();
        EXPECT_EQ(t.ai.technique.kind, TechRun::None) << how;
    }
}

}  // namespace
