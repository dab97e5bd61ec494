// The character driver's techniques: the dash by double tap and by key, the air dash and its
// second use, the buffered jump, the wall kick, the wall hang and the wall run, with the
// refusals of each.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "driver_fixture.hpp"

namespace driver_test {
namespace {

using actor::states::Dash;
using actor::states::Free;
using actor::states::Hang;
using actor::states::Kick;
using actor::states::WallRun;

Entity settled(Stage& s, std::vector<std::uint32_t> items = {kKatana}) {
    const Entity e = s.spawn(glm::vec3(0.0f), 0.0f, std::move(items));
    s.frames(5);
    return e;
}

// A character hanging in the air 2 m above the floor (it falls from there), touching a wall with
// normal `n` in this very frame.
Entity at_wall(Stage& s, glm::vec3 n, std::vector<std::uint32_t> items = {kKatana},
               float height = 2.0f) {
    const Entity e = s.spawn({0, height, 0}, 0.0f, std::move(items));
    s.frame();
    s.actor(e).wall_contact = actor::WallContact{n, s.now()};
    return e;
}

TEST(DriveTechniques, ADoubleTapWithinThreeTenthsOfASecondDashes) {
    struct Case {
        const char* what;
        int gap_frames;  // from the first press to the second
        bool release;    // let go between the presses
        bool dashes;
    } cases[] = {
        {"0.2 s apart", 12, true, true},
        {"0.35 s apart", 21, true, false},
        {"held all the while", 12, false, false},
    };
    for (const Case& c : cases) {
        Stage s;
        const Entity e = settled(s);
        s.intent(e).move = {0, 1};
        s.frames(2);
        if (c.release) s.intent(e).move = {0, 0};
        s.frames(c.gap_frames - 2);
        s.intent(e).move = {0, 1};
        s.frame();
        const auto* dash = std::get_if<Dash>(&s.actor(e).state);
        EXPECT_EQ(dash != nullptr, c.dashes) << c.what;
        if (dash) {
            EXPECT_EQ(dash->clip, "tumbleF") << c.what;
        }
    }
}

// What the melee lunge reads before the driver steps the character: a second tap of a direction
// or a fresh press of the dash key.
TEST(DriveTechniques, ADashIsAskedForByASecondTapOrAFreshDashPress) {
    struct Case {
        const char* what;
        glm::vec2 move;
        bool dash;
        float last_tap;  // of forward
        bool held;       // forward held in the last frame
        bool dash_held;  // the dash key held in the last frame
        bool asked;
    } cases[] = {
        {"forward again 0.2 s after its tap", {0, 1}, false, 9.8f, false, false, true},
        {"forward again just 0.3 s after its tap", {0, 1}, false, 9.7f, false, false, false},
        {"forward held since the last frame", {0, 1}, false, 9.8f, true, false, false},
        {"a half press is no press", {0, 0.5f}, false, 9.8f, false, false, false},
        {"back, whose tap is long ago", {0, -1}, false, 9.8f, false, false, false},
        {"the dash key pressed now", {0, 0}, true, actor::kNever, false, false, true},
        {"the dash key held", {0, 0}, true, actor::kNever, false, true, false},
    };
    for (const Case& c : cases) {
        actor::Actor a;
        a.taps[0] = c.last_tap;
        a.tap_held[0] = c.held;
        a.dash_latch = c.dash_held;
        EXPECT_EQ(actor::dash_asked(a, c.move, c.dash, 10.0f), c.asked) << c.what;
    }
}

TEST(DriveTechniques, TheDashKeyTumblesTowardTheMoveAxesAtSixteenFallingToTheRunSpeed) {
    struct Case {
        glm::vec2 move;
        std::string_view clip;
        glm::vec3 direction;
    } cases[] = {
        {{0, 0}, "tumbleF", {0, 0, -1}},   // no input: forward
        {{-1, 0}, "tumbleL", {-1, 0, 0}},  // left is -X at yaw 0
        {{0.3f, -0.6f}, "tumbleB", {0, 0, 1}},
        {{0.8f, 0.6f}, "tumbleR", {1, 0, 0}},
    };
    for (const Case& c : cases) {
        Stage s;
        const Entity e = settled(s);
        s.intent(e).move = c.move;
        s.intent(e).dash = true;
        s.frame();
        const auto* dash = std::get_if<Dash>(&s.actor(e).state);
        ASSERT_TRUE(dash) << c.clip;
        EXPECT_EQ(dash->clip, c.clip);
        EXPECT_NEAR(glm::length(dash->direction - c.direction), 0.0f, 1e-5f) << c.clip;
        EXPECT_NEAR(glm::length(glm::vec2(s.actor(e).velocity.x, s.actor(e).velocity.z)), 16.0f,
                    1e-3f)
            << c.clip;
        EXPECT_EQ(s.w.get<game::Motor>(e)->dash, std::optional<float>(0.0f));
        const std::vector<combat::Vfx> fx = s.effects();
        ASSERT_EQ(fx.size(), 2u);  // the trail on the character and the dust on the ground
        const auto* trail = std::get_if<combat::Attached>(&fx[0]);
        ASSERT_TRUE(trail) << c.clip;
        EXPECT_EQ(trail->name, "dash_effect");
        EXPECT_EQ(trail->target, e);
        const auto* dust = std::get_if<combat::Model>(&fx[1]);
        ASSERT_TRUE(dust) << c.clip;
        EXPECT_EQ(dust->name, "ef_dust_1m");
        s.intent(e).dash = false;
        s.run_for(0.3f);  // 0.3 s in: the run speed, 10 m/s with a katana
        EXPECT_NEAR(glm::length(glm::vec2(s.actor(e).velocity.x, s.actor(e).velocity.z)), 10.0f,
                    1e-3f);
        s.run_for(0.25f);  // the 0.5 s clip is over
        EXPECT_TRUE(in_state<Free>(s.actor(e))) << c.clip;
    }
}

TEST(DriveTechniques, ASecondAirDashWaitsForAFallOfOneAndAHalfSeconds) {
    Stage s;
    const Entity e = s.spawn({0, 60, 0});
    s.frame();
    s.intent(e).dash = true;
    s.frame();
    ASSERT_TRUE(in_state<Dash>(s.actor(e)));
    EXPECT_TRUE(s.actor(e).air_dash_used);
    s.intent(e).dash = false;
    s.run_for(0.6f);
    ASSERT_TRUE(in_state<Free>(s.actor(e)));
    // Pressed again and again: refused until the fall has lasted 1.5 s.
    for (int i = 0; i < 200 && !in_state<Dash>(s.actor(e)); ++i) {
        s.intent(e).dash = false;
        s.frame();
        const float falling = s.actor(e).fall_time;  // what the next press is judged by
        s.intent(e).dash = true;
        s.frame();
        EXPECT_EQ(in_state<Dash>(s.actor(e)), falling >= 1.5f) << falling;
    }
    EXPECT_TRUE(in_state<Dash>(s.actor(e)));  // the super dash
}

TEST(DriveTechniques, AJumpPressedATenthBeforeLandingIsCarriedOutOnLanding) {
    // Where the fall from 2 m lands, in frames.
    int landing = 0;
    {
        Stage s;
        const Entity e = s.spawn({0, 2, 0});
        while (!s.actor(e).grounded) {
            s.frame();
            ++landing;
        }
    }
    struct Case {
        int early;  // frames before landing
        bool jumps;
    } cases[] = {{6, true}, {12, false}};
    for (const Case& c : cases) {
        Stage s;
        const Entity e = s.spawn({0, 2, 0});
        s.frames(landing - c.early);
        s.intent(e).jump = true;
        s.frames(c.early + 1);  // the frame after landing carries the jump out
        EXPECT_EQ(s.actor(e).velocity.y > 5.0f, c.jumps) << c.early;
        EXPECT_EQ(s.actor(e).grounded, !c.jumps) << c.early;
    }
}

TEST(DriveTechniques, ADashAndABufferedJumpInOneFrameLeaveAJump) {
    Stage s;
    const Entity e = settled(s);
    s.intent(e).dash = true;
    s.intent(e).jump = true;
    s.frame();
    EXPECT_TRUE(in_state<Free>(s.actor(e)));
    EXPECT_FALSE(s.actor(e).grounded);
    EXPECT_NEAR(s.actor(e).velocity.y, 9.0f - 25.0f * kFrame, 1e-3f);
}

// A kick and the standing up after a throw end in the frame in which their time is spent: with
// frames of 1/32 s, the 16th of a 0.5 s clip.
TEST(DriveTechniques, TimedStatesEndWhenTheirTimeIsSpent) {
    constexpr float kStep = 1.0f / 32.0f;
    struct Case {
        const char* what;
        float height;
        actor::DriveState state;
    } cases[] = {
        {"a kick in the air", 20.0f, Kick{0.5f, {0, 0, 1}, "jumpwallF"}},
        {"standing up after a throw", 0.0f, actor::states::Blast{3, false, 0.0f}},
    };
    for (const Case& c : cases) {
        Stage s;
        const Entity e = s.spawn({0, c.height, 0});
        s.frames(4, kStep);
        s.actor(e).state = c.state;
        s.frames(15, kStep);
        EXPECT_FALSE(in_state<Free>(s.actor(e))) << c.what;
        s.frame(kStep);
        EXPECT_TRUE(in_state<Free>(s.actor(e))) << c.what;
    }
}

TEST(DriveTechniques, AWallKickPushesOffANewWallOnly) {
    Stage s;
    const glm::vec3 n(0, 0, 1);
    const Entity e = at_wall(s, n);
    const glm::vec3 feet = s.feet(e);
    s.effects();
    s.intent(e).jump = true;
    s.frame();
    const auto* kick = std::get_if<Kick>(&s.actor(e).state);
    ASSERT_TRUE(kick);
    // Dust on the wall, 0.35 m behind the feet and 0.6 m up, turned from up onto the wall's normal.
    const std::vector<combat::Vfx> dust = s.effects();
    ASSERT_EQ(dust.size(), 1u);
    const auto* model = std::get_if<combat::Model>(&dust[0]);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name, "ef_dust_1m");
    EXPECT_NEAR(
        glm::distance(model->transform.translation, feet - 0.35f * n + glm::vec3(0, 0.6f, 0)), 0.0f,
        1e-4f);
    EXPECT_NEAR(glm::distance(model->transform.rotation * glm::vec3(0, 1, 0), n), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(model->transform.rotation), 1.0f, 1e-5f);
    EXPECT_EQ(kick->clip, "jumpwallF");  // facing the wall
    EXPECT_NEAR(s.actor(e).velocity.z, 3.0f, 1e-4f);
    EXPECT_NEAR(s.actor(e).velocity.y, 14.0f - 25.0f * kFrame, 1e-3f);
    EXPECT_FALSE(s.actor(e).wall_contact);
    EXPECT_TRUE(s.actor(e).kicked);

