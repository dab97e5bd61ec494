// NPCs fighting on bare worlds: target choice and sight, blows, shots, grenades and skill casts
// against worked-out outcomes, missiles in flight, hits and pushes reaching the brains, and the
// state machine's own death.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "npc/fixture.hpp"

namespace vorl::npc {
namespace {

using test_support::add_system;
using namespace test;

TEST(Targets, NearestHostileOverTeamsAndPlaces) {
    // Teams: 0 Red, 1 Blue, 2 Duel with its group; 255 none.
    struct Case {
        const char* what;
        std::uint8_t team, group;
        std::vector<std::tuple<glm::vec3, std::uint8_t, std::uint8_t>> others;
        float range;
        int expect;  // index into others, -1 none
    };
    const std::vector<Case> cases = {
        {"the nearer enemy", 1, 0, {{{0, 0, -9}, 0, 0}, {{0, 0, -4}, 0, 0}}, 45.0f, 1},
        {"friends are passed over", 1, 0, {{{0, 0, -2}, 1, 0}, {{0, 0, -6}, 0, 0}}, 45.0f, 1},
        {"out of range", 1, 0, {{{0, 0, -50}, 0, 0}}, 45.0f, -1},
        {"teamless characters are hostile", 1, 0, {{{3, 0, 0}, 255, 0}}, 45.0f, 0},
        {"duel: its own group is hostile", 2, 3, {{{0, 0, -3}, 2, 3}}, 45.0f, 0},
        {"duel: another group is not", 2, 3, {{{0, 0, -3}, 2, 5}}, 45.0f, -1},
    };
    for (const Case& c : cases) {
        Fight f;
        for (auto [pos, team, group] : c.others) f.add(pos, team, group);
        // The NPC itself is a candidate too, standing at the origin.
        Candidate& self = f.add(glm::vec3(0.0f), c.team, c.group);
        const Brain b = brain_of(c.team, c.group);
        const Candidate* got =
            nearest_hostile(f.candidates, *b.def, self.entity, glm::vec3(0.0f), c.range);
        if (c.expect < 0)
            EXPECT_EQ(got, nullptr) << c.what;
        else
            EXPECT_TRUE(got && got->entity == f.candidates[c.expect].entity) << c.what;
    }
}

TEST(Targets, SightStopsAtWalls) {
    Fight f(walled());
    const auto& collision = *f.w.resource<col::MapCollision>();
    Candidate behind = f.add({0, 0, -10}, 0);
    Candidate beside = f.add({20, 0, -10}, 0);
    const glm::vec3 eye(0, 1.2f, 0);
    EXPECT_FALSE(line_of_sight(collision, eye, behind));
    EXPECT_TRUE(line_of_sight(collision, eye, beside));
    // A wall whose face stands 0.2 m short of the aim point 10 m away leaves the sight free; one
    // 0.4 m short blocks it.
    for (const auto& [face, free] : {std::pair{-9.8f, true}, {-9.6f, false}}) {
        std::vector<col::Face> faces = floor_faces();
        col::test::box(faces, col::test::V(-1.0f, 0.0f, face - 0.1f),
                       col::test::V(1.0f, 4.0f, face));
        Fight g(faces);
        const Candidate& c = g.add({0, 0, -10}, 0);
        EXPECT_EQ(line_of_sight(*g.w.resource<col::MapCollision>(), eye, c), free) << face;
    }
    // The aim point: two thirds of the hit height up, at most 1.2 m.
    Candidate tall = behind;
    tall.hit_height = 2.0f;
    EXPECT_NEAR(aim_point(tall).y, 1.2f, 1e-6f);
    tall.hit_height = 1.5f;
    EXPECT_NEAR(aim_point(tall).y, 1.005f, 1e-6f);
}

TEST(Attacks, BlowsStrikeWithinTheArcReachAndHeight) {
    Fight f;
    // Facing -Z. Range 150 cm, angle 10 (half arc 8 degrees).
    Candidate& ahead = f.add({0, 0, -1.5f}, 0);
    Candidate& aside = f.add({1.0f, 0, -1.4f}, 0);  // 35 degrees off
    Candidate& inside = f.add({0.2f, 0, 0.1f}, 0);  // within its own hit radius
    Candidate& above = f.add({0, 2.1f, -1.0f}, 0);  // 2.1 m up, the NPC is 1.8 m
    Candidate& far = f.add({0, 0, -2.0f}, 0);       // 2.0 - 0.35 > 1.5
    Candidate& friend_ = f.add({0, 0, -1.0f}, 1);
    Candidate& guard = f.add({-0.1f, 0, -1.2f}, 0);  // guarding, facing the NPC
    guard.guarding = true;
    guard.facing = {0, 0, 1};
    Candidate& turned = f.add({0.1f, 0, -1.2f}, 0);  // guarding but turned away
    turned.guarding = true;
    turned.facing = {1, 0, 0};
    // The reach counts from the victim's hit radius: 2.3 - 0.9 is within 1.5 m, 2.5 - 0.9 not.
    Candidate& broad = f.add({0, 0, -2.3f}, 0);
    broad.hit_radius = 0.9f;
    Candidate& beyond = f.add({0, 0, -2.5f}, 0);
    beyond.hit_radius = 0.9f;
    const Entity npc = f.w.spawn();
    Brain b = brain_of(1);
    MeleeShot blow;
    blow.damage = 25.0f;
    blow.range = 150.0f;
    blow.angle = 10.0f;
    blow.thrust = true;
    f.act(npc, [&](ThinkContext& ctx) {
        carry_out_attack(b, ActionEvent{0.0f, blow}, ctx, glm::vec3(0.0f));
    });
    std::vector<Entity> struck;
    for (const game::Damage& d : read_all<game::Damage>(f.w)) {
        struck.push_back(d.target);
        EXPECT_EQ(d.amount, 25.0f);
        EXPECT_EQ(d.attacker, npc);
    }
    EXPECT_EQ(struck,
              (std::vector<Entity>{ahead.entity, inside.entity, turned.entity, broad.entity}));
    const auto blocked = read_all<game::Blocked>(f.w);
    ASSERT_EQ(blocked.size(), 1u);
    EXPECT_EQ(blocked[0].defender, guard.entity);
    // Thrust: 6 m/s along the ground toward the victim.
    const auto* push = f.w.get<game::Push>(ahead.entity);
    ASSERT_TRUE(push);
    EXPECT_NEAR(push->impulse.z, -6.0f, 1e-4f);
    for (const Entity e : {aside.entity, above.entity, far.entity, friend_.entity, beyond.entity})
        EXPECT_EQ(std::count(struck.begin(), struck.end(), e), 0);

    // An angle of 400 strikes all round; a plain blow pushes nothing, an uppercut lifts 8 m/s
    // and pushes 2 m/s along the ground.
    for (const bool uppercut : {false, true}) {
        Fight g;
        Candidate& back = g.add({0, 0, 1.0f}, 0);
        blow.angle = 400.0f;
        blow.thrust = false;
        blow.uppercut = uppercut;
        g.act(npc, [&](ThinkContext& ctx) {
            carry_out_attack(b, ActionEvent{0.0f, blow}, ctx, glm::vec3(0.0f));
        });
        const auto all = read_all<game::Damage>(g.w);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].target, back.entity);
        const auto* lift = g.w.get<game::Push>(back.entity);
        EXPECT_EQ(lift != nullptr, uppercut);
        if (lift) {
            EXPECT_NEAR(lift->impulse.y, 8.0f, 1e-4f);
            EXPECT_NEAR(lift->impulse.z, 2.0f, 1e-4f);
        }
    }
}

