// The melee driver over frames: which clips and strikes the fire and guard controls make in
// each state, the timing of combos, charges and guards, and what cuts a state short.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "melee/detail/rules.hpp"

namespace vorl::melee {
namespace {

using melee_test::Fight;
using melee_test::Lengths;

// A control held from `at` for `hold` seconds.
struct Press {
    float at;
    // The default is one frame at 60 frames per second, a tap that is seen by a single step.
    float hold = 1.0f / 60.0f;
    // Chooses the control: the guard when true, otherwise fire.
    bool guard = false;
};

// Returns a changed copy of the sword clips. The names are removed from the set under key 1, the
// one the katana rows play, so the driver has to manage with a shorter combo or without a dive
// clip.
Lengths without(std::initializer_list<const char*> names) {
    Lengths l = melee_test::sword_clips();
    for (const char* n : names) l[1].erase(n);
    return l;
}

// Plays the presses on one standing fighter and returns the clips asked for and the strikes.
struct Outcome {
    // Both lists keep the order of events, so a row fixes the sequence as well as the contents.
    std::vector<std::string> clips;
    std::vector<std::string> strikes;
};
Outcome play(const Lengths& clips, std::uint32_t item, bool air, float vy,
             const std::vector<Press>& presses, float seconds) {
    Fight f(clips);
    const Entity a = f.fighter("A", {0, 0, 0}, 0.0f, item);
    // The motor is set before the first frame and not touched again by this function, so an
    // airborne fighter is never put on the ground here. Vertical speed decides between the air
    // slash, at 3, and the dive slash, at -1.
    f.motor(a).grounded = !air;
    f.motor(a).velocity.y = vy;
    // Rounds instead of truncating, because 1.5 s divided by a float frame time may come out just
    // below 90.
    const int frames = static_cast<int>(std::lround(seconds / f.dt));
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) * f.dt;
        bool fire = false, guard = false;
        // The small offset absorbs float error in i * dt, which could otherwise push a press at
        // 0.15 s to the next frame. It shifts both ends, so a tap still covers one frame. Presses
        // may overlap, as when fire comes from a held guard.
        for (const Press& p : presses)
            if (t + 1e-4f >= p.at && t + 1e-4f < p.at + p.hold) (p.guard ? guard : fire) = true;
        // Both controls are written in each frame, so a press ends by itself once its time is
        // over.
        f.intent(a).fire = fire;
        f.intent(a).guard = guard;
        f.step();
    }
    Outcome out;
    out.clips = f.clips_of(a);
    for (const Strike& s : f.strikes.seen) {
        out.strikes.emplace_back(s.blow.name);
        // Only the released charge carries one.
        if (s.blow != kMassive) {
            EXPECT_EQ(s.charge, 0.0f) << s.blow.name;
        }
    }
    return out;
}