    // The same wall again, while still kicking: refused.
    s.intent(e).jump = false;
    s.frame();
    s.actor(e).wall_contact = actor::WallContact{n, s.now()};
    s.intent(e).jump = true;
    s.frame();
    EXPECT_GT(s.actor(e).velocity.z, 2.9f);  // not renewed: still the first kick's
    EXPECT_LT(s.actor(e).velocity.y, 14.0f - 2.5f * 25.0f * kFrame);

    // A wall at a right angle to it: a second kick.
    s.intent(e).jump = false;
    s.frame();
    s.actor(e).wall_contact = actor::WallContact{glm::vec3(1, 0, 0), s.now()};
    s.intent(e).jump = true;
    s.frame();
    ASSERT_TRUE(in_state<Kick>(s.actor(e)));
    EXPECT_EQ(std::get<Kick>(s.actor(e).state).clip, "jumpwallL");
    EXPECT_NEAR(s.actor(e).velocity.x, 3.0f, 1e-4f);
    EXPECT_NEAR(s.actor(e).velocity.y, 14.0f - 25.0f * kFrame, 1e-3f);
}

TEST(DriveTechniques, WallMovesAndTheirRefusals) {
    enum class Move { None, Kick, Hang, Run };
    struct Case {
        const char* what;
        glm::vec3 normal;
        float height;  // of the feet above the floor
        std::uint32_t item;
        bool jump, guard, forward;
        bool stale;  // the touch is 0.12 s old
        Move move;
    } cases[] = {
        {"jump: a kick", {0, 0, 1}, 2, kKatana, true, false, false, false, Move::Kick},
        {"a touch 0.2 s old: no kick", {0, 0, 1}, 2, kKatana, true, false, false, true, Move::None},
        {"guard: a hang", {0, 0, 1}, 2, kKatana, false, true, false, false, Move::Hang},
        {"guard with ground 0.4 m below",
         {0, 0, 1},
         0.4f,
         kKatana,
         false,
         true,
         false,
         false,
         Move::None},
        {"forward into the wall: a run",
         {0, 0, 1},
         2,
         kKatana,
         false,
         false,
         true,
         false,
         Move::Run},
        {"forward and guard: the run wins",
         {0, 0, 1},
         2,
         kKatana,
         false,
         true,
         true,
         false,
         Move::Run},
        {"forward with ground 0.4 m below",
         {0, 0, 1},
         0.4f,
         kKatana,
         false,
         false,
         true,
         false,
         Move::None},
        {"forward, the wall behind", {0, 0, -1}, 2, kKatana, false, false, true, false, Move::None},
        {"a touch 0.12 s old: no run", {0, 0, 1}, 2, kKatana, false, false, true, true, Move::None},
        {"limitwall: no kick", {0, 0, 1}, 2, kRocket, true, false, false, false, Move::None},
        {"limitwall: no hang", {0, 0, 1}, 2, kRocket, false, true, false, false, Move::None},
        {"limitwall: no run", {0, 0, 1}, 2, kRocket, false, false, true, false, Move::None},
    };
    for (const Case& c : cases) {
        Stage s;
        const Entity e = at_wall(s, c.normal, {c.item}, c.height);
        if (c.stale) {
            // 0.12 s ago for the run, 0.2 s for the kick: past both windows.
            s.actor(e).wall_contact->time -= c.jump ? 0.2f : 0.12f;
        }
        s.intent(e).jump = c.jump;
        s.intent(e).guard = c.guard;
        s.intent(e).move = c.forward ? glm::vec2(0, 1) : glm::vec2(0, 0);
        s.frame();
        const actor::DriveState& st = s.actor(e).state;
        const Move got = std::holds_alternative<Kick>(st)      ? Move::Kick
                         : std::holds_alternative<Hang>(st)    ? Move::Hang
                         : std::holds_alternative<WallRun>(st) ? Move::Run
                                                               : Move::None;
        EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.move)) << c.what;
    }
}