std::vector<std::pair<Entity, Missile>> missiles(engine::World& w) {
    std::vector<std::pair<Entity, Missile>> out;
    for (auto [e, m] : engine::Query<Entity, const Missile&>(w)) out.push_back({e, m});
    return out;
}

TEST(Attacks, ShotsAndGrenadesLeaveAsWorkedOut) {
    Fight f;
    const Entity npc = f.w.spawn();
    Brain b = brain_of(1);
    Candidate& target = f.add({0, 0, -10}, 0);
    b.target = target.entity;
    RangeShot shot;
    shot.damage = 12.0f;
    shot.speed = 2500.0f;
    shot.collradius = 5.0f;
    shot.thrust = true;
    GrenadeShot grenade;
    grenade.damage = 40.0f;
    grenade.force = 1000.0f;
    grenade.yaxis = 45.0f;
    RangeShot aside = shot;
    aside.dirmod = {1.0f, 0.0f, 0.0f};  // half way to the right
    RangeShot high = shot;
    high.dirmod = {0.0f, 1.0f, 0.0f};  // half way up
    RangeShot ahead = shot;
    ahead.dirmod = {1.0f, 0.0f, 1.0f};  // one right and one more forward: atan(1/2) off
    SkillDef bolt;
    bolt.id = 5;
    bolt.velocity = 1500.0f;
    bolt.colradius = 30.0f;
    bolt.guidable = true;
    bolt.mod.damage = 18.0f;
    bolt.traileffectscale = 4.0f;
    f.roster.tables.skills = {{5, bolt}};
    f.act(npc, [&](ThinkContext& ctx) {
        carry_out_attack(b, ActionEvent{0.0f, shot}, ctx, glm::vec3(0.0f));
        carry_out_attack(b, ActionEvent{0.0f, grenade}, ctx, glm::vec3(0.0f));
        carry_out_attack(b, ActionEvent{0.0f, aside}, ctx, glm::vec3(0.0f));
        carry_out_attack(b, ActionEvent{0.0f, SkillShot{5, 0.0f}}, ctx, glm::vec3(0.0f));
        carry_out_attack(b, ActionEvent{0.0f, high}, ctx, glm::vec3(0.0f));
        carry_out_attack(b, ActionEvent{0.0f, ahead}, ctx, glm::vec3(0.0f));
    });
    const auto list = missiles(f.w);
    ASSERT_EQ(list.size(), 6u);
    const glm::vec3 up = list[4].second.velocity;
    EXPECT_NEAR(up.y, 17.68f, 0.3f);
    EXPECT_NEAR(up.z, -17.68f, 0.3f);
    const glm::vec3 on = list[5].second.velocity;  // 25 x (1, 0, -2) / sqrt(5)
    EXPECT_NEAR(on.x, 11.18f, 0.3f);
    EXPECT_NEAR(on.z, -22.36f, 0.3f);
    // Shown at min(radius / 0.12, trail scale), within 0.6 and 8.
    const auto scale = [&](std::size_t i) {
        return f.w.get<engine::Transform>(list[i].first)->scale.x;
    };
    EXPECT_NEAR(scale(0), 0.6f, 1e-6f);  // min(0.83, 0.5)
    EXPECT_NEAR(scale(1), 1.0f, 1e-6f);  // min(1.25, 1.0)
    EXPECT_NEAR(scale(3), 2.0f, 1e-6f);  // min(2.5, 4 x 0.5)
    const glm::vec3 v = list[2].second.velocity;
    EXPECT_NEAR(glm::length(v), 25.0f, 1e-3f);
    EXPECT_NEAR(v.x, 17.68f, 0.3f);
    EXPECT_NEAR(v.z, -17.68f, 0.3f);
    const Missile& skill = list[3].second;
    EXPECT_NEAR(glm::length(skill.velocity), 15.0f, 1e-3f);  // cm/s to m/s
    EXPECT_LT(skill.velocity.z, -14.0f);
    EXPECT_NEAR(skill.radius, 0.3f, 1e-6f);
    EXPECT_EQ(skill.homing, target.entity);
    EXPECT_EQ(skill.damage, 18.0f);
    const Missile& arrow = list[0].second;
    EXPECT_NEAR(glm::length(arrow.velocity), 25.0f, 1e-3f);
    EXPECT_LT(arrow.velocity.z, -24.0f);  // at the target's aim point
    EXPECT_EQ(arrow.radius, 0.1f);        // at least 10 cm
    EXPECT_EQ(arrow.knockback, 6.0f);
    EXPECT_EQ(arrow.owner, npc);
    const Missile& g = list[1].second;
    EXPECT_NEAR(std::hypot(g.velocity.x, g.velocity.z), 7.071f, 1e-3f);
    EXPECT_NEAR(g.velocity.y, 7.071f, 1e-3f);
    EXPECT_EQ(g.fuse, 1.5f);
    EXPECT_EQ(g.splash, 3.5f);
    EXPECT_FALSE(g.burst_on_contact);
}

