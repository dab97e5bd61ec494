// The bot's legs: routes, following them around a wall, kick links, stuck detection, the combat
// stance, ledges and the reaction delay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "bot/detail/brain.hpp"
#include "col/col.hpp"
#include "level/level.hpp"
#include "map/map.hpp"
#include "nav/fixtures.hpp"
#include "nav/nav.hpp"
#include "support/sample_data.hpp"

namespace vorl::bot::detail {
namespace {

using nav::test::V;
using Faces = std::vector<col::Face>;

constexpr float kPi = 3.14159265358979f;

glm::vec3 ahead(float h) {
    return {-std::sin(h), 0.0f, -std::cos(h)};
}
float wrapped(float a) {
    return a - 2.0f * kPi * std::floor((a + kPi) / (2.0f * kPi));
}

// The map, its graph and the frame the bots share.
struct World {
    col::MapCollision collision;
    nav::Nav nav;
    Frame frame;
    explicit World(const Faces& faces, nav::Nav graph = {}, float dt = 1.0f / 60.0f)
        : collision(col::build(faces)), nav(std::move(graph)) {
        frame.dt = dt;
        frame.collision = &collision;
        frame.nav = &nav;
    }
    void new_frame() {
        frame.budget = 2500;
        frame.search_started = false;
        frame.throw_evaluated = false;
    }
};

// One bot: its components and its view of itself, standing on the floor with no delay left.
struct Bot {
    std::string name = "Kim";
    game::Intent intent;
    game::Motor motor;
    BotAi ai;
    Self self;
    explicit Bot(V pos) {
        motor.grounded = true;
        ai.reaction = 0.0f;
        self.name = &name;
        self.pos = pos;
        self.intent = &intent;
        self.ai = &ai;
        self.motor = &motor;
        self.own.motor = &motor;
    }
    void target(V pos, bool visible = true) {
        self.target = Candidate{engine::Entity{7, 0}, pos, std::nullopt};
        self.d = ground_distance(pos, self.pos);
        self.visible = visible;
    }
    void think(World& w) {
        plan_route(w.frame, self);
        move(w.frame, self);
        write_motion(w.frame, self);
    }
    // Where the intent takes a runner of 5 m/s in one frame, sliding along walls.
    void run(const World& w) {
        const float yaw = intent.yaw;
        const glm::vec3 right(std::cos(yaw), 0.0f, -std::sin(yaw));
        const glm::vec3 step =
            (right * intent.move.x + ahead(yaw) * intent.move.y) * 5.0f * w.frame.dt;
        self.pos = col::move_capsule(w.collision, self.pos, step, 0.35f, 1.8f).feet;
    }
};

Profile gun() {
    return {35.0f, 9.0f, false, true};
}
// A blade of 1 m reach.
Profile blade() {
    return {1.25f, 0.5f, true, true};
}

Faces floor_of(float half) {
    return nav::test::open_floor(half);
}
// A 3 m high wall across the way at z = 0, from x = -3 to 3, on a 20 m floor.
Faces walled() {
    Faces f = floor_of(10.0f);
    col::test::quad(f, V(-3, 0, 0), V(3, 0, 0), V(3, 3, 0), V(-3, 3, 0));
    return f;
}

// ---- routes ----

// A -> B on the floor; C on a tower, reached from B by a kick only, which runs up from B itself
// at heading 0.3 and turns to 1.2 after step 2.
nav::Nav tower() {
    nav::Nav graph = nav::test::graph_of({V(0, 0, 2), V(0, 0, 0), V(0, 5, -3)});
    nav::test::link(graph, 0, 1);
    nav::test::link(graph, 1, 2, 4.0f, nav::LinkKind::Kick);
    graph.links[1].back().plan = nav::JumpPlan{0.3f, 1.2f, 2, 5};
    return graph;
}

TEST(PlanRoute, AStraightWalkableLinePlansNoRouteAndAWallDoes) {
    const V from(0, 0, 5), to(0, 0, -5);
    for (const bool wall : {false, true}) {
        const Faces faces = wall ? walled() : floor_of(10.0f);
        World w(faces, nav::build_graph(col::build(faces), V(-10, 0, -10), V(10, 4, 10)));
        Bot b(from);
        b.ai.path = {nav::Step{}};  // an old route is dropped either way
        b.self.steer_goal = to;
        plan_route(w.frame, b.self);
        EXPECT_EQ(b.ai.walk_clear, !wall);
        EXPECT_TRUE(w.frame.search_started);
        EXPECT_FALSE(b.ai.search);
        EXPECT_EQ(b.ai.plan_goal, to);
        EXPECT_GE(b.ai.replan_time, 0.8f);
        EXPECT_LT(b.ai.replan_time, 1.2f);
        if (!wall) {
            EXPECT_TRUE(b.ai.path.empty());
            // Over many replans the wait spreads over 0.8 to 1.2 s.
            float lo = 2.0f, hi = 0.0f;
            for (int i = 0; i < 40; ++i) {
                b.ai.replan_time = 0.0f;
                w.new_frame();
                plan_route(w.frame, b.self);
                lo = std::min(lo, b.ai.replan_time);
                hi = std::max(hi, b.ai.replan_time);
            }
            EXPECT_GE(lo, 0.8f);
            EXPECT_LT(lo, 0.9f);
            EXPECT_GT(hi, 1.1f);
            EXPECT_LT(hi, 1.2f);
            continue;
        }
        ASSERT_GT(b.ai.path.size(), 4u);
        EXPECT_EQ(b.ai.path_index, 0u);
        EXPECT_LT(ground_distance(w.nav.nodes[b.ai.path.back().node], to), 0.5f);
    }
}

TEST(PlanRoute, OneBotStartsASearchPerFrameAndSearchesShareTheBudget) {
    const Faces faces = walled();
    World w(faces, nav::build_graph(col::build(faces), V(-10, 0, -10), V(10, 4, 10)));
    std::vector<std::unique_ptr<Bot>> bots;
    for (int i = 0; i < 10; ++i) {
        bots.push_back(std::make_unique<Bot>(V(-4.5f + float(i), 0, 5)));
        bots.back()->self.steer_goal = V(0, 0, -5);
    }
    for (int frame = 0; frame < 10; ++frame) {
        w.new_frame();
        for (auto& b : bots) plan_route(w.frame, b->self);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(!bots[std::size_t(i)]->ai.path.empty(), i <= frame) << frame << " " << i;
    }

    // With one expansion a frame the search waits for the next frame; a goal moved more than
    // 4 m from the one planned for drops it.
    Bot slow(V(0, 0, 5));
    slow.self.steer_goal = V(0, 0, -5);
    w.new_frame();
    w.frame.budget = 1;
    plan_route(w.frame, slow.self);
    EXPECT_EQ(w.frame.budget, 0u);
    ASSERT_TRUE(slow.ai.search);
    EXPECT_TRUE(slow.ai.path.empty());
    w.new_frame();
    plan_route(w.frame, slow.self);  // not yet time to plan again: the search goes on
    EXPECT_FALSE(slow.ai.search);
    EXPECT_FALSE(slow.ai.path.empty());

    slow.ai.replan_time = 0.0f;
    slow.ai.path.clear();
    w.new_frame();
    w.frame.budget = 1;
    plan_route(w.frame, slow.self);
    ASSERT_TRUE(slow.ai.search);
    slow.self.steer_goal = V(0, 0, -9.1f);
    w.new_frame();
    w.frame.search_started = true;  // another bot's turn
    plan_route(w.frame, slow.self);
    EXPECT_FALSE(slow.ai.search);
    EXPECT_TRUE(slow.ai.path.empty());
}

TEST(PlanRoute, KickLinksOnlyWithAMeleeWeaponAndNoBan) {
    const nav::Nav graph = tower();
    struct Case {
        const char* what;
        bool melee_slot;
        float kick_ban;
        std::size_t steps;
    };
    const Case cases[] = {
        {"a sword in the loadout", true, 0.0f, 3},
        {"no melee weapon", false, 0.0f, 2},
        {"kicks banned", true, 0.5f, 2},
    };
    for (const Case& c : cases) {
        World w(floor_of(10.0f), graph);
        Bot b(V(0, 0, 2));
        b.self.steer_goal = V(0, 5, -3);
        if (c.melee_slot) b.self.melee_slot = 0;
        b.ai.kick_ban = c.kick_ban;
        plan_route(w.frame, b.self);
        EXPECT_EQ(b.ai.path.size(), c.steps) << c.what;
    }
}

// ---- following a route ----

TEST(FollowPath, WalksAroundAWallToItsGoal) {
    const Faces faces = walled();
    World w(faces, nav::build_graph(col::build(faces), V(-10, 0, -10), V(10, 4, 10)));
    Bot b(V(0.2f, 0, 4));
    const V goal(0, 0, -4);
    b.self.steer_goal = goal;
    float t = 0.0f;
    for (; t < 10.0f && ground_distance(b.self.pos, goal) > 0.6f; t += w.frame.dt) {
        const V before = b.self.pos;
        w.new_frame();
        b.think(w);
        if (t == 0.0f) {
            ASSERT_FALSE(b.ai.walk_clear);
        }
        b.run(w);
        // Past the wall only round its ends.
        if ((before.z > 0.0f) != (b.self.pos.z > 0.0f)) {
            EXPECT_GT(std::abs(b.self.pos.x), 3.0f) << t;
        }
    }
    EXPECT_LT(ground_distance(b.self.pos, goal), 0.6f);
    // 8 m of detour and 8 m across at 5 m/s, with some slack for the corners.
    EXPECT_LT(t, 4.5f);
}

TEST(FollowPath, SkipsStepsAlreadyPassed) {
    // 0 -> 1 is 4 m east, 1 -> 2 is 4 m north.
    World w(floor_of(10.0f), nav::test::graph_of({V(0, 0, 0), V(4, 0, 0), V(4, 0, -4)}));
    struct Case {
        const char* what;
        V bot;
        nav::LinkKind second;
        std::size_t index;
    };
    const Case cases[] = {
        {"3 m from step 1, which is 4 m from step 0", V(1, 0, 0), nav::LinkKind::Walk, 1},
        {"1 m from step 2, past step 1 as well", V(4, 0, -3), nav::LinkKind::Walk, 2},
        {"5 m from step 1: nothing skipped", V(-1, 0, 0), nav::LinkKind::Walk, 0},
        {"a jump is never skipped", V(4, 0, -3), nav::LinkKind::Jump, 1},
    };
    for (const Case& c : cases) {
        Bot b(c.bot);
        b.ai.path = {nav::Step{std::nullopt, 0, V(0), {}}, nav::Step{std::nullopt, 1, V(0), {}},
                     nav::Step{std::nullopt, 2, V(4, 0, 0), {}, c.second}};
        b.ai.replan_time = 5.0f;
        move(w.frame, b.self);
        EXPECT_EQ(b.ai.path_index, c.index) << c.what;
    }
}

TEST(FollowPath, SteersAtMostThreeWalkableStepsAheadAndNotPastAWall) {
    // Steps 1 m apart straight north from the bot; a wall across the way before step 3 when
    // asked.
    for (const bool wall : {false, true}) {
        Faces f = floor_of(10.0f);
        if (wall)
            col::test::quad(f, V(-3, 0, -2.5f), V(3, 0, -2.5f), V(3, 3, -2.5f), V(-3, 3, -2.5f));
        World w(f, nav::test::graph_of({V(0, 0, 0), V(0, 0, -1), V(0, 0, -2), V(0, 0, -3),
                                        V(0, 0, -4), V(0, 0, -5)}));
        Bot b(V(0, 0, 0));
        for (std::uint32_t i = 0; i < 6; ++i)
            b.ai.path.push_back(nav::Step{std::nullopt, i, V(0), {}});
        b.ai.replan_time = 5.0f;
        move(w.frame, b.self);
        ASSERT_TRUE(b.self.steer_point) << wall;
        // Step 1 counts as reached; from it the look goes three steps on.
        EXPECT_EQ(*b.self.steer_point, wall ? V(0, 0, -2) : V(0, 0, -4)) << wall;
    }
}

TEST(FollowPath, ArrivingAtAJumpsTakeOffPressesJumpAndSteersAlongItsAim) {
    World w(floor_of(10.0f), nav::test::graph_of({V(0, 0, 0), V(0, 1, -4)}));
    Bot b(V(0, 0, -1.8f));
    const nav::Aim aim{V(1, 0, 0), 0.1f};
    b.ai.path = {nav::Step{std::nullopt, 0, V(0), {}},
                 nav::Step{std::nullopt, 1, V(0, 0, -2), aim, nav::LinkKind::Jump}};
    b.ai.replan_time = 5.0f;
    move(w.frame, b.self);
    EXPECT_EQ(b.ai.path_index, 1u);
    EXPECT_TRUE(b.self.press_jump);
    ASSERT_TRUE(b.self.steer_point);
    EXPECT_EQ(*b.self.steer_point, V(0, 1, -4));  // on towards the landing
    // In the air it steers along the aim for its 0.1 s, then on to the node.
    int frames = 0;
    for (; b.ai.aim_run; ++frames) {
        const float yaw = b.ai.yaw;
        const glm::vec3 right(std::cos(yaw), 0.0f, -std::sin(yaw));
        const glm::vec3 way = right * b.self.move.x + ahead(yaw) * b.self.move.y;
        EXPECT_NEAR(way.x, 1.0f, 1e-5f);
        EXPECT_NEAR(way.z, 0.0f, 1e-5f);
        move(w.frame, b.self);
        EXPECT_FALSE(b.self.press_jump);
        ASSERT_LT(frames, 20);
    }
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 6);
}

// A step's point counts as reached within 1.2 m of height, above or below it.
TEST(FollowPath, ArrivesOnlyWithinItsHeightBand) {
    struct Case {
        float dy;  // the bot's height above the point
        bool arrives;
    };
    for (const Case c :
         {Case{1.1f, true}, Case{-1.1f, true}, Case{1.3f, false}, Case{-1.3f, false}}) {
        // Arriving at the last step's node, or at the take-off of a jump beside it.
        for (const bool jump : {false, true}) {
            World w(floor_of(10.0f), nav::test::graph_of({V(0, 0, 0), V(0, 2, -4), V(0, 2, -8)}));
            Bot b(V(0.2f, 2 + c.dy, -4));
            b.ai.path = {nav::Step{std::nullopt, 0, V(0), {}},
                         nav::Step{std::nullopt, 1, V(0), {}}};
            if (jump)
                b.ai.path.push_back(
                    nav::Step{std::nullopt, 2, V(0, 2, -4.2f), {}, nav::LinkKind::Jump});
            b.ai.path_index = 1;
            b.ai.replan_time = 5.0f;
            move(w.frame, b.self);
            EXPECT_EQ(b.ai.path_index, c.arrives ? 2u : 1u) << c.dy << jump;
            EXPECT_EQ(b.self.press_jump, c.arrives && jump) << c.dy << jump;
        }
    }
}

TEST(FollowPath, WithoutARouteTheBotStepsAroundAWallOnItsOwnSide) {
    struct Case {
        const char* what;
        float side;
        bool boxed_in;
        float detour;  // the heading walked, off the way to the goal
    };
    const Case cases[] = {
        {"right-hand bot", 1.0f, false, 1.0f},
        {"left-hand bot", -1.0f, false, -1.0f},
        {"boxed in", 1.0f, true, 2.4f},
    };
    for (const Case& c : cases) {
        // A wall 1 m ahead: a step is free only 1 rad or more off the way.
        Faces f = floor_of(10.0f);
        col::test::quad(f, V(-9, 0, -1), V(9, 0, -1), V(9, 3, -1), V(-9, 3, -1));
        if (c.boxed_in) {
            col::test::quad(f, V(-9, 0, 1), V(9, 0, 1), V(9, 3, 1), V(-9, 3, 1));
            col::test::wall_x(f, -1, -9, 9, 0, 3);
            col::test::wall_x(f, 1, -9, 9, 0, 3);
        }
        World w(f);
        Bot b(V(0, 0, 0));
        b.ai.side = c.side;
        b.self.steer_goal = V(0, 0, -8);
        move(w.frame, b.self);
        const glm::vec3 right(1, 0, 0);  // yaw 0, facing the goal
        const glm::vec3 way = right * b.self.move.x + ahead(0.0f) * b.self.move.y;
        EXPECT_NEAR(std::atan2(-way.x, -way.z), c.detour, 1e-4f) << c.what;
        EXPECT_EQ(b.ai.yaw, 0.0f) << c.what;
    }
}

// ---- kick links, on the sample court whose tower only a kick off the north wall reaches ----

struct Court {
    col::MapCollision collision;
    nav::Nav nav;
    Court() {
        auto& s = test_support::sample();
        const auto path = map::find_map(s.index, "tiers");
        EXPECT_TRUE(path);
        const level::Level level{*map::load_map(s.index, *path), s.index};
        collision = *col::load(s.index, *path);
        const nav::Box box = nav::map_box(level);
        nav = nav::build_graph(collision, box.min, box.max);
    }
};
const Court& court() {
    static const Court c;
    return c;
}

// A bot 0.8 m off the take-off point of the tower's kick, facing 1 rad away from the run's
// heading, with its route to the tower top planned.
struct KickScene {
    World w;
    Bot b{V(0)};
    nav::Step step;
    KickScene(float dt, bool sword) : w(Faces{}, court().nav, dt) {
        w.collision = court().collision;
        const nav::Nav& nav = w.nav;
        for (std::uint32_t i = 0; i < nav.nodes.size() && !step.plan; ++i)
            for (const nav::Link& l : nav.links[i])
                if (l.kind == nav::LinkKind::Kick)
                    step = nav::Step{l.plan, l.target, l.point, l.aim, l.kind};
        EXPECT_TRUE(step.plan);
        const float yaw = step.plan->first_yaw;
        b.self.pos = step.point - ahead(yaw + 0.6f) * 0.8f;
        b.ai.yaw = yaw + 1.0f;
        b.self.melee_slot = 0;
        b.self.profile = sword ? blade() : gun();
        b.self.steer_goal = nav.nodes[step.node];
    }
};

TEST(KickLink, LinesUpExactlyThenPressesJumpAtTheTakeOffAndTheSecondPress) {
    for (const float dt : {1.0f / 60.0f, 0.05f}) {
        KickScene k(dt, true);
        Bot& b = k.b;
        const nav::JumpPlan plan = *k.step.plan;
        float t = 0.0f;
        for (; t < 5.0f && !b.ai.kick_run; t += dt) {
            const V at = b.self.pos;
            const float yaw = b.ai.yaw;
            k.w.new_frame();
            b.think(k.w);
            if (b.ai.kick_run) {
                EXPECT_LT(ground_distance(at, k.step.point), 0.005f) << dt;
                EXPECT_LT(std::abs(wrapped(yaw - plan.first_yaw)), 0.001f) << dt;
            } else if (b.self.lining_up) {
                EXPECT_FALSE(b.intent.jump) << dt;
            }
            b.run(k.w);
        }
        ASSERT_TRUE(b.ai.kick_run) << dt;
        const std::size_t kick = b.ai.kick_run->resume_index;
        ASSERT_LT(kick, b.ai.path.size());
        EXPECT_EQ(b.ai.path[kick].kind, nav::LinkKind::Kick);

        // The frame the kick starts plays step 0; count the steps of the run's frames.
        std::vector<std::uint32_t> pressed_at;
        std::uint32_t frame = 0;
        for (; b.ai.kick_run || frame == 0; ++frame) {
            if (frame > 0) {
                k.w.new_frame();
                b.think(k.w);
            }
            const auto step = std::uint32_t(std::floor(float(frame) * dt * 60.0f + 0.001f));
            if (b.intent.jump) pressed_at.push_back(step);
            EXPECT_TRUE(b.self.lining_up);  // so no blow, guard or reload spoils it
            EXPECT_EQ(b.intent.move, glm::vec2(0, 1));
            EXPECT_EQ(b.intent.yaw, step > plan.takeoff_step ? plan.second_yaw : plan.first_yaw);
            ASSERT_LT(frame, 100u);
        }
        // At 60 Hz exactly on the two steps; at 20 Hz on the frames that pass them.
        const std::uint32_t steps_per_frame = dt > 0.02f ? 3 : 1;
        ASSERT_EQ(pressed_at.size(), 2u) << dt;
        EXPECT_GE(pressed_at[0], plan.takeoff_step);
        EXPECT_LT(pressed_at[0], plan.takeoff_step + steps_per_frame);
        EXPECT_GE(pressed_at[1], plan.second_press_step);
        EXPECT_LT(pressed_at[1], plan.second_press_step + steps_per_frame);
        EXPECT_EQ(b.ai.path_index, kick);
        EXPECT_FLOAT_EQ(b.ai.melee_hold, 0.5f);
    }
}

TEST(KickLink, WithoutTheSwordInHandItNeverStartsAndSixSecondsBanKicks) {
    KickScene k(1.0f / 60.0f, false);
    Bot& b = k.b;
    float t = 0.0f;
    for (; t < 6.5f && b.ai.kick_ban <= 0.0f; t += k.w.frame.dt) {
        k.w.new_frame();
        b.think(k.w);
        ASSERT_FALSE(b.ai.kick_run) << t;
        EXPECT_FLOAT_EQ(b.ai.melee_hold, 0.5f);  // the weapon choice is asked for the sword
        b.run(k.w);
    }
    EXPECT_NEAR(t, 6.0f, 0.05f);
    EXPECT_EQ(b.ai.kick_ban, 30.0f);
    EXPECT_EQ(b.ai.kick_wait, 0.0f);
    // The next route leaves the kick out.
    k.w.new_frame();
    plan_route(k.w.frame, b.self);
    ASSERT_FALSE(b.ai.path.empty());
    for (const nav::Step& s : b.ai.path) EXPECT_NE(s.kind, nav::LinkKind::Kick);
}

TEST(KickLink, StartsOnlyExactlyInPlaceAndPlaysItsHeadings) {
    const nav::Nav graph = tower();
    struct Case {
        const char* what;
        V off;
        float yaw_off;
        bool sword;
        bool starts;
    };
    const Case cases[] = {
        {"in place", V(0), 0.0f, true, true},
        {"4 mm off", V(0.004f, 0, 0), 0.0f, true, true},
        {"6 mm off", V(0.006f, 0, 0), 0.0f, true, false},
        {"turned 0.002 rad", V(0), 0.002f, true, false},
        {"0.15 m too low", V(0, -0.15f, 0), 0.0f, true, false},
        {"a gun in hand", V(0), 0.0f, false, false},
    };
    for (const Case& c : cases) {
        World w(floor_of(10.0f), graph);
        Bot b(V(0, 0, 0) + c.off);
        b.ai.path = {nav::Step{std::nullopt, 0, V(0), {}}, nav::Step{std::nullopt, 1, V(0), {}},
                     nav::Step{graph.links[1][0].plan, 2, V(0), {}, nav::LinkKind::Kick}};
        b.ai.path_index = 1;
        b.ai.yaw = 0.3f + c.yaw_off;
        b.ai.dash = DashRun{};
        b.ai.still_time = 1.0f;
        b.self.profile = c.sword ? blade() : gun();
        move(w.frame, b.self);
        EXPECT_TRUE(b.self.lining_up) << c.what;
        EXPECT_EQ(b.ai.kick_run.has_value(), c.starts) << c.what;
        if (!c.starts) continue;
        EXPECT_FALSE(b.ai.dash) << c.what;
        EXPECT_EQ(b.ai.still_time, 0.0f) << c.what;
        // Steps 0 to 5, one a frame: the heading turns after the take-off step.
        std::vector<float> yaws{b.ai.yaw};
        std::vector<bool> jumps{b.self.press_jump};
        while (b.ai.kick_run && yaws.size() < 10) {
            move(w.frame, b.self);
            yaws.push_back(b.ai.yaw);
            jumps.push_back(b.self.press_jump);
        }
        EXPECT_EQ(yaws, (std::vector<float>{0.3f, 0.3f, 0.3f, 1.2f, 1.2f, 1.2f})) << c.what;
        EXPECT_EQ(jumps, (std::vector<bool>{false, false, true, false, false, true})) << c.what;
        EXPECT_EQ(b.ai.path_index, 2u) << c.what;
    }
}

// ---- stuck detection ----

TEST(Stuck, TwoWindowsWithoutProgressBlockTheLinkAndTheFirstOnlyFlipsTheSide) {
    struct Case {
        const char* what;
        float progress;  // metres closer to the step each 0.8 s window
        bool blocked;
    };
    for (const Case c :
         {Case{"no progress", 0.0f, true}, Case{"0.1 m", 0.1f, true}, Case{"0.3 m", 0.3f, false}}) {
        World w(floor_of(10.0f), nav::test::graph_of({V(0, 0, 0), V(0, 0, -6)}));
        nav::test::link(w.nav, 0, 1);
        Bot b(V(0, 0, -0.5f));
        b.ai.path = {nav::Step{std::nullopt, 0, V(0), {}}, nav::Step{std::nullopt, 1, V(0), {}}};
        b.ai.path_index = 1;
        b.ai.replan_time = 9.0f;
        std::vector<float> flips;
        float side = b.ai.side, blocked_at = 0.0f;
        for (int i = 0; i < 150; ++i) {  // three windows of 0.8 s
            move(w.frame, b.self);
            const float t = float(i + 1) / 60.0f;
            if (b.ai.side != side) {
                flips.push_back(t);
                EXPECT_TRUE(b.self.press_jump) << c.what;
                side = b.ai.side;
            }
            if (blocked_at == 0.0f && w.nav.is_blocked(0, 1)) blocked_at = t;
            b.self.pos.z -= c.progress / 48.0f;
        }
        EXPECT_EQ(w.nav.is_blocked(0, 1), c.blocked) << c.what;
        if (!c.blocked) {
            EXPECT_TRUE(flips.empty()) << c.what;
            continue;
        }
        // The first window only starts the watch on this step.
        ASSERT_EQ(flips.size(), 2u) << c.what;
        EXPECT_NEAR(flips[0], 1.6f, 0.06f) << c.what;
        EXPECT_NEAR(flips[1], 2.4f, 0.06f) << c.what;
        EXPECT_EQ(blocked_at, flips[1]) << c.what;
        EXPECT_EQ(b.ai.replan_time, 0.0f) << c.what;  // a new route, without that link
        EXPECT_EQ(b.ai.stuck_count, 0u) << c.what;
    }
}

// Off any route the watch is on the ground covered: less than 0.25 m in a 0.8 s window is stuck
// from the first window on, but only for a bot that wants to move.
TEST(Stuck, OffARouteLessThanAQuarterMetreAWindowIsStuck) {
    struct Case {
        const char* what;
        float moved;  // metres each 0.8 s window
        bool goal;
        std::vector<float> flips;
    };
    const Case cases[] = {
        {"0.2 m a window", 0.2f, true, {0.8f, 1.6f}},
        {"0.3 m a window", 0.3f, true, {}},
        {"nowhere to go", 0.0f, false, {}},
    };
    for (const Case& c : cases) {
        World w(floor_of(10.0f));
        Bot b(V(0, 0, 0));
        if (c.goal) b.self.steer_goal = V(0, 0, -9);
        b.ai.replan_time = 9.0f;
        std::vector<float> flips;
        float side = b.ai.side;
        for (int i = 0; i < 100; ++i) {  // two windows of 0.8 s
            move(w.frame, b.self);
            if (b.ai.side != side) {
                flips.push_back(float(i + 1) / 60.0f);
                EXPECT_TRUE(b.self.press_jump) << c.what;
                side = b.ai.side;
            }
            b.self.pos.x += c.moved / 48.0f;  // sideways: closer to the goal counts for nothing
        }
        ASSERT_EQ(flips.size(), c.flips.size()) << c.what;
        for (std::size_t i = 0; i < flips.size(); ++i)
            EXPECT_NEAR(flips[i], c.flips[i], 0.05f) << c.what;
        // the second detection in a row asks for a new route at once
        EXPECT_EQ(b.ai.replan_time, flips.empty() ? 9.0f : 0.0f) << c.what;
    }
}

// ---- the combat stance ----

TEST(Stance, AGunBacksAwayABladeClosesIn) {
    struct Case {
        const char* what;
        Profile profile;
        float d;
        glm::vec2 move;  // strafing right
    };
    const float k = 1.0f / std::sqrt(2.0f);
    const float l = std::sqrt(0.4f * 0.4f + 1.0f);
    const Case cases[] = {
        {"gun at 1 m, preferred 9", gun(), 1.0f, {k, -k}},
        {"gun at 7 m only strafes", gun(), 7.0f, {1, 0}},
        {"blade at 1 m closes in", blade(), 1.0f, {0.4f / l, 1.0f / l}},
        {"blade at 0.7 m strafes slowly", blade(), 0.7f, {0.4f, 0}},
    };
    for (const Case& c : cases) {
        World w(floor_of(20.0f));
        Bot b(V(0, 0, 0));
        b.ai.walk_clear = true;
        b.ai.strafe_time = 5.0f;
        b.ai.jump_time = b.ai.dash_time = 5.0f;
        b.self.profile = c.profile;
        b.target(V(0, 0, -c.d));  // straight ahead at yaw 0
        b.self.steer_goal = b.self.target->pos;
        move(w.frame, b.self);
        EXPECT_TRUE(b.self.stance) << c.what;
        EXPECT_NEAR(b.self.move.x, c.move.x, 1e-5f) << c.what;
        EXPECT_NEAR(b.self.move.y, c.move.y, 1e-5f) << c.what;
    }
}

TEST(Stance, AtALedgeTheBotStopsAndStrafesTheOtherWay) {
    for (const float edge : {1.0f, 3.0f}) {
        Faces f;
        col::test::floor_at(f, 0.0f, -10, -10, edge, 10);
        World w(f);
        Bot b(V(0, 0, 0));
        b.ai.walk_clear = true;
        b.ai.strafe_time = b.ai.jump_time = b.ai.dash_time = 5.0f;
        b.self.profile = gun();
        b.target(V(0, 0, -7));
        b.self.steer_goal = b.self.target->pos;
        move(w.frame, b.self);
        ASSERT_TRUE(b.self.stance);
        const bool ledge = edge < 1.5f;
        EXPECT_EQ(b.self.move, ledge ? glm::vec2(0) : glm::vec2(1, 0)) << edge;
        EXPECT_EQ(b.ai.strafe, ledge ? -1.0f : 1.0f) << edge;
    }
}

// While fighting, a jump chance comes every (1.5 + 2.5 r) / (s + 0.3) s and jumps when a second
// draw is below s + 0.2.
TEST(Stance, RandomJumpsComeBySkill) {
    struct Case {
        float s;
        bool jumps;
    };
    for (const Case c :
         {Case{0.5f, true}, Case{0.5f, false}, Case{0.0f, true}, Case{0.0f, false}}) {
        World w(floor_of(10.0f));
        w.frame.s = c.s;
        Bot b(V(0, 0, 0));
        b.ai.walk_clear = true;
        b.ai.strafe_time = b.ai.dash_time = 5.0f;
        b.ai.jump_time = 0.0f;
        b.self.profile = gun();
        b.target(V(0, 0, -7));
        b.self.steer_goal = b.self.target->pos;
        // A generator whose second draw falls on the wanted side of s + 0.2, by 0.05 at most.
        float r1 = 0.0f;
        for (std::uint32_t seed = 1;; seed += 2) {
            BotAi probe;
            probe.rng = seed;
            r1 = probe.draw();
            const float r2 = probe.draw() - (c.s + 0.2f);
            if (c.jumps ? r2 < 0.0f && r2 > -0.05f : r2 >= 0.0f && r2 < 0.05f) {
                b.ai.rng = seed;
                break;
            }
        }
        move(w.frame, b.self);
        ASSERT_TRUE(b.self.stance);
        EXPECT_EQ(b.self.press_jump, c.jumps) << c.s;
        EXPECT_NEAR(b.ai.jump_time, (1.5f + 2.5f * r1) / (c.s + 0.3f), 1e-5f) << c.s;
    }
    // Out of the stance the chance waits.
    World w(floor_of(10.0f));
    Bot b(V(0, 0, 0));
    b.ai.jump_time = 0.0f;
    b.self.steer_goal = V(0, 0, -7);
    move(w.frame, b.self);
    EXPECT_FALSE(b.self.press_jump);
    EXPECT_FLOAT_EQ(b.ai.jump_time, -w.frame.dt);
}

TEST(Reaction, DuringTheDelayTheBotNeitherWalksNorJumpsNorDashes) {
    for (const float reaction : {0.5f, 0.0f}) {
        World w(floor_of(20.0f));
        w.frame.s = 1.0f;
        Bot b(V(0, 0, 0));
        b.ai.reaction = reaction;
        b.ai.walk_clear = true;
        b.ai.jump_time = b.ai.dash_time = 0.0f;
        b.self.profile = gun();
        b.target(V(0, 0, -1));
        b.self.steer_goal = b.self.target->pos;
        bool moved = false, jumped = false, dashed = false;
        for (int i = 0; i < 20; ++i) {
            move(w.frame, b.self);
            moved = moved || b.self.move != glm::vec2(0);
            jumped = jumped || b.self.press_jump;
            dashed = dashed || b.ai.dash;
        }
        EXPECT_EQ(moved, reaction == 0.0f);
        EXPECT_EQ(jumped, reaction == 0.0f);
        EXPECT_EQ(dashed, reaction == 0.0f);
    }
}

// ---- dashes, climbs, standing still ----

TEST(Dash, IsKeyedAsADoubleTapAndOpensTheAttackWindowLate) {
    World w(floor_of(20.0f));
    w.frame.s = 1.0f;
    Bot b(V(0, 0, 0));
    b.motor.grounded = false;  // a tumble, not a jump dash
    b.ai.walk_clear = true;
    b.ai.dash_time = 0.0f;
    b.self.profile = blade();
    b.target(V(0, 0, -5));
    b.self.steer_goal = b.self.target->pos;
    struct Frame {
        float t;
        float forward;
        bool window;
    };
    std::vector<Frame> seen;
    for (int i = 0; i < 40; ++i) {
        move(w.frame, b.self);
        if (i == 0) {
            ASSERT_TRUE(b.ai.dash);
        }
        seen.push_back({float(i + 1) / 60.0f, b.self.move.y, b.self.dash_attack});
    }
    for (const Frame& f : seen) {
        const bool gap = f.t >= 0.08f + 1e-4f && f.t < 0.16f - 1e-4f;
        if (f.t < 0.5f - 1e-4f) {
            EXPECT_EQ(f.forward, gap ? 0.0f : 1.0f) << f.t;
        }
        if (std::abs(f.t - 0.35f) > 1e-4f && std::abs(f.t - 0.5f) > 1e-4f) {
            EXPECT_EQ(f.window, f.t > 0.35f && f.t < 0.5f) << f.t;
        }
    }
    EXPECT_FALSE(b.ai.dash);
}

// Dashing in on the ground, a third draw below s - 0.2 makes it a jump dash, else a tumble.
TEST(Dash, AJumpDashBySkill) {
    struct Case {
        float s;
        bool jump_dash;
    };
    for (const Case c :
         {Case{1.0f, true}, Case{1.0f, false}, Case{0.5f, true}, Case{0.5f, false}}) {
        World w(floor_of(20.0f));
        w.frame.s = c.s;
        Bot b(V(0, 0, 0));
        b.ai.walk_clear = true;
        b.ai.dash_time = 0.0f;
        b.self.profile = blade();
        b.target(V(0, 0, -5));
        b.self.steer_goal = b.self.target->pos;
        // The interval, then the dash chance taken, then the third draw within 0.05 of s - 0.2.
        for (std::uint32_t seed = 1;; seed += 2) {
            BotAi probe;
            probe.rng = seed;
            probe.draw();
            if (!(probe.draw() < 0.3f + 0.6f * c.s)) continue;
            const float r = probe.draw() - (c.s - 0.2f);
            if (c.jump_dash ? r < 0.0f && r > -0.05f : r >= 0.0f && r < 0.05f) {
                b.ai.rng = seed;
                break;
            }
        }
        move(w.frame, b.self);
        EXPECT_EQ(b.self.press_jump, c.jump_dash) << c.s;
        EXPECT_EQ(b.ai.air_dash_time, c.jump_dash ? 0.6f : -w.frame.dt) << c.s;
        EXPECT_EQ(b.ai.dash.has_value(), !c.jump_dash) << c.s;
    }
}

// A sword bot in the air whose air slash has run to its end breaks it with a dash; the cool-down
// starts whatever the draw says, and only after those two clips.
TEST(Dash, AnAirSlashAtItsEndIsBrokenByADashAndNothingElse) {
    struct Case {
        const char* clip;
        float elapsed;
        bool breaks;
    } cases[] = {
        {"attack_Jump", 0.5f, true},  {"jump_slash1", 0.5f, true},
        {"attack_Jump", 0.4f, false},  // not at its end yet
        {"uppercut", 0.5f, false},    {"attack1", 0.5f, false},
    };
    for (const Case& c : cases) {
        World w(floor_of(20.0f));
        w.frame.s = 1.0f;
        Bot b(V(0, 2, 0));
        b.motor.grounded = false;
        b.ai.dash_time = 10.0f;  // no tumble of its own
        b.ai.dash_break_cooldown = 0.0f;
        b.self.profile = blade();
        const game::Acting acting{c.clip, c.elapsed, 0.5f, 0.2f};
        b.self.own.acting = &acting;
        move(w.frame, b.self);
        EXPECT_EQ(b.ai.dash_break_cooldown > 1.0f, c.breaks) << c.clip << " " << c.elapsed;
        if (!c.breaks) {
            EXPECT_FALSE(b.ai.dash) << c.clip;
        }
    }
}

TEST(Dash, NotIntoAWallWithinThreeMetres) {
    for (const auto& [wall, dashes] : {std::pair{-2.0f, false}, std::pair{-3.8f, true}}) {
        Faces f = floor_of(20.0f);
        col::test::quad(f, V(-5, 0, wall), V(5, 0, wall), V(5, 3, wall), V(-5, 3, wall));
        World w(f);
        w.frame.s = 1.0f;
        Bot b(V(0, 0, 0));
        b.motor.grounded = false;
        b.ai.walk_clear = true;
        b.ai.dash_time = 0.0f;
        b.self.profile = blade();
        b.target(V(0, 0, -5));
        b.self.steer_goal = b.self.target->pos;
        move(w.frame, b.self);
        EXPECT_EQ(b.ai.dash.has_value(), dashes) << wall;
    }
}

TEST(Turn, TheBotTurnsAtMostItsRateAFrameAndSkillTurnsFaster) {
    for (const auto& [skill, per_second] : {std::pair{0.5f, 6.0f}, std::pair{1.0f, 9.0f}}) {
        World w(floor_of(20.0f));
        w.frame.s = skill;
        Bot b(V(0, 0, 0));
        b.target(V(-5, 0, 0));  // a quarter turn to the left
        float yaw = b.ai.yaw;
        int frames = 0;
        while (std::abs(wrapped(b.ai.yaw - kPi / 2)) > 1e-5f && frames < 100) {
            move(w.frame, b.self);
            const float step = wrapped(b.ai.yaw - yaw);
            EXPECT_LE(step, per_second / 60.0f + 1e-5f) << skill;
            EXPECT_GT(step, 0.0f) << skill;
            yaw = b.ai.yaw;
            ++frames;
        }
        EXPECT_EQ(frames, static_cast<int>(std::ceil(kPi / 2 / (per_second / 60.0f)))) << skill;
    }
}

TEST(Climb, RunsUpAWallTowardsAnEnemyAboveAndGivesUpAfterTwoSeconds) {
    // A wall 1 m ahead with the enemy 2.5 m up beyond it.
    Faces f = floor_of(10.0f);
    col::test::quad(f, V(-5, 0, -1), V(5, 0, -1), V(5, 4, -1), V(-5, 4, -1));
    World w(f);
    Bot b(V(0, 0, 0));
    b.ai.climb_cooldown = 0.0f;
    b.ai.jump_time = b.ai.dash_time = 9.0f;
    b.ai.yaw = 1.0f;
    b.self.profile = blade();
    b.target(V(0, 2.5f, -3));
    b.self.steer_goal = b.self.target->pos;
    std::vector<bool> jumps;
    for (int i = 0; i < 30; ++i) {
        move(w.frame, b.self);
        write_motion(w.frame, b.self);
        ASSERT_TRUE(b.ai.climb) << i;
        EXPECT_EQ(b.intent.move, glm::vec2(0, 1));
        EXPECT_NEAR(b.intent.yaw, 0.0f, 1e-6f);  // straight at the wall
        jumps.push_back(b.intent.jump);
    }
    // On the ground: jump in the even tenths of a second.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(jumps[std::size_t(i)], (i + 1) / 6 % 2 == 0 || i < 5) << i;
    b.motor.grounded = false;
    move(w.frame, b.self);
    write_motion(w.frame, b.self);
    EXPECT_TRUE(b.intent.jump);  // held in the air
    int frames = 31;
    for (; frames < 300 && b.ai.climb; ++frames) move(w.frame, b.self);
    EXPECT_FALSE(b.ai.climb);
    EXPECT_NEAR(float(frames) / 60.0f, 2.0f, 0.04f);
    EXPECT_EQ(b.ai.climb_cooldown, 8.0f);
}

// A climb is tried with a ray 1.3 m long towards the enemy; tried or not, the next try waits 2 s.
TEST(Climb, LooksForAWallWithinAMetreAndAThirdAndTriesAgainAfterTwoSeconds) {
    for (const float wall : {1.2f, 1.4f, 0.0f}) {
        Faces f = floor_of(10.0f);
        if (wall > 0.0f)
            col::test::quad(f, V(-5, 0, -wall), V(5, 0, -wall), V(5, 4, -wall), V(-5, 4, -wall));
        World w(f);
        Bot b(V(0, 0, 0));
        b.ai.climb_cooldown = 0.0f;
        b.ai.jump_time = b.ai.dash_time = 9.0f;
        b.self.profile = blade();
        b.target(V(0, 2.5f, -3));
        b.self.steer_goal = b.self.target->pos;
        move(w.frame, b.self);
        EXPECT_EQ(b.ai.climb.has_value(), wall == 1.2f) << wall;
        EXPECT_EQ(b.ai.climb_cooldown, 2.0f) << wall;
    }
}

TEST(HoldBack, FlashedBotsStumbleAndThrowersStandStill) {
    struct Case {
        const char* what;
        bool flashed;
        float still_time;
        glm::vec2 move;
    };
    const float k = 0.5f / std::sqrt(2.0f);
    const Case cases[] = {
        {"walking", false, 0.0f, {0, 1}},
        {"flashed: half speed, drifting aside", true, 0.0f, {k, k}},
        {"after a throw", false, 0.5f, {0, 0}},
    };
    for (const Case& c : cases) {
        World w(floor_of(20.0f));
        Bot b(V(0, 0, 0));
        b.self.flashed = c.flashed;
        b.ai.still_time = c.still_time;
        b.ai.dash = DashRun{{1, 0}, 0.2f};
        b.ai.stuck_time = 0.79f;  // a stuck check that would press jump
        b.self.steer_goal = V(0, 0, -10);
        move(w.frame, b.self);
        if (c.flashed || c.still_time > 0.0f) {
            EXPECT_FALSE(b.self.press_jump) << c.what;
        }
        EXPECT_EQ(b.ai.dash.has_value(), c.still_time == 0.0f) << c.what;
        b.ai.dash.reset();
        b.ai.stuck_time = 0.0f;
        move(w.frame, b.self);
        EXPECT_NEAR(b.self.move.x, c.move.x, 1e-5f) << c.what;
        EXPECT_NEAR(b.self.move.y, c.move.y, 1e-5f) << c.what;
    }
}

}  // namespace
}  // namespace vorl::bot::detail