TEST(MeleeDrive, ClipsAndStrikesByStateAndInput) {
    using V = std::vector<std::string>;
    // The full clip set. Rows that take clips away test how the combo and the dive fall back.
    const Lengths all = melee_test::sword_clips();
    struct Row {
        const char* what;
        Lengths clips;
        std::uint32_t item;
        bool air;
        float vy;
        // Times are seconds from the first frame. The katana is ready again 0.5 s after its first
        // blow: a press at 0.15 s is remembered until then, one at 0.05 s is forgotten.
        std::vector<Press> presses;
        float seconds;
        // An asked clip need not strike. The return, guard, charge and cancel clips appear in the
        // first list and add nothing to the second.
        V clips_asked, strikes;
    } rows[] = {
        {"one press: the first step and its return",
         all,
         arms::kKatana,
         false,
         0,
         {{0}},
         1.5f,
         V{"attack1", "attack1_ret"},
         V{"slash"}},
        {"a press in the buffer: the next step once the weapon is ready",
         all,
         arms::kKatana,
         false,
         0,
         {{0}, {0.15f}},
         2,
         V{"attack1", "attack2", "attack2_ret"},
         V{"slash", "slash"}},
        {"four presses: the whole combo ends in the finisher",
         all,
         arms::kKatana,
         false,
         0,
         {{0}, {0.3f}, {0.8f}, {1.3f}},
         3,
         V{"attack1", "attack2", "attack3", "attack4", "attack4_ret"},
         V{"slash", "slash", "slash", "finisher"}},
        {"two steps: the second is the finisher, then the first again",
         without({"attack3", "attack4"}),
         arms::kKatana,
         false,
         0,
         {{0}, {0.3f}, {0.8f}},
         2.5f,
         V{"attack1", "attack2", "attack1", "attack1_ret"},
         V{"slash", "finisher", "slash"}},
        {"one step: a slash every time",
         without({"attack2", "attack3", "attack4"}),
         arms::kKatana,
         false,
         0,
         {{0}, {0.8f}},
         2.5f,
         V{"attack1", "attack1_ret", "attack1", "attack1_ret"},
         V{"slash", "slash"}},
        {"a press long before the weapon is ready is lost",
         all,
         arms::kKatana,
         false,
         0,
         {{0}, {0.05f}},
         1.5f,
         V{"attack1", "attack1_ret"},
         V{"slash"}},
        {"a dagger without combo steps slashes",
         all,
         arms::kDagger,
         false,
         0,
         {{0}},
         1,
         V{"attackS"},
         V{"slash"}},
        {"rising in the air: the air slash",
         all,
         arms::kKatana,
         true,
         3,
         {{0}},
         1,
         V{"attack_Jump"},
         V{"air slash"}},
        {"falling: the dive slash, which waits for the ground",
         all,
         arms::kKatana,
         true,
         -1,
         {{0}},
         2,
         V{"jump_slash1"},
         V{"dive slash"}},
        {"falling without a dive clip: the air slash",
         without({"jump_slash1"}),
         arms::kKatana,
         true,
         -1,
         {{0}},
         1,
         V{"attack_Jump"},
         V{"air slash"}},
        {"a held guard and its release",
         all,
         arms::kKatana,
         false,
         0,
         {{0, 1, true}},
         1.5f,
         V{"guard_start", "guard_idle", "guard_cancel"},
         V{}},
        {"fire from a held guard: the uppercut",
         all,
         arms::kKatana,
         false,
         0,
         {{0, 0.6f, true}, {0.5f}},
         1.5f,
         V{"guard_start", "guard_idle", "uppercut"},
         V{"uppercut"}},
        {"fire held: a blow, then the charge, released as the massive slash",
         all,
         arms::kKatana,
         false,
         0,
         {{0, 2.0f}},
         3,
         V{"attack1", "attack1_ret", "charge", "slash"},
         V{"slash", "massive"}},
        {"a charge released early is cancelled",
         all,
         arms::kKatana,
         false,
         0,
         {{0, 0.9f}},
         2,
         V{"attack1", "attack1_ret", "charge", "cancel"},
         V{"slash"}},
        {"a charge held past its clip releases by itself",
         all,
         arms::kKatana,
         false,
         0,
         {{0, 5.0f}},
         2.8f,
         V{"attack1", "attack1_ret", "charge", "slash"},
         V{"slash", "massive"}},
    };
    // A row gets its own fight inside play, so no combo or buffered press carries over, and the
    // row's text names it in a failure.
    for (const Row& r : rows) {
        const Outcome out = play(r.clips, r.item, r.air, r.vy, r.presses, r.seconds);
        EXPECT_EQ(out.clips, r.clips_asked) << r.what;
        EXPECT_EQ(out.strikes, r.strikes) << r.what;
    }
}