TEST(Attacks, SkillCastsHitTheirAreaAndHealsTheirSide) {
    Fight f;
    SkillDef area;
    area.id = 7;
    area.effectarea = 5.0f;
    area.effectareamin = 2.0f;
    area.effectangle = 360.0f;
    area.knockback = 300.0f;
    area.mod.damage = 30.0f;
    area.mod.speed = 50.0f;
    area.effecttime = 2000.0f;
    area.camera = {4.5f, 0.5f, 1000.0f};
    SkillDef own = area;
    own.id = 8;
    own.effectarea = 0.0f;
    own.camera = {};
    SkillDef heal;
    heal.id = 9;
    heal.effecttype = 6;
    heal.effectarea = 0.2f;
    heal.mod.heal = 15.0f;
    f.roster.tables.skills = {{7, area}, {8, own}, {9, heal}};
    Candidate& ring = f.add({0, 0, -3}, 0);
    Candidate& close = f.add({1, 0, 0}, 0);  // inside effectareamin
    Candidate& outside = f.add({0, 0, 6}, 0);
    Candidate& far_target = f.add({0, 0, -13}, 0);
    const Entity npc = f.w.spawn();
    Brain b = brain_of(1);
    b.target = far_target.entity;
    f.act(npc, [&](ThinkContext& ctx) {
        carry_out_attack(b, ActionEvent{0.0f, SkillCast{7}}, ctx, glm::vec3(0.0f));
        carry_out_attack(b, ActionEvent{0.0f, SkillCast{8}}, ctx, glm::vec3(0.0f));   // 13 m away
        carry_out_attack(b, ActionEvent{0.0f, SkillCast{99}}, ctx, glm::vec3(0.0f));  // unknown
        carry_out_attack(b, ActionEvent{0.0f, HealEvent{9}}, ctx, glm::vec3(0.0f));
    });
    const auto hits = read_all<game::Damage>(f.w);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].target, ring.entity);
    EXPECT_EQ(hits[0].amount, 30.0f);  // a critical rate of 0 never crits
    const auto* push = f.w.get<game::Push>(ring.entity);
    ASSERT_TRUE(push);
    EXPECT_NEAR(push->impulse.z, -3.0f, 1e-4f);
    const auto afflict = read_all<game::Afflict>(f.w);
    ASSERT_EQ(afflict.size(), 1u);
    EXPECT_EQ(afflict[0].slow, 0.5f);
    EXPECT_EQ(afflict[0].duration, 2.0f);
    const auto shakes = read_all<game::CameraShake>(f.w);
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_NEAR(shakes[0].strength, 0.5f, 1e-5f);
    EXPECT_NEAR(shakes[0].radius, 10.0f, 1e-5f);
    (void)close;
    (void)outside;
    ASSERT_EQ(f.heals.size(), 1u);
    EXPECT_EQ(f.heals[0].radius, 0.5f);
    EXPECT_EQ(f.heals[0].amount, 15.0f);

    // A critical rate of 1 always crits: 1.5 times the damage.
    Fight crit;
    area.mod.criticalrate = 1.0f;
    crit.roster.tables.skills = {{7, area}};
    const Candidate& victim = crit.add({0, 0, -3}, 0);
    crit.act(crit.w.spawn(), [&](ThinkContext& ctx) {
        carry_out_attack(b, ActionEvent{0.0f, SkillCast{7}}, ctx, glm::vec3(0.0f));
    });
    const auto crits = read_all<game::Damage>(crit.w);
    ASSERT_EQ(crits.size(), 1u);
    EXPECT_EQ(crits[0].target, victim.entity);
    EXPECT_EQ(crits[0].amount, 45.0f);
}

