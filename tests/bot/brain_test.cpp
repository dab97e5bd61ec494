// The brain's senses and goals, step by step on frames filled by hand: target choice with teams
// and duels, sight and the reaction delay, the flee flag and roaming goals, pickups; and the
// system as a whole: no spawn list, no action; a dead bot lets go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actor/fixture.hpp"
#include "bot/detail/brain.hpp"
#include "bot/detail/systems.hpp"
#include "col/shapes.hpp"
#include "support/systems.hpp"

namespace vorl::bot::detail {
namespace {

using game::Team;
using V = glm::vec3;

const actor::ActorData& sample_data() {
    static const actor::ActorData data = [] {
        level::Level l;
        l.data = actor_test::sample();
        return *actor::load_actor_data(l);
    }();
    return data;
}

// A 100 m square of floor with a wall 2 m high across x = 5, from z = 10 to z = 20.
col::MapCollision arena() {
    std::vector<col::Face> f;
    col::test::floor_at(f, 0.0f, -50.0f, -50.0f, 50.0f, 50.0f);
    col::test::wall_x(f, 5.0f, 10.0f, 20.0f, 0.0f, 3.0f);
    return col::build(f);
}

// One bot at the origin and the world around it, as the system would hand them to the steps.
struct Scene {
    engine::World w;
    col::MapCollision collision = arena();
    std::vector<V> spawns;
    std::vector<Candidate> targets;
    std::vector<Motion> motions;
    std::vector<Item> items;
    std::vector<pickup::WorldItem> world_items;
    std::vector<Smoke> smokes;
    std::string name = "Tester";
    Entity me = w.spawn_empty();
    V pos{0.0f};
    std::optional<Team> team;
    game::Intent intent;
    BotAi ai;
    game::Loadout loadout;
    game::Vitals vitals;
    std::optional<game::Status> status;
    bool flashed = false;
    float s = 0.5f;
    float dt = 1.0f / 60.0f;