TEST(DriveTechniques, AWallRunGoesUpAWallFacedAndAlongAWallBeside) {
    struct Case {
        const char* what;
        glm::vec3 normal;
        int side;
        float left;
        std::string_view clip;
    } cases[] = {
        {"facing it: up", {0, 0, 1}, 0, 0.6f, "runW"},
        {"the wall on the left", glm::normalize(glm::vec3(1, 0, 0.5f)), -1, 2.0f, "runLW"},
        {"the wall on the right", glm::normalize(glm::vec3(-1, 0, 0.5f)), 1, 2.0f, "runRW"},
    };
    for (const Case& c : cases) {
        Stage s;
        const Entity e = at_wall(s, c.normal);
        s.actor(e).velocity.y = -4.0f;
        s.intent(e).move = {0, 1};
        s.frame();
        const auto* run = std::get_if<WallRun>(&s.actor(e).state);
        ASSERT_TRUE(run) << c.what;
        EXPECT_EQ(run->side, c.side) << c.what;
        EXPECT_NEAR(run->left, c.left, 1e-5f) << c.what;
        EXPECT_TRUE(s.actor(e).run_used);
        EXPECT_EQ(s.actor(e).clip.name, c.clip) << c.what;
        if (c.side == 0) {
            // Up the wall the climb curve sets the speed: 3 m/s at the start.
            EXPECT_NEAR(s.actor(e).velocity.y, 3.0f, 1e-4f) << c.what;
        } else {
            // Along it: at most 2 m/s up, then a light pull of 2.5 m/s² down.
            EXPECT_NEAR(s.actor(e).velocity.y, -4.0f - 2.5f * kFrame, 1e-4f) << c.what;
        }
    }
}