TEST(Attacks, HealsOfTheFrameReachTheHealersSideWithinTheRadius) {
    // Red heals at the origin, radius 0.5 m, 15 points; Duel group 3 heals at (10, 0, 0).
    const std::vector<HealRequest> heals = {{glm::vec3(0.0f), 0.5f, 15.0f, 0, 0},
                                            {{10, 0, 0}, 0.5f, 15.0f, 2, 3}};
    const struct {
        const char* what;
        std::uint8_t team, group;
        glm::vec3 pos;
        float hp, max_hp, expect;
    } cases[] = {
        {"a friend within the radius", 0, 0, {0.4f, 0, 0}, 50, 100, 65},
        {"just outside", 0, 0, {0.6f, 0, 0}, 50, 100, 50},
        {"an enemy", 1, 0, {0, 0, 0}, 50, 100, 50},
        {"stops at the maximum", 0, 0, {0, 0, 0}, 95, 100, 100},
        {"above the maximum keeps its health", 0, 0, {0, 0, 0}, 130, 100, 130},
        {"duel: the healer's group", 2, 3, {10, 0, 0.3f}, 20, 100, 35},
        {"duel: another group", 2, 4, {10, 0, 0}, 20, 100, 20},
    };
    for (const auto& c : cases) {
        const Brain b = brain_of(c.team, c.group);
        game::Vitals v{c.hp, 0.0f, c.max_hp, 0.0f};
        take_heals(*b.def, c.pos, v, heals);
        EXPECT_EQ(v.hp, c.expect) << c.what;
    }
    // Two heals of the same side in one frame add up.
    const Brain red = brain_of(0);
    game::Vitals v{50.0f, 0.0f, 100.0f, 0.0f};
    take_heals(*red.def, glm::vec3(0.0f), v, {heals[0], heals[0]});
    EXPECT_EQ(v.hp, 80.0f);
}