TEST(MeleeDrive, ACombosNextStepStartsWhenTheWeaponIsReady) {
    Fight f;
    const Entity a = f.fighter("A");
    f.intent(a).fire = true;
    f.step();
    const float start = f.now();
    ASSERT_EQ(f.clips_of(a), (std::vector<std::string>{"attack1"}));
    const game::ActionRequest& first = f.actions.seen[0];
    EXPECT_EQ(first.move_mode, 1u);
    EXPECT_EQ(first.move_factor, 1.0f);
    EXPECT_NEAR(first.cancel, 5.0f / 30.0f, 1e-6f);  // the hit frame of attack1
    // The attack also tells the shot and sound systems: straight ahead, 1 m up.
    ASSERT_EQ(f.fire.seen.size(), 1u);
    EXPECT_EQ(f.fire.seen[0].weapon, arms::kKatana);
    EXPECT_EQ(f.fire.seen[0].origin, glm::vec3(0, 1, 0));
    EXPECT_NEAR(glm::distance(f.fire.seen[0].direction, glm::vec3(0, 0, -1)), 0.0f, 1e-6f);
    // While the blow is swinging the combo has no deadline. A finite one is set when the blow ends
    // or is cut short.
    EXPECT_EQ(f.melee(a).combo_until, game::kForever);
    EXPECT_NEAR(f.melee(a).ready_at, start + 0.5f, 1e-6f);

    f.intent(a).fire = false;
    // The second press falls about 0.1 s into the swing, before the hit at 5/30 s, so it has to be
    // buffered until the weapon is ready.
    f.run(0.1f);
    f.intent(a).fire = true;  // pressed again before the strike
    f.step();
    f.intent(a).fire = false;
    float strike_at = 0, second_at = 0;
    // The limit of 60 frames, twice the 0.5 s needed, makes a missing second step fail the checks
    // below instead of looping without end.
    for (int i = 0; i < 60 && f.clips_of(a).size() < 2; ++i) {
        f.step();
        // Zero stands for no strike seen yet, so the time of the first strike is kept and later
        // frames do not overwrite it.
        if (!strike_at && !f.strikes.seen.empty()) strike_at = f.now();
    }
    second_at = f.now();
    EXPECT_NEAR(strike_at - start, 5.0f / 30.0f, f.dt);
    EXPECT_EQ(f.clips_of(a).back(), "attack2");
    // The second clip starts when the weapon is ready, 0.5 s after the first, and not at the
    // moment of the press. One frame of tolerance is needed because times are read after whole
    // steps.
    EXPECT_NEAR(second_at - start, 0.5f, f.dt);
    EXPECT_EQ(f.melee(a).step, 2u);
}

TEST(MeleeDrive, ABlowPlayedOutBackToIdleEndsTheCombo) {
    Fight f;
    const Entity a = f.fighter("A");
    f.intent(a).fire = true;
    f.step();
    f.intent(a).fire = false;
    f.run(1.2f);  // the blow plays to its end and the fighter stands idle
    // The deadline is no longer forever but already reached, which is what makes the next press
    // open a new combo instead of playing attack2.
    EXPECT_LE(f.melee(a).combo_until, f.now());
    f.intent(a).fire = true;
    f.step();
    // Its return played, the next blow opens a new combo.
    EXPECT_EQ(f.clips_of(a), (std::vector<std::string>{"attack1", "attack1_ret", "attack1"}));
    EXPECT_EQ(f.melee(a).step, 1u);
}

TEST(MeleeDrive, ChargeLevelAndItsSound) {
    // The level grows with the time spent in the charge and is capped: 0.8 s gives 0.5, while 1.2
    // s and 1.4 s both give 1. The sound belongs to the full charge.
    struct Case {
        float hold_in_charge;
        float charge;
        bool sound;
    } cases[] = {{0.8f, 0.5f, false}, {1.2f, 1.0f, true}, {1.4f, 1.0f, true}};
    for (const Case& c : cases) {
        Fight f;
        const Entity a = f.fighter("A");
        f.intent(a).fire = true;
        // Keeps fire held through the first slash until the charge begins. The limit of 3 s ends
        // the loop if that never happens, and the checks below then fail.
        do {
            f.step();
        } while (!std::holds_alternative<state::Charge>(f.state(a)) && f.now() < 3);
        const float began = f.now();
        // Waits half a frame less than the wanted hold, because the release is seen in the step
        // that follows.
        f.run(c.hold_in_charge - f.dt / 2);
        f.intent(a).fire = false;
        f.step();
        ASSERT_EQ(f.strikes.seen.size(), 1u) << c.hold_in_charge;  // the first press's slash
        // The released slash hits after its own wind-up, 0.4 s for frame 12, so the second strike
        // is not there in the frame of the release.
        f.run(0.6f);
        ASSERT_EQ(f.strikes.seen.size(), 2u) << c.hold_in_charge;
        EXPECT_EQ(f.strikes.seen[1].blow, kMassive);
        EXPECT_NEAR(f.strikes.seen[1].charge, c.charge, 0.03f) << c.hold_in_charge;
        // Sounds are a variant and the cue alternative is the one compared by name, so other kinds
        // of sound are passed over.
        bool chimed = false;
        for (const auto& s : f.sounds.seen)
            if (const auto* cue = std::get_if<game::sound::Cue>(&s.sound))
                chimed |= cue->name == "fx_chargecomplete";
        EXPECT_EQ(chimed, c.sound) << c.hold_in_charge;
        // The charge may not begin before the first blow has made the weapon ready again at 0.5 s.
        EXPECT_GT(began, 0.5f);
    }
}