// Along a wall the run goes at 10 m/s while its 2 s last, then at 5 m/s with forward held.
TEST(DriveTechniques, ASideWallRunGoesAtTenThenFive) {
    // A long wall on the left (-X) of a character 3 m up, facing -Z along it.
    Stage s(join({floor_slab(), box({-3, 0, -45}, {-0.36f, 12, 5})}));
    const Entity e = at_wall(s, {1, 0, 0}, {kKatana}, 3.0f);
    s.actor(e).velocity.y = 2.0f;
    s.intent(e).move = {0, 1};
    s.frame();
    ASSERT_TRUE(in_state<WallRun>(s.actor(e)));
    ASSERT_EQ(std::get<WallRun>(s.actor(e).state).side, -1);
    std::vector<float> along;  // speed along the wall each frame of the run
    float left = 0.0f;
    for (int i = 0; i < 130 && in_state<WallRun>(s.actor(e)); ++i) {
        along.push_back(-s.actor(e).velocity.z);
        left = std::get<WallRun>(s.actor(e).state).left;
        s.frame();
    }
    ASSERT_GT(along.size(), 122u);  // the run lasts past its 2 s
    EXPECT_LT(left, 0.0f);
    EXPECT_NEAR(along[1], 10.0f, 1e-3f);
    EXPECT_NEAR(along[118], 10.0f, 1e-3f);
    EXPECT_NEAR(along[122], 5.0f, 1e-3f);
}