TEST(Attacks, TheCriticalRollIsFixedWithinAMillisecond) {
    const Entity e{42, 0};
    // ((index x 0x9E3779B1) XOR whole milliseconds) OR 1, one xorshift step, 24 bits.
    EXPECT_EQ(critical_roll(e, 1.2345), next_roll(((42u * 0x9E3779B1u) ^ 1234u) | 1u));
    EXPECT_EQ(critical_roll(e, 1.2341), critical_roll(e, 1.2349));
    EXPECT_NE(critical_roll(e, 1.234), critical_roll(e, 1.236));
    EXPECT_GE(critical_roll(e, -5.0), 0.0f);
    EXPECT_LT(critical_roll(e, 1e12), 1.0f);
}

// A missile world: one flight step of `dt` seconds per call.
struct Flight : Fight {
    using Fight::Fight;
    void step(float dt) {
        auto& time = *w.resource_mut<engine::Time<>>();
        time.advance_by(static_cast<std::int64_t>(dt * 1e9f));
        add_system(w, &fly).run();
    }
    Entity launch(Missile m, glm::vec3 at) {
        return w.spawn(std::move(m), engine::Transform::from_translation(at));
    }
};

Missile bolt(Entity owner, glm::vec3 velocity, float damage) {
    Missile m;
    m.owner = owner;
    m.velocity = velocity;
    m.damage = damage;
    m.radius = 0.1f;
    m.team = 1;
    return m;
}