TEST(MeleeDrive, TheGuardMarkerFollowsTheGuardPhases) {
    Fight f;
    const Entity a = f.fighter("A");
    f.intent(a).guard = true;
    f.step();
    EXPECT_TRUE(std::holds_alternative<state::Guard>(f.state(a)));
    EXPECT_FALSE(f.w.get<game::Guarding>(a));  // marked from the next frame on
    f.step();
    EXPECT_TRUE(f.w.get<game::Guarding>(a));
    // Long enough for the start phase to pass into the hold, which has no end of its own and so a
    // length of forever.
    f.run(0.3f);
    EXPECT_EQ(std::get<state::Guard>(f.state(a)).phase, GuardPhase::Hold);
    EXPECT_EQ(f.melee(a).length, game::kForever);
    f.intent(a).guard = false;
    f.step();
    EXPECT_EQ(std::get<state::Guard>(f.state(a)).phase, GuardPhase::Release);
    const float released = f.now();
    // The marker trails the phase by one frame here as well: the release phase has begun, and the
    // marker goes with the next step.
    f.step();
    EXPECT_FALSE(f.w.get<game::Guarding>(a));
    f.run(0.3f);
    EXPECT_TRUE(std::holds_alternative<state::Idle>(f.state(a)));
    // The 0.9 s in which the combo may go on count from the release. Falling back to idle
    // afterwards must not restart them.
    EXPECT_NEAR(f.melee(a).combo_until, released + 0.9f, 1e-5f);  // kept from the release

    // Thrown by a push, dead, or a firearm in hand: idle and unmarked at once.
    for (int how = 0; how < 3; ++how) {
        // A new fight for each of the three causes, so that one cannot hide another. The marker is
        // checked first, or its absence after the step would prove nothing.
        Fight g;
        const Entity b = g.fighter("B");
        g.intent(b).guard = true;
        g.run(0.1f);
        ASSERT_TRUE(g.w.get<game::Guarding>(b));
        if (how == 0) g.motor(b).launched = true;
        if (how == 1) g.w.insert(b, game::Dead{});
        if (how == 2) g.w.get_mut<game::Loadout>(b)->current = 1;
        // One step has to clear both the state and the marker, without the release phase of an
        // ordinary guard.
        g.step();
        EXPECT_TRUE(std::holds_alternative<state::Idle>(g.state(b))) << how;
        EXPECT_FALSE(g.w.get<game::Guarding>(b)) << how;
    }
}

TEST(MeleeDrive, AGuardPressedDuringASwingLandsItAtOnce) {
    Fight f;
    const Entity a = f.fighter("A");
    f.intent(a).fire = true;
    f.step();
    f.intent(a).fire = false;
    f.run(0.1f);
    f.intent(a).fire = true;
    f.step();
    f.intent(a).fire = false;
    while (f.clips_of(a).size() < 2) f.step();  // attack2 starts, its hit at 7/30 s
    // Remembers the strikes so far, the slash of attack1 among them, so that the block cancel can
    // be counted on its own.
    const std::size_t strikes = f.strikes.seen.size();
    // 0.1 s is well short of the hit at 7/30 s, about 0.233 s. The guard therefore lands the blow
    // even when more than 0.05 s remain, the margin that applies to a blow dropped by the driver.
    f.run(0.1f);
    EXPECT_EQ(f.strikes.seen.size(), strikes);
    f.intent(a).guard = true;
    f.step();
    EXPECT_EQ(f.strikes.seen.size(), strikes + 1);  // the block cancel
    EXPECT_EQ(f.clips_of(a).back(), "guard_start");
    EXPECT_TRUE(std::holds_alternative<state::Guard>(f.state(a)));
}