TEST(DriveTechniques, AHangHoldsItsHeightClimbsWhileAskedAndLetsGo) {
    // A wall just in front (-Z) of a character 3 m up.
    Stage s(join({floor_slab(), box({-5, 0, -3}, {5, 8, -0.4f})}));
    const Entity e = at_wall(s, {0, 0, 1}, {kKatana}, 3.0f);
    s.intent(e).guard = true;
    s.frame();
    ASSERT_TRUE(in_state<Hang>(s.actor(e)));
    const float y = s.feet(e).y;
    s.run_for(0.3f);
    EXPECT_TRUE(in_state<Hang>(s.actor(e)));
    EXPECT_NEAR(s.feet(e).y, y, 1e-4f);  // held, pressed to the wall
    EXPECT_EQ(s.actor(e).clip.name, "runW_downF");

    // Forward and jump climb at 4 m/s, for half a second at most.
    s.intent(e).move = {0, 1};
    s.intent(e).jump = true;
    s.frame();
    EXPECT_EQ(s.actor(e).clip.name, "runW");
    s.run_for(0.6f);
    EXPECT_NEAR(s.feet(e).y - y, 4.0f * 0.5f, 4.0f * kFrame + 1e-3f);
    EXPECT_TRUE(in_state<Hang>(s.actor(e)));

    // 1.2 s after it began the hang is over.
    s.intent(e).move = {0, 0};
    s.intent(e).jump = false;
    s.run_for(0.4f);
    EXPECT_FALSE(in_state<Hang>(s.actor(e)));

    // Letting go of guard ends it at once.
    Stage t(join({floor_slab(), box({-5, 0, -3}, {5, 8, -0.4f})}));
    const Entity f = at_wall(t, {0, 0, 1}, {kKatana}, 3.0f);
    t.intent(f).guard = true;
    t.frame();
    ASSERT_TRUE(in_state<Hang>(t.actor(f)));
    t.intent(f).guard = false;
    t.frame();
    EXPECT_TRUE(in_state<Free>(t.actor(f)));
}

// Runs at the wall 5 m ahead, jumps after 0.2 s and keeps forward held; `each` sees every frame.
template <class Each>
void run_and_jump_at_wall(Stage& s, Entity e, int frames, Each each) {
    s.frames(5);
    s.intent(e).move = {0, 1};
    s.run_for(0.2f);
    s.intent(e).jump = true;
    for (int i = 0; i < frames; ++i) {
        s.frame();
        s.intent(e).jump = false;
        each();
    }
}

TEST(DriveTechniques, RunningIntoAWallInTheAirRunsUpItAndSlidesBackDown) {
    Stage s(join({floor_slab(), box({-5, 0, -8}, {5, 10, -5})}));
    const Entity e = s.spawn(glm::vec3(0.0f));
    float top = 0.0f;
    bool ran = false;
    float run_start = 0.0f;
    run_and_jump_at_wall(s, e, 180, [&] {
        if (const auto* run = std::get_if<WallRun>(&s.actor(e).state)) {
            if (!ran) run_start = s.feet(e).y;
            ran = true;
            EXPECT_EQ(run->side, 0);
            EXPECT_TRUE(s.w.get<game::Motor>(e)->on_wall);
        }
        top = std::max(top, s.feet(e).y);
    });
    ASSERT_TRUE(ran);
    // The climb curve over 0.6 s lifts by its integral, 3.37 m, and the 3 m/s left at its end
    // by 0.18 m more.
    EXPECT_NEAR(top - run_start, 3.55f, 0.15f);
    EXPECT_TRUE(s.actor(e).grounded);  // slid down, back on the floor
    EXPECT_TRUE(in_state<Free>(s.actor(e)));

    // A ceiling strip over the run: the probe 0.4 m up from 1.45 m above the feet finds it
    // before the head does and ends the climb's time.
    Stage low(
        join({floor_slab(), box({-5, 0, -8}, {5, 10, -5}), box({-0.5f, 3.6f, -6}, {0.5f, 4, 2})}));
    const Entity g = low.spawn(glm::vec3(0.0f));
    float highest = 0.0f;
    std::optional<float> left_near_it;
    run_and_jump_at_wall(low, g, 120, [&] {
        highest = std::max(highest, low.feet(g).y);
        const auto* run = std::get_if<WallRun>(&low.actor(g).state);
        if (run && !left_near_it && low.feet(g).y >= 3.6f - 1.85f) left_near_it = run->left;
    });
    ASSERT_TRUE(left_near_it);
    EXPECT_EQ(*left_near_it, 0.0f);
    EXPECT_LT(highest, 3.6f - 1.75f + 0.01f);
}

}  // namespace
}  // namespace driver_test