TEST(Missiles, DirectHitsSplashAndExpiry) {
    {  // A straight bolt through its owner to a Red target; crit 1 always does 1.5 times.
        Flight f;
        const Entity owner = f.target({0, 0, -1}, 2);  // a Duel NPC: it may not hit itself
        const Entity red = f.target({0, 0, -3}, 0);
        Missile m = bolt(owner, {0, 0, -20}, 10.0f);
        m.crit = 1.0f;
        f.launch(m, {0, 1.0f, 0});
        for (int i = 0; i < 10; ++i) f.step(0.05f);
        const auto hits = read_all<game::Damage>(f.w);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].target, red);
        EXPECT_EQ(hits[0].attacker, owner);
        EXPECT_EQ(hits[0].amount, 15.0f);
        EXPECT_EQ(hits[0].weapon, 0u);
        EXPECT_TRUE(missiles(f.w).empty());
    }
    {  // Heights count from the target's feet: one standing 5 m up is hit 1 m above them and
       // passed over 2.1 m above them.
        for (const auto& [y, hit] : {std::pair{6.0f, 1u}, {7.1f, 0u}}) {
            Flight f;
            f.target({0, 5, -3}, 0);
            f.launch(bolt(f.w.spawn(), {0, 0, -20}, 10.0f), {0, y, 0});
            for (int i = 0; i < 10; ++i) f.step(0.05f);
            EXPECT_EQ(read_all<game::Damage>(f.w).size(), hit) << y;
        }
    }
    {  // A Duel missile passes its own group and strikes another Duel group.
        Flight f;
        f.target({0, 0, -2}, 2, 3);
        const Entity other = f.target({0, 0, -4}, 2, 4);
        Missile m = bolt(f.w.spawn(), {0, 0, -20}, 10.0f);
        m.team = 2;
        m.group = 3;
        f.launch(m, {0, 1.0f, 0});
        for (int i = 0; i < 10; ++i) f.step(0.05f);
        const auto hits = read_all<game::Damage>(f.w);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].target, other);
    }
    {  // Friends are passed through; life 0.5 s ends it with no effect.
        Flight f;
        f.target({0, 0, -3}, 1);
        Missile m = bolt(f.w.spawn(), {0, 0, -2}, 10.0f);
        m.life = 0.52f;
        f.launch(m, {0, 1.0f, 0});
        for (int i = 0; i < 8; ++i) f.step(0.05f);
        f.step(0.2f);  // a long frame counts 0.05 s
        f.step(0.05f);
        EXPECT_EQ(missiles(f.w).size(), 1u);
        f.step(0.05f);
        EXPECT_TRUE(missiles(f.w).empty());
        EXPECT_TRUE(read_all<game::Damage>(f.w).empty());
        EXPECT_TRUE(read_all<combat::Vfx>(f.w).empty());
        EXPECT_TRUE(read_all<game::PlaySound>(f.w).empty());
    }
    {  // A fuse burst: full damage at the point, half at 1.75 m from the capsule, none beyond.
        Flight f;
        const Entity at = f.target({0, 0, 0}, 0);
        const Entity half = f.target({2.1f, 0, 0}, 0);  // 2.1 - 0.35 hit radius
        const Entity out = f.target({5.0f, 0, 0}, 0);
        Missile m = bolt(f.w.spawn(), glm::vec3(0.0f), 40.0f);
        m.splash = 3.5f;
        m.fuse = 0.01f;
        m.burst_sound = "boom";
        f.launch(m, {0, 0.9f, 0});
        f.step(0.05f);
        std::unordered_map<Entity, float, engine::EntityHash> got;
        for (const auto& d : read_all<game::Damage>(f.w)) got[d.target] = d.amount;
        EXPECT_NEAR(got[at], 40.0f, 1e-3f);
        EXPECT_NEAR(got[half], 20.0f, 1e-3f);
        EXPECT_EQ(got.count(out), 0u);
        // Thrown away from the burst, 9 x the share along the ground and 8 x it upwards.
        const auto* thrown = f.w.get<game::Push>(half);
        ASSERT_TRUE(thrown);
        EXPECT_LT(glm::distance(thrown->impulse, glm::vec3(4.5f, 4.0f, 0.0f)), 1e-3f);
        const auto* lifted = f.w.get<game::Push>(at);
        ASSERT_TRUE(lifted);
        EXPECT_LT(glm::distance(lifted->impulse, glm::vec3(0.0f, 8.0f, 0.0f)), 1e-3f);
        EXPECT_EQ(read_all<game::PlaySound>(f.w).size(), 1u);
    }
}