// Covers both costs of a switch: the ordinary 0.3 s delay and the free switch that starts in the
// middle of an air slash.
TEST(MeleeDrive, WeaponSwitchesDelayTheNextBlow) {
    // The first weapon is ready at once; a switch to a firearm and back costs 0.3 s.
    Fight f;
    const Entity a = f.fighter("A");
    f.step();
    EXPECT_EQ(f.melee(a).ready_at, 0.0f);
    f.w.get_mut<game::Loadout>(a)->current = 1;
    f.step();
    f.w.get_mut<game::Loadout>(a)->current = 0;
    f.step();
    EXPECT_NEAR(f.melee(a).ready_at, f.now() + 0.3f, 1e-5f);
    f.intent(a).fire = true;
    // The press comes during the delay and fire is let go right after. The clip that follows 0.3 s
    // later thus comes from the buffered press.
    f.step();
    EXPECT_TRUE(f.clips_of(a).empty());  // wanted, not ready
    f.intent(a).fire = false;
    f.run(0.3f);
    EXPECT_EQ(f.clips_of(a), (std::vector<std::string>{"attack1"}));

    // A switch during an air slash and back within 1.5 s: no delay either time.
    Fight g;
    const Entity b = g.fighter("B");
    g.motor(b).grounded = false;
    g.motor(b).velocity.y = 3;
    g.intent(b).fire = true;
    g.step();
    ASSERT_TRUE(std::holds_alternative<state::Blow>(g.state(b)));
    g.intent(b).fire = false;
    // Switching while the air slash is still the current state opens the window for a free return,
    // kept in flash_until.
    g.w.get_mut<game::Loadout>(b)->current = 1;
    g.step();
    EXPECT_NEAR(g.melee(b).ready_at, g.now(), 1e-6f);
    EXPECT_NEAR(g.melee(b).flash_until, g.now() + 1.5f, 1e-5f);
    g.run(1.0f);
    g.w.get_mut<game::Loadout>(b)->current = 0;
    g.step();
    EXPECT_NEAR(g.melee(b).ready_at, g.now(), 1e-6f);
    // Coming back inside the window, 1.0 s into 1.5 s, uses it up, so the field returns to zero.
    EXPECT_EQ(g.melee(b).flash_until, 0.0f);
}

TEST(MeleeDrive, ABlowTheDriverDropsIsCutShort) {
    Fight f;
    const Entity a = f.fighter("A");
    f.intent(a).fire = true;
    f.step();
    f.intent(a).fire = false;
    f.run(0.12f);  // the hit frame is 5/30 s in
    ASSERT_TRUE(f.strikes.seen.empty());
    // The driver takes a missing Acting component as the sign that another action has replaced the
    // blow.
    f.w.remove<game::Acting>(a);  // a jump took over
    f.step();
    EXPECT_EQ(f.strikes.seen.size(), 1u);  // close enough to its hit to land
    EXPECT_TRUE(std::holds_alternative<state::Idle>(f.state(a)));
    // A dropped blow does not end the combo. It stays open for 0.9 s from this frame, as after a
    // released guard.
    EXPECT_NEAR(f.melee(a).combo_until, f.now() + 0.9f, 1e-5f);

    // Earlier in the swing, more than 0.05 s before its hit, nothing lands.
    for (const int frames : {1, 5}) {
        Fight g;
        const Entity b = g.fighter("B");
        g.intent(b).fire = true;
        g.step();
        g.intent(b).fire = false;
        // With 5 frames and the step below the swing is 6 frames old, 0.1 s. The hit at 0.167 s is
        // then 0.067 s away, just outside the margin of 0.05 s.
        g.run(frames * g.dt);
        g.w.remove<game::Acting>(b);
        g.step();  // 0.1 s into the swing, 0.067 s before its hit
        EXPECT_TRUE(g.strikes.seen.empty()) << frames;
        EXPECT_TRUE(std::holds_alternative<state::Idle>(g.state(b))) << frames;
    }
}

// A fighter falling through the air that attacks and keeps falling a second past its clip.
Entity diving(Fight& f, const char* name) {
    // Returns with the fighter still in the air and still in the dive, whose strike has already
    // been made. The caller decides when it lands.
    const Entity e = f.fighter(name);
    f.motor(e).grounded = false;
    f.motor(e).velocity.y = -2;
    f.intent(e).fire = true;
    f.step();
    f.intent(e).fire = false;
    f.run(1.0f);
    return e;
}