    Scene() {
        world_items.reserve(8);  // the items point into it
        for (std::uint32_t id : kBotItems) loadout.weapons.push_back({id, 10, 40});
    }
    Entity add_target(V at, std::optional<Team> t = std::nullopt) {
        const Entity e = w.spawn_empty();
        targets.push_back({e, at, t});
        motions.push_back({});
        return e;
    }
    void add_item(V at, pickup::WorldItemKind kind, float timer = 0.0f) {
        world_items.push_back({25, 10.0f, timer, kind});
        items.push_back({at, &world_items.back()});
    }
    Frame frame() {
        Frame f;
        f.dt = dt;
        f.s = s;
        f.data = &sample_data();
        f.collision = &collision;
        f.spawns = &spawns;
        f.targets = targets;
        f.motions = motions;
        f.items = items;
        f.smokes = smokes;
        return f;
    }
    Self self() {
        Self b;
        b.entity = me;
        b.name = &name;
        b.pos = pos;
        b.intent = &intent;
        b.ai = &ai;
        b.loadout = &loadout;
        b.vitals = &vitals;
        b.team = team;
        b.flashed = flashed;
        b.status = status ? &*status : nullptr;
        return b;
    }
    // Steps 3 and 7, then 9 and 10: what the bot sees and where it wants to go.
    Self sense_and_choose() {
        Frame f = frame();
        Self b = self();
        choose_target(f, b);
        sight(f, b);
        choose_goal(f, b);
        choose_pickup(f, b);
        return b;
    }
};

TEST(BotTarget, TheNearestHostileCharacterByTeam) {
    const auto red = Team::red(), blue = Team::blue();
    const auto duel1 = Team::duel(1), duel2 = Team::duel(2);
    struct Other {
        std::optional<Team> team;
        float x;
    };
    const struct {
        const char* what;
        std::optional<Team> own;
        std::vector<Other> others;
        int chosen;  // index into others, -1 none
    } cases[] = {
        {"red ignores red", red, {{red, 2}, {blue, 6}}, 1},
        {"no team fights everyone", std::nullopt, {{red, 3}, {blue, 2}}, 1},
        {"a character without a team is an enemy", red, {{std::nullopt, 3}, {blue, 4}}, 0},
        {"blue alone with blue", blue, {{blue, 1}}, -1},
        {"other duel groups are ignored", duel1, {{duel2, 1}, {red, 5}}, 1},
        {"the own duel group is the enemy", duel1, {{duel2, 1}, {duel1, 4}}, 1},
        {"only another duel group", duel1, {{duel2, 1}}, -1},
        {"of two at one distance the first", std::nullopt, {{blue, 3}, {red, -3}}, 0},
        {"nearest in 3-D", std::nullopt, {{blue, 3.5f}, {red, -3.0f}}, 1},
    };
    for (const auto& c : cases) {
        Scene sc;
        sc.team = c.own;
        sc.targets.push_back({sc.me, sc.pos, c.own});  // the bot is never its own target
        sc.motions.push_back({});
        std::vector<Entity> ids;
        for (const Other& o : c.others) ids.push_back(sc.add_target({o.x, 0, 0}, o.team));
        Frame f = sc.frame();
        Self b = sc.self();
        choose_target(f, b);
        if (c.chosen < 0) {
            EXPECT_FALSE(b.target) << c.what;
            EXPECT_EQ(b.d, kLargest) << c.what;
        } else {
            ASSERT_TRUE(b.target) << c.what;
            EXPECT_EQ(b.target->entity, ids[std::size_t(c.chosen)]) << c.what;
        }
    }
    // Two red bots both take the blue player.
    EXPECT_TRUE(hostile(blue, red) && hostile(red, blue) && !hostile(red, red));
}

TEST(BotTarget, DistanceIsHorizontalAndTheTargetsMotionComesAlong) {
    Scene sc;
    const game::Motor motor;
    sc.add_target({3, 7, 4});
    sc.motions.back().motor = &motor;
    Frame f = sc.frame();
    Self b = sc.self();
    choose_target(f, b);
    EXPECT_FLOAT_EQ(b.d, 5.0f);
    EXPECT_EQ(b.target_motion.motor, &motor);
}

TEST(BotSight, WhatHidesTheTarget) {
    const struct {
        const char* what;
        V target;
        bool flashed = false;
        bool smoke = false;
        bool visible = true;
    } cases[] = {
        {"in the open", {0, 0, -20}},
        {"behind the wall", {10, 0, 15}, false, false, false},
        {"79 m off", {0, 0, -79.0f}},
        {"81 m off", {0, -0.45f, -81.0f}, false, false, false},
        {"blinded", {0, 0, -20}, true, false, false},
        {"through smoke", {0, 0, -20}, false, true, false},
        // The ray meets the wall within 0.4 m of the chest: it still counts as seen.
        {"against the wall", {5.3f, 0, 15}},
    };
    for (const auto& c : cases) {
        Scene sc;
        sc.pos = {0, 0, 15};
        if (c.what == std::string("79 m off") || c.what == std::string("81 m off"))
            sc.pos = {0, 0, 0};
        sc.flashed = c.flashed;
        if (c.smoke) sc.smokes.push_back({{0, 1.3f, -10}, 1.0f});
        sc.add_target(c.target);
        Frame f = sc.frame();
        Self b = sc.self();
        choose_target(f, b);
        sight(f, b);
        EXPECT_EQ(b.visible, c.visible) << c.what;
        EXPECT_EQ(sc.ai.unseen, c.visible ? 0.0f : kLargest) << c.what;
    }
}

TEST(BotSight, ANewReactionDelayOnlyAfterMoreThanASecondOutOfSight) {
    const struct {
        float away;  // seconds out of sight
        float s;
        float low, high;  // the delay's bounds; 0, 0: none
    } cases[] = {
        {0.9f, 0.5f, 0.0f, 0.0f},
        {1.1f, 0.5f, 0.6f, 1.2f},
        {1.1f, 1.0f, 0.3f, 0.6f},
        {1.1f, 0.0f, 0.9f, 1.8f},
    };
    for (const auto& c : cases)
        for (std::uint32_t seed = 1; seed < 200; seed += 37) {
            Scene sc;
            sc.s = c.s;
            sc.ai.rng = seed;
            sc.pos = {0, 0, 15};
            sc.add_target({0, 0, 5});
            auto frame_at = [&](V at) {
                sc.targets[0].pos = at;
                Frame f = sc.frame();
                Self b = sc.self();
                choose_target(f, b);
                sight(f, b);
                return b.visible;
            };
            ASSERT_TRUE(frame_at({0, 0, 5}));
            sc.ai.reaction = 0.0f;
            const int frames = static_cast<int>(std::lround(c.away / sc.dt));
            for (int k = 0; k < frames; ++k) ASSERT_FALSE(frame_at({10, 0, 15}));
            ASSERT_TRUE(frame_at({0, 0, 5}));
            EXPECT_GE(sc.ai.reaction, c.low) << c.away << " s, skill " << c.s;
            EXPECT_LE(sc.ai.reaction, c.high) << c.away << " s, skill " << c.s;
        }
}

TEST(BotGoals, FleesAtLowHealthUnlessTheEnemyIsClose) {
    const struct {
        float hp;
        float enemy;  // metres along +X
        bool wish, fleeing;
    } cases[] = {
        {29, 10, true, true},     // flees
        {29, 2, true, false},     // it fights on
        {29, 3, true, false},     // at 3 m too
        {29, 3.1f, true, true},   // beyond, it flees
        {31, 10, false, false},   // healthy enough
        {100, 10, false, false},  // unhurt
    };
    for (const auto& c : cases) {
        Scene sc;
        sc.vitals.hp = c.hp;
        sc.spawns = {{-30, 0, 0}};
        sc.add_target({c.enemy, 0, 0});
        const Self b = sc.sense_and_choose();
        EXPECT_EQ(sc.ai.fleeing, c.wish) << c.hp << " hp at " << c.enemy << " m";
        EXPECT_EQ(b.fleeing, c.fleeing) << c.hp << " hp at " << c.enemy << " m";
        EXPECT_EQ(std::string(state_word(b)), c.fleeing ? "flee" : "see");
        // A bot that flees steers for its goal, one that fights for its enemy.
        ASSERT_TRUE(b.steer_goal);
        EXPECT_EQ(*b.steer_goal, c.fleeing ? V(-30, 0, 0) : V(c.enemy, 0, 0));
    }
}

TEST(BotGoals, FleesOnlyToPointsTenMetresFartherFromTheEnemy) {
    Scene sc;
    sc.vitals.hp = 10;
    sc.add_target({10, 0, 0});
    // 19.9 m from the enemy and close by: the best value, but not 10 m farther than the bot's
    // own 10 m. The other is 20.1 m away.
    sc.spawns = {{-9.9f, 0, 0}, {5, 0, -19.5f}};
    sc.sense_and_choose();
    ASSERT_TRUE(sc.ai.goal);
    EXPECT_EQ(*sc.ai.goal, V(5, 0, -19.5f));
    // Of two far points, the one farthest from the enemy for the least walk; ties: the later.
    sc.ai.goal_time = 0.0f;
    sc.spawns = {{-20, 0, 0}, {-40, 0, 5}, {-40, 0, -5}};
    sc.sense_and_choose();
    EXPECT_EQ(*sc.ai.goal, V(-40, 0, -5));
    // Half the walk to it counts against a point: 25 - 7.5 beats 36.1 - 21.2.
    sc.ai.goal_time = 0.0f;
    sc.spawns = {{30, 0, 30}, {-15, 0, 0}};
    sc.sense_and_choose();
    EXPECT_EQ(*sc.ai.goal, V(-15, 0, 0));
    // No point far enough: no goal, and the bot does not count as fleeing.
    sc.ai.goal_time = 0.0f;
    sc.spawns = {{-5, 0, 0}};
    const Self b = sc.sense_and_choose();
    EXPECT_FALSE(sc.ai.goal);
    EXPECT_FALSE(b.fleeing);
}

TEST(BotGoals, ARoamingGoalStaysUntilReachedOrItsTimeIsUp) {
    Scene sc;
    sc.spawns = {{20, 0, 0}, {-20, 0, 0}, {0, 0, 20}};
    sc.sense_and_choose();
    ASSERT_TRUE(sc.ai.goal);
    EXPECT_GE(sc.ai.goal_time, 6.0f);
    EXPECT_LE(sc.ai.goal_time, 12.0f);
    const V first = *sc.ai.goal;
    sc.ai.replan_time = 5.0f;
    for (int k = 0; k < 60; ++k) sc.sense_and_choose();
    EXPECT_EQ(*sc.ai.goal, first);
    EXPECT_EQ(sc.ai.replan_time, 5.0f);
    // Within 1.5 m of it a new one is drawn and the route planned afresh.
    sc.pos = first + V(1.0f, 0, 0);
    sc.sense_and_choose();
    EXPECT_EQ(sc.ai.replan_time, 0.0f);
    EXPECT_GE(sc.ai.goal_time, 6.0f);
    // With no spawn points there is nowhere to roam.
    Scene none;
    const Self b = none.sense_and_choose();
    EXPECT_FALSE(none.ai.goal);
    EXPECT_FALSE(b.steer_goal);
}

TEST(BotPickups, WhatIsWanted) {
    using K = pickup::WorldItemKind;
    const struct {
        const char* what;
        float hp, ap;
        std::uint32_t reserve;
        K kind;
        V at;
        float timer = 0.0f;
        bool chosen = true;
    } cases[] = {
        {"health when hurt", 69, 50, 40, K::Hp, {10, 0, 0}},
        {"no health at 70", 70, 50, 40, K::Hp, {10, 0, 0}, 0.0f, false},
        {"armour when worn", 100, 24, 40, K::Ap, {10, 0, 0}},
        {"no armour at half", 100, 25, 40, K::Ap, {10, 0, 0}, 0.0f, false},
        {"ammunition when a gun is out", 100, 50, 0, K::Bullet, {10, 0, 0}},
        {"no ammunition with reserves", 100, 50, 40, K::Bullet, {10, 0, 0}, 0.0f, false},
        {"not one that is taken", 50, 50, 40, K::Hp, {10, 0, 0}, 3.0f, false},
        {"not beyond 40 m", 50, 50, 40, K::Hp, {40.5f, 0, 0}, 0.0f, false},
        {"not 8 m up", 50, 50, 40, K::Hp, {10, 8, 0}, 0.0f, false},
    };
    for (const auto& c : cases) {
        Scene sc;
        sc.vitals.hp = c.hp;
        sc.vitals.ap = c.ap;
        for (game::Weapon& w : sc.loadout.weapons) w.reserve = c.reserve;
        sc.add_item(c.at, c.kind, c.timer);
        const Self b = sc.sense_and_choose();
        EXPECT_EQ(b.chosen_item.has_value(), c.chosen) << c.what;
        EXPECT_EQ(sc.ai.pickup.has_value(), c.chosen) << c.what;
        if (c.chosen) {
            EXPECT_EQ(*b.steer_goal, c.at) << c.what;
        }
    }
}

TEST(BotPickups, TheNearestAndNoneWithAnEnemyClose) {
    Scene sc;
    sc.vitals.hp = 10;
    sc.add_item({12, 0, 0}, pickup::WorldItemKind::Hp);
    sc.add_item({0, 0, 8}, pickup::WorldItemKind::Hp);
    sc.add_item({0, 0, -8}, pickup::WorldItemKind::Hp);
    EXPECT_EQ(*sc.sense_and_choose().chosen_item, V(0, 0, 8));
    sc.add_target({5, 0, 0});
    const Self b = sc.sense_and_choose();
    EXPECT_FALSE(b.chosen_item);
    EXPECT_FALSE(sc.ai.pickup);
    EXPECT_EQ(sc.ai.replan_time, 0.0f);
}

TEST(BotPickups, GivenUpAfter15SecondsAndIgnoredFor20) {
    Scene sc;
    sc.dt = 0.5f;
    sc.vitals.hp = 10;
    sc.add_item({10, 0, 0}, pickup::WorldItemKind::Hp);
    ASSERT_TRUE(sc.sense_and_choose().chosen_item);
    for (int k = 0; k < 30; ++k) ASSERT_TRUE(sc.sense_and_choose().chosen_item) << k;
    EXPECT_EQ(sc.ai.pickup_time, 15.0f);
    sc.ai.replan_time = 1.0f;
    EXPECT_FALSE(sc.sense_and_choose().chosen_item);  // 15.5 s
    EXPECT_FALSE(sc.ai.pickup);
    EXPECT_EQ(sc.ai.replan_time, 0.0f);
    for (int k = 0; k < 39; ++k) ASSERT_FALSE(sc.sense_and_choose().chosen_item) << k;
    EXPECT_TRUE(sc.sense_and_choose().chosen_item);  // 20 s later
    EXPECT_EQ(sc.ai.pickup_time, 0.0f);
}

TEST(BotHeld, AStunnedBotRestartsItsStuckWindowAndReplansOnceFree) {
    Scene sc;
    sc.pos = {3, 0, 4};
    sc.ai.stuck_time = 1.0f;
    sc.ai.stuck_count = 2;
    sc.ai.replan_time = 4.0f;
    sc.ai.kick_run = KickRun{};
    sc.status = game::Status{};
    sc.status->root_left = 0.5f;
    Frame f = sc.frame();
    Self b = sc.self();
    held(f, b);
    EXPECT_TRUE(sc.ai.held);
    EXPECT_EQ(sc.ai.stuck_time, 0.0f);
    EXPECT_EQ(sc.ai.stuck_count, 0u);
    EXPECT_EQ(sc.ai.stuck_from, sc.pos);
    EXPECT_FALSE(sc.ai.kick_run);
    EXPECT_EQ(sc.ai.replan_time, 4.0f);
    sc.status->root_left = 0.0f;
    b = sc.self();
    held(f, b);
    EXPECT_FALSE(sc.ai.held);
    EXPECT_EQ(sc.ai.replan_time, 0.0f);
    // Free and not held before: the route stays; a flash drops a kick run.
    sc.ai.replan_time = 4.0f;
    sc.ai.kick_run = KickRun{};
    sc.flashed = true;
    b = sc.self();
    held(f, b);
    EXPECT_EQ(sc.ai.replan_time, 4.0f);
    EXPECT_FALSE(sc.ai.kick_run);
}

// The system on a world: bots with every component the brain reads.
struct BotWorld {
    engine::World w;
    BotWorld() {
        w.insert_resource(engine::Time<>{});
        w.insert_resource(sample_data());
        w.insert_resource(arena());
        w.insert_resource(nav::Nav{});
        w.resource_mut<engine::Time<>>()->advance_by(16'000'000);
    }
    Entity bot(V at, bool dead = false) {
        engine::Transform place;
        place.translation = at;
        game::Intent intent;
        intent.move = {1.0f, 0.0f};
        intent.jump = intent.fire = true;
        BotAi ai;
        ai.path.push_back({});
        ai.goal = V(1, 0, 0);
        const Entity e = w.spawn(engine::Name{"B"}, place, intent, ai, game::Loadout{},
                                 game::Vitals{}, game::Motor{}, game::Bot{});
        if (dead) w.insert(e, game::Dead{});
        return e;
    }
    void run() { test_support::add_system(w, &bot_ai).run(); }
};

TEST(BotSystem, WithoutSpawnListNoBotActsAndADeadBotLetsGo) {
    BotWorld bw;
    const Entity alive = bw.bot({0, 0, 0});
    const Entity dead = bw.bot({5, 0, 0}, true);
    bw.run();
    for (const Entity e : {alive, dead}) {
        EXPECT_TRUE(bw.w.get<game::Intent>(e)->jump);
        EXPECT_EQ(bw.w.get<BotAi>(e)->goal_time, 0.0f);
    }
    bw.w.insert_resource(Spawns{{{20, 0, 0}}});
    bw.run();
    EXPECT_GT(bw.w.get<BotAi>(alive)->goal_time, 0.0f);  // it chose a goal
    const game::Intent& rest = *bw.w.get<game::Intent>(dead);
    EXPECT_FALSE(rest.jump || rest.fire);
    EXPECT_EQ(rest.move, glm::vec2(0.0f));
    const BotAi& ai = *bw.w.get<BotAi>(dead);
    EXPECT_TRUE(ai.path.empty());
    EXPECT_FALSE(ai.goal);
    EXPECT_EQ(ai.goal_time, 0.0f);  // nothing else ran for it
}

}  // namespace
}  // namespace vorl::bot::detail
