// The bots' questions to the map and the world: walking, walls, throws, enemies, smoke,
// pickups, guns and the playing of technique scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "bot/probes.hpp"
#include "col/shapes.hpp"
#include "support/arms.hpp"

namespace vorl::bot {
namespace {

using col::test::V;
using Faces = std::vector<col::Face>;

constexpr float pi = 3.14159265f;

col::MapCollision open_floor(float half = 40.0f) {
    Faces f;
    col::test::floor_at(f, 0.0f, -half, -half, half, half);
    return col::build(f);
}

// A wall in the plane z = z0 across x -20..20, from the floor up to `top`.
void wall_z(Faces& f, float z0, float top) {
    col::test::quad(f, V(-20, 0, z0), V(20, 0, z0), V(20, top, z0), V(-20, top, z0));
}

V ahead(float h, float d) {
    return V(-std::sin(h), 0.0f, -std::cos(h)) * d;
}

// ---- walking ----

TEST(GroundProbe, SameOrFarPointsNeedNoRay) {
    const col::MapCollision nothing = col::build({});  // any ray would miss the floor
    EXPECT_TRUE(ground_probe(nothing, V(1, 2, 3), V(1, 2, 3)));
    const col::MapCollision floor = open_floor();
    EXPECT_FALSE(ground_probe(floor, V(0, 0, 0), V(0, 0, -30.5f)));
    EXPECT_TRUE(ground_probe(floor, V(0, 0, 0), V(0, 0, -29.5f)));
}

TEST(GroundProbe, WalksDownLedgesAndThroughDipsWithinItsLimits) {
    struct Case {
        const char* what;
        Faces faces;
        V to;
        bool walkable;
    };
    // Upper floor for z > -2, a ledge `h` high down to a lower floor beyond.
    auto ledge = [](float h) {
        Faces f;
        col::test::floor_at(f, 0.0f, -5, -2, 5, 5);
        col::test::floor_at(f, -h, -5, -10, 5, -2);
        col::test::quad(f, V(-5, -h, -2), V(5, -h, -2), V(5, 0, -2), V(-5, 0, -2));
        return f;
    };
    // A gentle valley from z = 0 to z = -10, its bottom `depth` below the ends at z = -5.
    auto valley = [](float depth) {
        Faces f;
        col::test::quad(f, V(-5, 0, 0), V(5, 0, 0), V(5, -depth, -5), V(-5, -depth, -5));
        col::test::quad(f, V(-5, -depth, -5), V(5, -depth, -5), V(5, 0, -10), V(-5, 0, -10));
        return f;
    };
    // Open floor with a box across the way at z = -3, `top` high.
    auto block = [](float top) {
        Faces f;
        col::test::floor_at(f, 0.0f, -10, -10, 10, 10);
        col::test::box(f, V(-5, 0, -3.5f), V(5, top, -2.5f));
        return f;
    };
    Case cases[] = {
        {"down a 0.6 m ledge", ledge(0.6f), V(0, -0.6f, -4), true},
        {"down a 0.8 m ledge", ledge(0.8f), V(0, -0.8f, -4), false},
        {"through a 1.2 m dip", valley(1.2f), V(0, 0, -10), true},
        {"through a 1.6 m dip", valley(1.6f), V(0, 0, -10), false},
        {"over a 0.5 m box", block(0.5f), V(0, 0, -6), true},
        {"into a waist-high box", block(1.0f), V(0, 0, -6), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ground_probe(col::build(c.faces), V(0, 0, 0), c.to), c.walkable) << c.what;
}

TEST(GroundProbe, HeadingFormTurnsClockwiseByDegreesAndMeasuresCentimetres) {
    Faces f;
    col::test::floor_at(f, 0.0f, -20, -20, 20, 20);
    col::test::wall_x(f, 3.0f, -20, 20, 0, 4);  // a wall 3 m along +x
    const col::MapCollision c = col::build(f);
    // Heading 0 looks along -z; 90 degrees off it (heading -pi/2) looks along +x.
    EXPECT_FALSE(ground_probe(c, V(0, 0, 0), 0.0f, 90.0f, 500.0f));
    EXPECT_TRUE(ground_probe(c, V(0, 0, 0), 0.0f, 90.0f, 250.0f));
    EXPECT_TRUE(ground_probe(c, V(0, 0, 0), 0.0f, -90.0f, 500.0f));
}

TEST(StepClear, WantsNoWallWithinReachAndFloorAStepAhead) {
    struct Case {
        const char* what;
        float wall;  // distance ahead along -z, 0 for none
        float drop;  // depth of the floor beyond 1 m ahead, 0 for none
        bool clear;
    };
    const Case cases[] = {
        {"open floor", 0, 0, true},
        {"a wall 1.0 m ahead", 1.0f, 0, false},
        {"a wall 1.3 m ahead", 1.3f, 0, true},
        {"floor 1.8 m down", 0, 1.8f, true},
        {"floor 2.2 m down", 0, 2.2f, false},
    };
    for (const float h : {0.0f, pi / 2}) {  // along -z, and turned to look along -x
        for (const Case& c : cases) {
            // Floor 1 m around the bot, the rest `drop` lower; the wall ahead either way.
            Faces f;
            col::test::floor_at(f, 0.0f, -1, -1, 1, 1);
            const float y = -c.drop;
            col::test::floor_at(f, y, -10, -10, 10, -1);
            col::test::floor_at(f, y, -10, 1, 10, 10);
            col::test::floor_at(f, y, -10, -1, -1, 1);
            col::test::floor_at(f, y, 1, -1, 10, 1);
            if (c.wall > 0) {
                wall_z(f, -c.wall, 3);
                col::test::wall_x(f, -c.wall, -20, 20, 0, 3);
            }
            EXPECT_EQ(step_clear(col::build(f), V(0), h), c.clear) << c.what << " at " << h;
        }
    }
}

// Open floor with 0.2 m posts 0.8 m out in the given headings.
col::MapCollision posts(std::initializer_list<float> headings) {
    Faces f;
    col::test::floor_at(f, 0.0f, -10, -10, 10, 10);
    for (const float h : headings) {
        const V c = ahead(h, 0.8f);
        col::test::box(f, c - V(0.1f, 0, 0.1f), c + V(0.1f, 2, 0.1f));
    }
    return col::build(f);
}

TEST(FreeHeading, TriesEachOffsetOnTheBotsOwnSideFirst) {
    const float c = 0.3f;
    const float offsets[] = {0.5f, 1.0f};
    const auto eq = [](std::optional<float> h, float want) {
        return h && std::fabs(*h - want) < 1e-5f;
    };
    // Side -1 tries c - 0.5, c + 0.5, c - 1.0, c + 1.0.
    EXPECT_TRUE(eq(free_heading(posts({}), V(0), c, -1.0f, offsets), c - 0.5f));
    EXPECT_TRUE(eq(free_heading(posts({c - 0.5f}), V(0), c, -1.0f, offsets), c + 0.5f));
    EXPECT_TRUE(eq(free_heading(posts({c - 0.5f, c + 0.5f}), V(0), c, -1.0f, offsets), c - 1.0f));
    EXPECT_TRUE(
        eq(free_heading(posts({c - 0.5f, c + 0.5f, c - 1.0f}), V(0), c, -1.0f, offsets), c + 1.0f));
    EXPECT_TRUE(eq(free_heading(posts({}), V(0), c, 1.0f, offsets), c + 0.5f));
    EXPECT_FALSE(
        free_heading(posts({c - 0.5f, c + 0.5f, c - 1.0f, c + 1.0f}), V(0), c, -1.0f, offsets));
}

TEST(FindWall, WantsATallWallFacingTheBotBeyondArmsLength) {
    struct Case {
        const char* what;
        float distance;
        float top;
        float yaw;  // of the bot; the wall lies along -z
        std::optional<float> facing;
    };
    const Case cases[] = {
        {"a wall 2.5 m ahead", 2.5f, 6, 0, 0.0f},
        {"a wall 1.4 m ahead", 1.4f, 6, 0, std::nullopt},
        {"a waist-high box top", 2.5f, 1.5f, 0, std::nullopt},
        {"a wall seen at 45 degrees", 2.0f, 6, pi / 4, std::nullopt},
        {"a wall found by the second offset", 2.5f, 6, -0.7f, 0.0f},
    };
    const float offsets[] = {0.0f, 0.3f};
    for (const Case& c : cases) {
        Faces f;
        col::test::floor_at(f, 0.0f, -10, -10, 10, 10);
        col::test::box(f, V(-10, 0, -c.distance - 1), V(10, c.top, -c.distance));
        const auto got = find_wall(col::build(f), V(0), c.yaw, offsets);
        ASSERT_EQ(got.has_value(), c.facing.has_value()) << c.what;
        if (got) {
            EXPECT_NEAR(*got, *c.facing, 1e-5f) << c.what;
        }
    }
    // A box 1 m high in front of a tall wall hides it from the ray at 0.9 m.
    {
        Faces f;
        col::test::floor_at(f, 0.0f, -10, -10, 10, 10);
        col::test::box(f, V(-10, 0, -2.5f), V(10, 1.0f, -2.0f));
        col::test::box(f, V(-10, 0, -4.5f), V(10, 6, -3.5f));
        EXPECT_FALSE(find_wall(col::build(f), V(0), 0.0f, offsets));
    }
    // A wall along +x: the heading that faces it is -pi/2.
    Faces f;
    col::test::wall_x(f, 2.5f, -10, 10, 0, 6);
    const auto got = find_wall(col::build(f), V(0), -pi / 2, offsets);
    ASSERT_TRUE(got);
    EXPECT_NEAR(*got, -pi / 2, 1e-5f);
}

TEST(ProbeRing, IsTheNavigationBuildsWallProbe) {
    Faces f;
    wall_z(f, 0.0f, 8.0f);
    const col::MapCollision c = col::build(f);
    const V node(0, 5, 2.5f);
    const auto got = probe_ring(c, node, 0);
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->normal.z, 1.0f, 1e-6f);
    const float w = 2.5f - 0.35f, a = w / 3.0f;
    EXPECT_NEAR(got->kick_point.z, 0.35f, 1e-5f);
    EXPECT_NEAR(got->kick_point.y, 5.0f - (14.0f * a - 12.5f * a * a), 1e-4f);
    EXPECT_FALSE(probe_ring(c, V(0, 5, 1.9f), 0));  // too close to kick from
}

// ---- throws ----

TEST(SweepProbe, FollowsTheThrowThroughItsSteps) {
    const col::MapCollision nothing = col::build({});
    // Flight time 0: the grenade stays at its start, half a metre out from the hand.
    const float h = pi / 2;  // looking along -x
    for (int i : {0, 3, 14}) {
        const float pitch = 0.1f * float(i) - 0.3f;
        const V dir(-std::sin(h) * std::cos(pitch), std::sin(pitch),
                    -std::cos(h) * std::cos(pitch));
        const V start = V(0, 1.3f, 0) + 0.5f * dir;
        const auto c = sweep_probe(nothing, V(0), start - V(0, 0.9f, 0), h, 0.0f, 1.0f, i);
        ASSERT_TRUE(c) << i;
        EXPECT_NEAR(c->miss, 0.0f, 1e-5f) << i;
        EXPECT_NEAR(c->pitch, pitch, 1e-6f) << i;
    }
    // One second of free flight at pitch 0: 30 steps of 1/30 s, each losing 14/30 m/s upward
    // before it moves, from 10 m/s along (dir + 0.3 up).
    const V v0 = glm::normalize(V(-1, 0.3f, 0)) * 10.0f;
    const V end = V(-0.5f, 1.3f, 0) + v0 - V(0, 14.0f / 30.0f * 465.0f / 30.0f, 0);
    const auto flown = sweep_probe(nothing, V(0), end - V(0, 0.9f, 0), h, 1.0f, 2.0f, 3);
    ASSERT_TRUE(flown);
    EXPECT_LT(flown->miss, 1e-3f);
    EXPECT_FALSE(sweep_probe(nothing, V(0), end + V(0, 0.9f, 0), h, 1.0f, 2.0f, 3));   // 1.8 m off
    EXPECT_FALSE(sweep_probe(nothing, V(0), end - V(0, 0.9f, 0), h, -1.0f, 2.0f, 3));  // no time
}

TEST(SolveThrow, PicksTheClosestLandingAwayFromTheThrower) {
    const col::MapCollision floor = open_floor();
    const V target(0, 0, -9.4f);
    const auto pitch = solve_throw(floor, V(0), target, 0.0f, 3.0f, 3.0f);
    ASSERT_TRUE(pitch);
    const int chosen = int(std::lround((*pitch + 0.3f) * 10.0f));
    const auto best = sweep_probe(floor, V(0), target, 0.0f, 3.0f, 3.0f, chosen);
    ASSERT_TRUE(best);
    for (int i = 0; i < 15; ++i) {
        if (const auto c = sweep_probe(floor, V(0), target, 0.0f, 3.0f, 3.0f, i)) {
            EXPECT_LE(best->miss, c->miss) << i;
        }
    }

    // Pitches run from -0.3 to 1.1 rad: a point in the air that only 1.2 rad reaches after 1 s
    // (30 steps, 14/30 m/s less each) gets no throw.
    {
        const col::MapCollision nothing = col::build({});
        const float steep = 1.2f;
        const V dir(0, std::sin(steep), -std::cos(steep));
        const V v = glm::normalize(dir + V(0, 0.3f, 0)) * 10.0f;
        const V end = V(0, 1.3f, 0) + 0.5f * dir + v - V(0, 14.0f / 900.0f * 465.0f, 0);
        const V aim = end - V(0, 0.9f, 0);
        const auto reached = sweep_probe(nothing, V(0), aim, 0.0f, 1.0f, 0.8f, 15);
        ASSERT_TRUE(reached);
        EXPECT_LT(reached->miss, 1e-3f);
        EXPECT_FALSE(solve_throw(nothing, V(0), aim, 0.0f, 1.0f, 0.8f));
    }

    // Against a wall just ahead every throw bounces back to land 1.4 to 2.9 m behind the
    // thrower: near a target there, but within the radius of the thrower, so none counts.
    Faces f;
    col::test::floor_at(f, 0.0f, -10, -10, 10, 10);
    wall_z(f, -1.0f, 6.0f);
    EXPECT_FALSE(solve_throw(col::build(f), V(0), V(0, 0, 2), 0.0f, 3.0f, 3.0f));
}

// ---- enemies and smoke ----

TEST(NearestEnemy, SkipsItselfAndFriendsAndKeepsTheFirstOfATie) {
    using game::Team;
    const engine::Entity self{0, 0}, a{1, 0}, b{2, 0}, far{9, 0};
    const Enemy none{far, V(1000, 0, 0)};
    struct Case {
        const char* what;
        std::uint8_t kind, number;
        std::optional<Team> team_a, team_b;
        engine::Entity want;
    };
    // a stands 2 m off and b 3 m off, unless the case says otherwise.
    const Case cases[] = {
        {"no teams", 0xFF, 0, std::nullopt, std::nullopt, a},
        {"red bot, red a", 0, 0, Team::red(), Team::blue(), b},
        {"blue bot, blue both", 1, 0, Team::blue(), Team::blue(), far},
        {"bot without team", 0xFF, 0, Team::red(), Team::blue(), a},
        {"candidate without team", 0, 0, Team::red(), std::nullopt, b},
        {"duel 3 bot, duel 4 a", 2, 3, Team::duel(4), Team::duel(3), b},
        {"duel 3 bot, red a", 2, 3, Team::red(), Team::duel(4), a},
    };
    for (const Case& c : cases) {
        const EnemyCandidate cands[] = {
            {self, V(0), std::nullopt}, {a, V(2, 0, 0), c.team_a}, {b, V(0, 0, 3), c.team_b}};
        EXPECT_EQ(nearest_enemy(cands, self, c.kind, c.number, V(0), none).entity, c.want)
            << c.what;
    }
    // The same distance: the one met first stays, also against the initial best.
    const EnemyCandidate tie[] = {{a, V(2, 0, 0), std::nullopt}, {b, V(0, 2, 0), std::nullopt}};
    EXPECT_EQ(nearest_enemy(tie, self, 0xFF, 0, V(0), none).entity, a);
    EXPECT_EQ(nearest_enemy(tie, self, 0xFF, 0, V(0), Enemy{far, V(0, 0, -2)}).entity, far);
}

TEST(SmokeBlocks, TestsTheSegmentsNearestPointToEachCloud) {
    const SmokeBall cloud[] = {{V(0, 0, -5), 1.0f}};
    EXPECT_TRUE(smoke_blocks(cloud, V(0), V(0, 0, -10)));
    EXPECT_FALSE(smoke_blocks(cloud, V(2, 0, 0), V(2, 0, -10)));
    EXPECT_FALSE(smoke_blocks(cloud, V(0), V(0, 0, -3.5f)));  // the cloud lies beyond the end
    EXPECT_TRUE(smoke_blocks(cloud, V(0), V(0, 0, -4.5f)));
    // A segment of no length is its one point.
    EXPECT_TRUE(smoke_blocks(cloud, V(0, 0, -5.5f), V(0, 0, -5.5f)));
    EXPECT_FALSE(smoke_blocks(cloud, V(0, 0, -6.5f), V(0, 0, -6.5f)));
    EXPECT_FALSE(smoke_blocks({}, V(0), V(0, 0, -10)));
}

// ---- pickups and guns ----

actor::ActorData armoury() {
    actor::ActorData data;
    data.catalogue = arms::catalogue();
    auto& pistol = *data.catalogue.items[arms::kPistol].weapon;
    pistol.magazine = 10;
    pistol.maxbullet = 50;                                    // room for 40 beyond the magazine
    data.catalogue.items[arms::kRifle].weapon->magazine = 5;  // no maximum: 4 magazines, 15 beyond
    auto& smg = *data.catalogue.items[arms::kFrost].weapon;
    smg.magazine = 30;
    smg.maxbullet = 20;  // less than a magazine: no room at all
    return data;
}

TEST(WantsPickup, WantsWhatIsThereAndFillsAGap) {
    using pickup::WorldItemKind;
    const actor::ActorData data = armoury();
    struct Case {
        const char* what;
        WorldItemKind kind;
        float timer;
        float hp, ap;
        std::uint32_t item, reserve;
        bool wanted;
    };
    const Case cases[] = {
        {"health, hurt", WorldItemKind::Hp, 0.0f, 60, 50, arms::kKatana, 0, true},
        {"health at its maximum", WorldItemKind::Hp, 0.0f, 100, 10, arms::kKatana, 0, false},
        {"health, hurt, not there", WorldItemKind::Hp, 0.5f, 60, 50, arms::kKatana, 0, false},
        {"armour, worn", WorldItemKind::Ap, -1.0f, 100, 49, arms::kKatana, 0, true},
        {"armour full", WorldItemKind::Ap, 0.0f, 60, 50, arms::kKatana, 0, false},
        {"rounds, pistol at 39", WorldItemKind::Bullet, 0.0f, 100, 50, arms::kPistol, 39, true},
        {"rounds, pistol at 40", WorldItemKind::Bullet, 0.0f, 100, 50, arms::kPistol, 40, false},
        {"rounds, rifle at 14", WorldItemKind::Bullet, 0.0f, 100, 50, arms::kRifle, 14, true},
        {"rounds, rifle at 15", WorldItemKind::Bullet, 0.0f, 100, 50, arms::kRifle, 15, false},
        {"rounds, smg over its maximum", WorldItemKind::Bullet, 0.0f, 100, 50, arms::kFrost, 0,
         false},
        {"rounds, a blade only", WorldItemKind::Bullet, 0.0f, 100, 50, arms::kKatana, 0, false},
    };
    for (const Case& c : cases) {
        pickup::WorldItem item;
        item.kind = c.kind;
        item.timer = c.timer;
        game::Vitals v;
        v.hp = c.hp;
        v.ap = c.ap;
        game::Loadout l;
        l.weapons = {{arms::kKatana, 0, 0}, {c.item, 0, c.reserve}};
        EXPECT_EQ(wants_pickup(item, v, l, data), c.wanted) << c.what;
    }
}

TEST(FirearmSlots, ListsLoadedGunsInTheRangeInOrder) {
    const actor::ActorData data = armoury();
    game::Loadout l;
    l.weapons = {{arms::kKatana, 1, 0}, {arms::kPistol, 5, 0},  {arms::kFrag, 2, 0},
                 {arms::kRifle, 0, 30}, {arms::kShotgun, 1, 0}, {arms::kNoWeapon, 1, 0}};
    EXPECT_EQ(firearm_slots(l, data, 0, 99), (std::vector<std::size_t>{1, 4}));
    EXPECT_EQ(firearm_slots(l, data, 2, 4), (std::vector<std::size_t>{}));
    EXPECT_EQ(firearm_slots(l, data, 1, 2), (std::vector<std::size_t>{1}));
}

TEST(ScriptKeys, NameSlotsOneBasedAndSpotTheGunLetter) {
    EXPECT_EQ(slot_key_text(0), "1");
    EXPECT_EQ(slot_key_text(11), "12");
    EXPECT_EQ(slot_key_text(std::nullopt), "");
    EXPECT_TRUE(needs_gun("w:0.1;G:0.05;B:0.05"));
    EXPECT_FALSE(needs_gun("guard:0.1;B:0.05"));
}

// ---- playing a script ----

TEST(ScriptStep, PlaysStepsBackToBackAndClearsBeforeAndAfter) {
    auto parsed = actor::parse_script("w+d+attack:0.5;2+guard:0.25;s:0.25");
    ASSERT_TRUE(parsed);
    ScriptRun run;
    run.steps = *parsed;
    run.started = 10.0f;
    game::Intent in;
    in.yaw = 1.25f;
    in.pitch = -0.5f;
    in.jump = in.taunt = true;
    in.move = glm::vec2(0.3f, 0.3f);

    EXPECT_TRUE(script_step(run, 9.5f, in));  // not yet begun: nothing held
    EXPECT_FALSE(in.jump || in.taunt || in.fire);
    EXPECT_EQ(in.move, glm::vec2(0.0f));

    EXPECT_TRUE(script_step(run, 10.2f, in));
    EXPECT_TRUE(in.fire);
    EXPECT_NEAR(in.move.x, std::sqrt(0.5f), 1e-6f);  // a diagonal at unit length
    EXPECT_NEAR(in.move.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_FALSE(in.switch_to);

    EXPECT_TRUE(script_step(run, 10.5f, in));  // exactly the end of the first step
    EXPECT_EQ(run.index, 1u);
    EXPECT_FALSE(in.fire);
    EXPECT_TRUE(in.guard);
    EXPECT_EQ(in.switch_to, std::optional<std::size_t>(1));
    EXPECT_EQ(in.move, glm::vec2(0.0f));

    EXPECT_TRUE(script_step(run, 10.8f, in));
    EXPECT_EQ(in.move, glm::vec2(0.0f, -1.0f));
    EXPECT_FLOAT_EQ(run.before, 0.75f);

    in.fire = true;
    EXPECT_FALSE(script_step(run, 11.0f, in));  // over
    EXPECT_FALSE(in.fire);
    EXPECT_EQ(in.move, glm::vec2(0.0f));
    EXPECT_EQ(in.yaw, 1.25f);  // the aim is the brain's
    EXPECT_EQ(in.pitch, -0.5f);
}

TEST(ForwardOf, TurnsMinusZ) {
    EXPECT_EQ(forward_of(glm::quat(1, 0, 0, 0)), V(0, 0, -1));
    const V f = forward_of(glm::angleAxis(pi / 2, V(0, 1, 0)));
    EXPECT_NEAR(f.x, -1.0f, 1e-6f);
    EXPECT_NEAR(f.z, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace vorl::bot