TEST(MeleeDrive, ADiveSlashEndsInTheLandingSlam) {
    Fight f;
    const Entity a = diving(f, "A");
    ASSERT_EQ(f.strikes.seen.size(), 1u);
    EXPECT_EQ(std::get<state::Blow>(f.state(a)).blow, kDiveSlash);
    // The dive asks for move mode 2, where the ground blow in the combo test asks for 1.
    EXPECT_EQ(f.actions.seen[0].move_mode, 2u);
    // Landing is what starts the second clip. Its hit comes at frame 16, about 0.53 s, so the 1 s
    // below is enough for the slam to strike.
    f.motor(a).grounded = true;
    f.step();
    EXPECT_EQ(f.clips_of(a).back(), "jump_slash2");
    f.run(1.0f);
    ASSERT_EQ(f.strikes.seen.size(), 2u);
    EXPECT_EQ(f.strikes.seen[1].blow, kLandingSlam);

    // An attack once the slam has struck opens the ground combo at its first step.
    Fight g;
    const Entity b = diving(g, "B");
    g.motor(b).grounded = true;
    g.step();
    // Waits for both the slam's strike and the weapon being ready, since a press before that would
    // be buffered and blur the check. The frame limit ends the wait if either is missing.
    for (int i = 0; i < 60 && (g.strikes.seen.size() < 2 || g.now() < g.melee(b).ready_at); ++i)
        g.step();
    ASSERT_EQ(g.strikes.seen.size(), 2u);
    ASSERT_EQ(std::get<state::Blow>(g.state(b)).blow, kLandingSlam);  // still swinging
    g.intent(b).fire = true;
    g.step();
    // The press cuts off the rest of the slam, and the dive does not count as a combo step: the
    // clip is attack1 and not attack2.
    EXPECT_EQ(g.clips_of(b).back(), "attack1");
}

// A dagger's guard tap opens a 0.4 s window: once the guard has been let go the lunge follows,
// extended with the dash key.
TEST(MeleeDrive, TheDaggerLungesAfterAGuardTap) {
    struct Case {
        const char* what;
        bool dash;
        Blow blow;
    } cases[] = {{"a plain lunge", false, kLunge}, {"with the dash key", true, kExtendedLunge}};
    for (const Case& c : cases) {
        Fight f;
        const Entity a = f.fighter("A", {0, 0, 0}, 0.0f, arms::kDagger);
        f.step();
        // Dash stays held to the end of the case. Both cases ask for the same clips, so the dash
        // key shows in the blow alone.
        f.intent(a).dash = c.dash;
        f.intent(a).guard = true;
        f.step();
        f.intent(a).guard = false;
        // Covers the end of the guard and the lunge's wind-up, whose hit in the dagger's uppercut
        // clip is at frame 10, a third of a second.
        f.run(0.6f);
        EXPECT_EQ(f.clips_of(a),
                  (std::vector<std::string>{"guard_start", "guard_cancel", "uppercut"}))
            << c.what;
        ASSERT_EQ(f.strikes.seen.size(), 1u) << c.what;
        EXPECT_EQ(f.strikes.seen[0].blow, c.blow) << c.what;
    }
    // Without the tap a dagger just slashes.
    Fight f;
    const Entity a = f.fighter("A", {0, 0, 0}, 0.0f, arms::kDagger);
    f.intent(a).dash = true;
    f.run(0.6f);
    // No fire is pressed in this fight, so holding dash on its own must not ask for a clip.
    EXPECT_TRUE(f.clips_of(a).empty());
}

