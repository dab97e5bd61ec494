// The simulated character body: jump, wall runs, the wall kick, and plan replays.
#include <gtest/gtest.h>

#include <cmath>

#include "actor/climb.hpp"
#include "fixtures.hpp"
#include "nav/body.hpp"

namespace vorl::nav {
namespace {

using test::V;

constexpr float dt = 1.0f / 60.0f;
constexpr float pi = 3.14159265f;

TEST(ClimbCurve, RunsThroughItsPointsAndHoldsItsEnds) {
    const std::pair<float, float> cases[] = {
        {-1.0f, 3.0f},   {0.0f, 3.0f}, {0.05f, 2.5f},  {0.1f, 2.0f}, {0.24f, 4.75f}, {0.33f, 9.0f},
        {0.415f, 9.25f}, {0.5f, 9.5f}, {0.575f, 3.5f}, {0.6f, 3.0f}, {2.0f, 3.0f},
    };
    for (const auto& [t, speed] : cases) EXPECT_NEAR(actor::curve_lookup(t), speed, 1e-5f) << t;
    EXPECT_TRUE(std::isnan(actor::curve_lookup(std::nanf(""))));
}

// Open floor and a wall in the plane z = 0 whose face looks along +z; the body hangs in the air
// 0.5 m in front of it, having just touched it.
struct AtWall {
    col::MapCollision collision;
    Body body;
    explicit AtWall(float height = 2.0f) {
        test::Faces f = test::open_floor(10);
        col::test::box(f, V(-10, 0, -1), V(10, 8, 0));
        collision = test::collision_of(f);
        body = standing_body(V(0, height, 0.36f));
        body.grounded = false;
        body.time = 1.0f;
        body.contact = WallContact{V(0, 0, 1), 0.95f};
    }
};

constexpr float facing_wall = 0.0f;   // forward (0, 0, -1)
constexpr float along_wall = pi / 2;  // forward (-1, 0, 0)
constexpr float away_from_wall = pi;  // forward (0, 0, 1)

TEST(StepBody, JumpsFromTheGroundAtNineMetresASecond) {
    col::MapCollision floor = test::collision_of(test::open_floor(10));
    Body b = standing_body(V(0, 0.002f, 0));
    step_body(b, floor, 0.0f, true);
    EXPECT_FLOAT_EQ(b.vertical_speed, 9.0f - 25.0f * dt);
    EXPECT_FALSE(b.grounded);
    EXPECT_NEAR(b.position.y, 0.002f + dt * (9.0f - 25.0f * dt), 1e-4f);
    EXPECT_NEAR(b.velocity.z, -10.0f * dt, 1e-5f);  // airborne: it only steers
    EXPECT_FLOAT_EQ(b.time, dt);
}

TEST(StepBody, KicksOffAFreshWallContact) {
    struct Case {
        const char* what;
        float yaw;
        float contact_age;
        bool kicks;
        float timer;
    };
    const Case cases[] = {
        {"facing the wall", facing_wall, 0.05f, true, 1.0f},
        {"along the wall", along_wall, 0.05f, true, 1.3333f},
        {"a contact over 0.15 s old", facing_wall, 0.16f, false, 0.0f},
    };
    for (const Case& c : cases) {
        AtWall w;
        w.body.contact->time = w.body.time - c.contact_age;
        step_body(w.body, w.collision, c.yaw, true);
        EXPECT_EQ(w.body.state == Body::State::Kick, c.kicks) << c.what;
        if (!c.kicks) continue;
        EXPECT_FLOAT_EQ(w.body.timer, c.timer) << c.what;
        EXPECT_FLOAT_EQ(w.body.vertical_speed, 14.0f - 25.0f * dt) << c.what;
        EXPECT_NEAR(w.body.velocity.x, 0.0f, 1e-6f) << c.what;
        EXPECT_NEAR(w.body.velocity.z, 3.0f, 1e-6f) << c.what;
        EXPECT_FALSE(w.body.contact) << c.what;
    }
}

// A kick in the air lasts its timer: it ends in the step that spends it.
TEST(StepBody, AKickEndsInTheStepItsTimeRunsOut) {
    for (const int steps : {1, 2}) {
        AtWall w(4.0f);
        w.body.contact.reset();
        w.body.state = Body::State::Kick;
        w.body.timer = steps * w.body.dt;
        step_body(w.body, w.collision, away_from_wall, false);
        EXPECT_EQ(w.body.state == Body::State::Free, steps == 1) << steps;
    }
}

TEST(StepBody, ClimbsUpAWallFacedAndRunsAlongOneMetAtAGlance) {
    AtWall up;
    step_body(up.body, up.collision, facing_wall, false);
    EXPECT_EQ(up.body.state, Body::State::WallRun);
    EXPECT_FALSE(up.body.along);
    EXPECT_FLOAT_EQ(up.body.timer, 0.6f);
    EXPECT_FLOAT_EQ(up.body.vertical_speed, 3.0f);  // the curve at 0, no gravity
    EXPECT_TRUE(up.body.wall_run_used);
    step_body(up.body, up.collision, facing_wall, false);
    EXPECT_NEAR(up.body.vertical_speed, 3.0f - 10.0f * dt, 1e-4f);  // the curve at 1/60 s

    AtWall along;
    along.body.vertical_speed = 5.0f;
    step_body(along.body, along.collision, along_wall, false);
    EXPECT_EQ(along.body.state, Body::State::WallRun);
    EXPECT_TRUE(along.body.along);
    EXPECT_FLOAT_EQ(along.body.timer, 2.0f);
    EXPECT_FLOAT_EQ(along.body.vertical_speed, 2.0f - 2.5f * dt);
    EXPECT_NEAR(along.body.velocity.x, -10.0f, 1e-5f);
    EXPECT_NEAR(along.body.velocity.z, 0.0f, 1e-5f);  // the push into the wall is taken out
}

TEST(StepBody, StartsNoWallRunOverFloorFacingAwayOrTwice) {
    AtWall low(0.3f);
    step_body(low.body, low.collision, facing_wall, false);
    EXPECT_EQ(low.body.state, Body::State::Free) << "floor within 0.5 m";

    AtWall behind;
    step_body(behind.body, behind.collision, away_from_wall, false);
    EXPECT_EQ(behind.body.state, Body::State::Free) << "the wall behind";

    AtWall aside;
    step_body(aside.body, aside.collision, std::acos(-0.35f), false);  // forward . n = 0.35
    EXPECT_EQ(aside.body.state, Body::State::Free) << "the wall behind, at an angle";

    AtWall used;
    used.body.wall_run_used = true;
    step_body(used.body, used.collision, facing_wall, false);
    EXPECT_EQ(used.body.state, Body::State::Free) << "a wall run already used";
}

TEST(SimulateJump, FailsBelowTheStartAndOnLandingsUnderThreeMetres) {
    // A 1 m terrace to x = 0, floor below; a 0.8 m step at x = 5 .. 11.
    test::Faces f = test::open_floor(12);
    col::test::box(f, V(-12, 0, -12), V(0, 1, 12));
    col::test::box(f, V(5, 0, -12), V(11, 0.8f, 12));
    const col::MapCollision collision = test::collision_of(f);
    const Nav nav = build_graph(collision, V(-12, -1, -12), V(12, 8, 12), 2);
    const std::vector<std::uint8_t> everywhere(nav.nodes.size(), 1);
    const float east = -pi / 2;  // forward (1, 0, 0)

    // Off the terrace onto the floor: lower than the start, so no landing counts.
    const JumpResult off = simulate_jump(JumpPlan{east, east, 10, 10}, collision, nav, everywhere,
                                         V(-0.75f, 1, 0.25f));
    EXPECT_FALSE(off.success);
    EXPECT_FALSE(off.node);

    // Onto the step: a node, but only 0.8 m up.
    const JumpResult step =
        simulate_jump(JumpPlan{east, east, 5, 5}, collision, nav, everywhere, V(1.0f, 0, 0.25f));
    EXPECT_FALSE(step.success);
    ASSERT_TRUE(step.node);
    EXPECT_NEAR(nav.nodes[*step.node].y, 0.8f, 0.01f);
}

}  // namespace
}  // namespace vorl::nav