TEST(Missiles, GrenadesBounceOffWallsAndWallsShieldFromTheBurst) {
    Flight f(walled());
    Missile m = bolt(f.w.spawn(), {0, 0, -10}, 40.0f);
    m.burst_on_contact = false;
    m.fuse = 1.5f;
    m.splash = 3.5f;
    const Entity e = f.launch(m, {0, 2.0f, -4.0f});
    f.step(0.05f);
    f.step(0.05f);
    const Missile* after = f.w.get<Missile>(e);
    ASSERT_TRUE(after);
    EXPECT_NEAR(after->velocity.z, 4.5f, 1e-3f);  // 45 % of 10 m/s, turned back
    EXPECT_NEAR(f.w.get<engine::Transform>(e)->translation.z, -4.7f, 1e-3f);  // 0.1 m off it
    // A target behind the wall is shielded.
    const Entity hidden = f.target({0, 0, -6.5f}, 0);
    for (int i = 0; i < 40 && f.w.get<Missile>(e); ++i) f.step(0.05f);
    EXPECT_FALSE(f.w.get<Missile>(e));
    for (const auto& d : read_all<game::Damage>(f.w)) EXPECT_NE(d.target, hidden);

    // Also a wall close by: 0.2 m from a burst, between it and a target 0.95 m away.
    std::vector<col::Face> faces = floor_faces();
    col::test::box(faces, col::test::V(-2.0f, 0.0f, -0.3f), col::test::V(2.0f, 4.0f, -0.2f));
    Flight g(faces);
    const Entity behind = g.target({0, 0, -0.95f}, 0);
    const Entity open = g.target({0, 0, 0.95f}, 0);
    Missile burst = bolt(g.w.spawn(), glm::vec3(0.0f), 40.0f);
    burst.splash = 3.5f;
    burst.fuse = 0.01f;
    g.launch(burst, {0, 0.9f, 0});
    g.step(0.05f);
    const auto hits = read_all<game::Damage>(g.w);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].target, open);
    (void)behind;
}

// The frame's animation sounds: a looping clip plays its event once a loop, a clip that plays
// once plays it once, and each is logged with its frame at one decimal; a held NPC plays them.
TEST(Frame, AnimationSoundsPlayOncePerLoopAndAreLogged) {
    for (const auto& [length, sounds] : {std::pair{1.0f, 2u}, {0.0f, 1u}}) {
        Fight f;
        f.w.insert_resource(Roster{});
        f.w.insert_resource(actor::ActorData{});
        Brain b = brain_of(1);
        b.anim = "walk";
        b.anim_events = {{0.5f, "npc_step"}};
        b.anim_length = length;
        b.hold_until = 1000.0f;
        f.w.spawn(game::Npc{}, std::move(b), engine::Transform::from_translation(glm::vec3(0.0f)),
                  game::Vitals{});
        const engine::LogLevel level = engine::log_level();
        engine::set_log_level(engine::LogLevel::Debug);
        engine::LogCapture log;
        engine::capture_log_lines(&log);
        auto system = add_system(f.w, &run);
        for (int i = 0; i < 120; ++i) {  // two seconds
            f.w.resource_mut<engine::Time<>>()->advance_by(16'666'667);
            system.run();
        }
        engine::capture_log_lines(nullptr);
        engine::set_log_level(level);
        std::size_t steps = 0;
        for (const game::PlaySound& s : read_all<game::PlaySound>(f.w))
            steps += s.name == "npc_step";
        EXPECT_EQ(steps, sounds) << length;
        EXPECT_NE(log.err.find("npc: tester walk frame 15.0 sound npc_step"), std::string::npos)
            << log.err;
    }
}