TEST(MeleeTables, HitFramesAndStrikeTimes) {
    struct Row {
        // Selects the set of hit frames. The same clip name may hit at another frame in another
        // set: attack1 at 5 in set 1 and at 8 in set 12.
        std::uint32_t motion;
        std::vector<std::pair<const char*, std::uint32_t>> frames;
    } table[] = {
        {1,
         {{"attack1", 5},
          {"attack2", 7},
          {"attack3", 10},
          {"attack4", 10},
          {"attack_Jump", 5},
          {"uppercut", 8},
          {"slash", 12},
          {"jump_slash1", 9},
          {"jump_slash2", 16}}},
        {7,
         {{"attackS", 4},
          {"uppercut", 10},
          {"slash", 11},
          {"jump_slash1", 9},
          {"jump_slash2", 15}}},
        {12,
         {{"attack1", 8},
          {"attack2", 10},
          {"attack3", 9},
          {"attack4", 16},
          {"attack_Jump", 6},
          {"uppercut", 32},
          {"slash", 13},
          {"jump_slash1", 12}}},
        {13,
         {{"attack1", 5},
          {"attack2", 5},
          {"attack3", 6},
          {"attack4", 11},
          {"attack_Jump", 5},
          {"uppercut", 5},
          {"slash", 11},
          {"jump_slash1", 8}}},
        {14, {{"attack1", 3}, {"attack2", 4}, {"attack_Jump", 10}, {"uppercut", 7}}},
    };
    for (const Row& r : table)
        for (const auto& [clip, frame] : r.frames)
            EXPECT_EQ(detail::hit_frame(r.motion, clip), frame) << r.motion << " " << clip;
    // A clip that a set does not list, or a set that is not there at all, gives an empty optional
    // and not frame 0, which would mean a hit at the start.
    EXPECT_FALSE(detail::hit_frame(7, "attack1"));
    EXPECT_FALSE(detail::hit_frame(13, "jump_slash2"));
    EXPECT_FALSE(detail::hit_frame(14, "slash"));
    EXPECT_FALSE(detail::hit_frame(15, "attack1"));
    // Frames count at 30 per second, so frame 12 is 0.4 s. The last argument is the clip length.
    EXPECT_FLOAT_EQ(detail::strike_time(1, "slash", 1.0f), 0.4f);
    EXPECT_FLOAT_EQ(detail::strike_time(15, "attack1", 1.0f), 0.45f);  // not listed
    // Frame 32 would be 1.07 s, past a clip of 0.5 s, so the time is limited to the length.
    EXPECT_FLOAT_EQ(detail::strike_time(12, "uppercut", 0.5f), 0.5f);  // never after the end
    // Records that differ in their effect alone are different blows.
    Blow other = kSlash;
    other.effect = Effect::Knockdown;
    EXPECT_NE(other, kSlash);
    // Pins the values of the plain slash in field order: name, reach, arc, damage and effect. The
    // comparison covers the whole record.
    EXPECT_EQ(kSlash, (Blow{"slash", 1.0f, 90.0f, 1.0f, Effect::Flinch}));
}

TEST(MeleeTables, TextForms) {
    EXPECT_EQ(text_of(State{state::Idle{}}), "Idle");
    EXPECT_EQ(text_of(State{state::Charge{}}), "Charge");
    EXPECT_EQ(text_of(State{state::Guard{GuardPhase::Hold}}), "Guard(Hold)");
    EXPECT_EQ(text_of(State{state::Hurt{true}}), "Hurt { stand: true }");
    EXPECT_EQ(text_of(State{state::Recover{0.15f}}), "Recover { act_from: 0.15 }");
    // Forever is an infinite float and must print as inf.
    EXPECT_EQ(text_of(State{state::Recover{game::kForever}}), "Recover { act_from: inf }");
    // Whole numbers keep their decimal, as in 120.0, and the name is quoted.
    EXPECT_EQ(text_of(kDiveSlash),
              "Blow { name: \"dive slash\", reach: 1.1, arc: 120.0, damage: 1.2, effect: Flinch }");
    // The optional return clip prints as Some with the quoted name when it is set and as None when
    // it is empty, and the blow is nested in full.
    EXPECT_EQ(text_of(State{state::Blow{kSlash, 0.25f, "attack1_ret", false}}),
              "Blow { blow: Blow { name: \"slash\", reach: 1.0, arc: 90.0, damage: 1.0, effect: "
              "Flinch }, strike: 0.25, ret: Some(\"attack1_ret\"), dive: false }");
    EXPECT_EQ(text_of(State{state::Blow{kMassive, 0.4f, std::nullopt, true}}),
              "Blow { blow: Blow { name: \"massive\", reach: 1.2, arc: 160.0, damage: 1.0, "
              "effect: Massive }, strike: 0.4, ret: None, dive: true }");
}

TEST(MeleeInit, EveryCharacterWithALoadoutOnceItHasOne) {
    Fight f;
    // Has an intent but no loadout, so the first step must leave it without melee state.
    const Entity late = f.w.spawn(game::Intent{});
    const Entity armed = f.fighter("A");
    f.step();
    EXPECT_TRUE(f.w.get<Melee>(armed));
    EXPECT_FALSE(f.w.get<Melee>(late));
    // A value that a fresh state would not hold. If a later step initialised this fighter again,
    // the last check would see it lost.
    f.melee(armed).step = 3;
    f.w.insert(late, game::Loadout{});
    f.step();
    EXPECT_TRUE(f.w.get<Melee>(late));
    EXPECT_EQ(f.melee(armed).step, 3u);  // an existing state is kept
}

}  // namespace
}  // namespace vorl::melee