TEST(Death, TheMachinesOwnDeathKillsTheNpcOnce) {
    auto fsms = load_aifsm(
        R"(<XML><FSM name="m" entrystate="a"><STATE name="a"><TRANS next="__die"/></STATE>)"
        R"(</FSM></XML>)");
    ASSERT_TRUE(fsms) << fsms.error().text;
    for (const bool marked : {false, true}) {
        Fight f;
        auto stats = std::make_shared<NpcStats>();
        stats->name = "imp";
        stats->mind = FsmMind{fsms->at("m"), 0.0f};
        Brain b;
        b.def = stats;
        b.state_entered.assign(1, 0.0f);
        const Entity npc = f.w.spawn();
        const Entity hunter = f.w.spawn();
        b.attacker = hunter;
        game::Vitals vitals;
        vitals.hp = 30.0f;
        f.act(npc, [&](ThinkContext& ctx) {
            ctx.has_dead = marked;
            think(b, nullptr, ctx, glm::vec3(0.0f), vitals);
        });
        EXPECT_TRUE(b.dead) << marked;
        const auto hits = read_all<game::Damage>(f.w);
        if (marked) {
            EXPECT_TRUE(hits.empty());  // the damage rules counted it already
        } else {
            ASSERT_EQ(hits.size(), 1u);
            EXPECT_EQ(hits[0].target, npc);
            EXPECT_EQ(hits[0].attacker, hunter);
            EXPECT_EQ(hits[0].to_health, 1.0f);
            EXPECT_GT(hits[0].amount, 30.0f * 1000.0f);
        }
    }
}

TEST(Intake, HitsPushesAndCommandsReachTheBrain) {
    Fight f;
    f.app.add_message<game::Damage>();
    auto stats = std::make_shared<NpcStats>();
    stats->never_blasted_sound = "clang";
    stats->never_pushed = true;
    Brain b;
    b.def = stats;
    const Entity npc =
        f.w.spawn(b, game::Npc{}, game::Mods{1.0f, 0.5f, 0.2f}, game::Push{{3, 8, 4}});
    const Entity player = f.w.spawn(game::Player{});
    const Entity other = f.w.spawn();
    auto& hits = *f.w.resource_mut<engine::Messages<game::Damage>>();
    hits.write(game::Damage{std::nullopt, npc, player, 10.0f, 0, {1, 1, 1}, {}});
    hits.write(game::Damage{std::nullopt, npc, other, 4.0f, 0, {2, 2, 2}, {}});
    hits.write(game::Damage{std::nullopt, other, player, 99.0f, 0, {}, {}});
    auto& states = *f.w.resource_mut<engine::Messages<game::NpcState>>();
    states.write({"flee", npc});
    states.write({"fight", npc});
    add_system(f.w, &intake).run();
    add_system(f.w, &command).run();
    const Brain& got = *f.w.get<Brain>(npc);
    EXPECT_EQ(got.hurt, 14.0f);
    EXPECT_NEAR(got.groggy, 10.0f * 0.5f * 0.2f + 4.0f * 0.5f, 1e-5f);
    EXPECT_EQ(got.attacker, other);
    EXPECT_EQ(got.push, glm::vec3(0.0f));  // never pushed
    EXPECT_NEAR(got.fall_speed, 4.8f, 1e-5f);
    EXPECT_FALSE(f.w.get<game::Push>(npc));
    EXPECT_EQ(got.forced_state, "fight");
    const auto sounds = read_all<game::PlaySound>(f.w);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].position, glm::vec3(1, 1, 1));
}

}  // namespace
}  // namespace vorl::npc
