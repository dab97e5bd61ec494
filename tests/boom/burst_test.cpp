// The burst: what one detonation spawns for each amount and place, the budgets that every
// explosion of a frame shares, the scorch queue and the camera shake.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.hpp"

namespace vorl::boom {
namespace {

using test::Blasts;

std::size_t flashes(Blasts& b) {
    std::size_t n = 0;
    for (const Puff& p : engine::Query<const Puff&>(b.w)) n += p.style == kGlow;
    return n;
}

std::size_t scorch_count(Blasts& b) {
    return engine::Query<Entity, engine::With<game::MapEntity>>(b.w).count();
}

TEST(Burst, CountsForEachAmountAndPlace) {
    struct Case {
        const char* what;
        std::optional<float> amount;  // none: no profile
        glm::vec3 at;
        bool fire;
        std::size_t puffs, sparks, chunks, rings, scorches, shakes;
    };
    const glm::vec3 open(-10, 30, 0), ground(-10, 0.5f, 0), by_wall(1.5f, 4, 0);
    const Case cases[] = {
        // Flash, 3 fireballs, hot smoke, smoke, dust (+ ground dust on a floor).
        {"full, in the open", 1.0f, open, true, 1 + 3 + 18 + 16 + 11, 120, 12, 0, 0, 1},
        {"full, on the ground", 1.0f, ground, true, 1 + 3 + 18 + 16 + 11 + 14, 120, 12, 1, 1, 1},
        {"default, on the ground", std::nullopt, ground, true, 1 + 3 + 14 + 12 + 8 + 11, 84, 8, 0,
         1, 1},
        {"full, by a wall only", 1.0f, by_wall, true, 1 + 3 + 18 + 16 + 11, 120, 12, 1, 1, 1},
        {"flash bang in the open", 1.0f, open, false, 1, 50, 0, 0, 0, 1},
        {"flash bang on the ground", 0.6f, ground, false, 1, 38, 0, 1, 0, 1},
        {"explosions off", 0.0f, ground, true, 0, 0, 0, 0, 0, 0},
    };
    Blasts b;
    for (const Case& c : cases) {
        b.clear();
        b.amount(c.amount);
        b.boom(c.at, c.fire);
        b.burst_sys.run();
        EXPECT_EQ(b.count<Puff>(), c.puffs) << c.what;
        EXPECT_EQ(flashes(b), c.puffs ? 1u : 0u) << c.what;
        EXPECT_EQ(b.count<Spark>(), c.sparks) << c.what;
        EXPECT_EQ(b.count<Chunk>(), c.chunks) << c.what;
        EXPECT_EQ(b.count<Ring>(), c.rings) << c.what;
        EXPECT_EQ(scorch_count(b), c.scorches) << c.what;
        EXPECT_EQ(b.look().scorches.size(), c.scorches) << c.what;
        EXPECT_EQ(b.shakes().size(), c.shakes) << c.what;
        // The message is used up either way.
        b.burst_sys.run();
        EXPECT_EQ(b.count<Puff>(), c.puffs) << c.what;
    }
}

TEST(Burst, EveryFamilyStartsWithinItsRanges) {
    // A full fiery explosion on the floor, radius 4: the ranges of each family's table row.
    struct Family {
        std::uint64_t style, other;  // the style, or either of a pair
        float start_lo, start_hi, end_lo, end_hi, life_lo, life_hi;
        std::int32_t ease;
        float drag, rise, reach;  // the farthest start from the detonation
    };
    const float r = 4.0f;
    const Family families[] = {
        {kGlow, kGlow, 3.2f, 3.2f, 7.2f, 7.2f, 0.2f, 0.2f, 3, 0.0f, 0.0f, 0.4f * r},
        {kFire, kFire, 0.3f * r, 0.3f * r, 0.52f * r, 0.78f * r, 0.3f, 0.45f, 2, 2.0f, 1.0f,
         0.12f * r},
        {kHotSmoke, kHotSmoke + 1, 0.21f * r, 0.36f * r, 0.525f * r, 0.9f * r, 0.8f, 1.5f, 2, 3.2f,
         2.5f, 0.15f * r},
        {kSmoke, kSmoke + 1, 0.21f * r, 0.36f * r, 0.455f * r, 0.78f * r, 1.6f, 3.0f, 2, 2.2f, 0.9f,
         0.6f * r},
        {kSoot, kSoot + 1, 0.27f * r, 0.495f * r, 0.57f * r, 1.045f * r, 4.0f, 6.5f, 2, 1.1f, 0.6f,
         0.3f * r},
        {kDust, kDust, 0.25f * r, 0.25f * r, 0.42f * r, 0.7f * r, 1.2f, 2.0f, 2, 2.2f, 0.4f, 1.2f},
    };
    Blasts b;
    b.amount(1.0f);
    const glm::vec3 P(-10, 0.5f, 0);
    b.boom(P, true, r);
    b.burst_sys.run();
    std::size_t seen = 0;
    for (auto [t, p] : engine::Query<const engine::Transform&, const Puff&>(b.w)) {
        const Family* f = nullptr;
        for (const Family& c : families)
            if (p.style == c.style || p.style == c.other) f = &c;
        ASSERT_TRUE(f) << p.style;
        ++seen;
        EXPECT_GE(p.start_size, f->start_lo - 1e-4f) << p.style;
        EXPECT_LE(p.start_size, f->start_hi + 1e-4f) << p.style;
        EXPECT_GE(p.end_size, f->end_lo - 1e-4f) << p.style;
        EXPECT_LE(p.end_size, f->end_hi + 1e-4f) << p.style;
        EXPECT_GE(p.life, f->life_lo - 1e-6f) << p.style;
        EXPECT_LE(p.life, f->life_hi + 1e-6f) << p.style;
        EXPECT_EQ(p.ease, f->ease) << p.style;
        EXPECT_FLOAT_EQ(p.drag, f->drag) << p.style;
        EXPECT_FLOAT_EQ(p.rise, f->rise) << p.style;
        EXPECT_FLOAT_EQ(t.scale.x, p.start_size) << p.style;
        EXPECT_EQ(p.age, 0.0f);
        if (p.style == kDust) {
            EXPECT_NEAR(t.translation.y, 0.3f, 1e-4f);  // above the floor point
            EXPECT_NEAR(glm::length(glm::vec2(t.translation.x - P.x, t.translation.z - P.z)), 0.5f,
                        1e-4f);
        } else {
            EXPECT_LE(glm::length(t.translation - P), f->reach + 1e-4f) << p.style;
        }
    }
    EXPECT_EQ(seen, 63u);
    for (auto [t, s] : engine::Query<const engine::Transform&, const Spark&>(b.w)) {
        const float speed = glm::length(s.velocity) / (r / 3.5f);
        EXPECT_GE(speed, 6.0f - 1e-4f);
        EXPECT_LT(speed, 26.0f);
        EXPECT_GE(s.life, 0.5f);
        EXPECT_LT(s.life, 1.8f);
        EXPECT_GE(s.velocity.y, 0.0f);  // turned into the floor's side
        EXPECT_NEAR(t.translation.y, P.y + 0.1f, 1e-5f);
    }
    for (auto [t, c] : engine::Query<const engine::Transform&, const Chunk&>(b.w)) {
        EXPECT_GE(glm::length(c.velocity), 5.0f - 1e-4f);
        EXPECT_LT(glm::length(c.velocity), 14.0f);
        EXPECT_GE(c.size, 0.4f);
        EXPECT_LT(c.size, 1.4f);
        EXPECT_FLOAT_EQ(t.scale.x, c.size);
        EXPECT_GE(glm::length(c.spin), 4.0f - 1e-4f);
        EXPECT_LT(glm::length(c.spin), 12.0f);
        EXPECT_GE(c.life, 2.5f);
        EXPECT_LT(c.life, 3.5f);
        EXPECT_LT(c.trail, 0.02f);
        EXPECT_NEAR(t.translation.y, P.y + 0.15f, 1e-5f);
    }
    const engine::Transform& scorch = *b.w.get<engine::Transform>(b.look().scorches.front());
    EXPECT_GE(scorch.scale.x, 0.8f * 1.5f * r - 1e-4f);
    EXPECT_LT(scorch.scale.x, 1.2f * 1.5f * r);
    EXPECT_NEAR(scorch.translation.y, 0.01f, 1e-5f);
    EXPECT_NEAR(glm::dot(scorch.rotation * glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)), 1.0f, 1e-5f);
}

// The first fiery explosion of a match, in the open at full amount, worked out draw by draw
// from the seed 0xB00B5EED: the flash's angle (draw 1); each fireball's direction (2), offset,
// speed, life, end size, angle and spin; 18 hot and 16 smoke puffs of ten draws each; then the
// first dust puff's g, psi, direction (2), offset, h, w, life, sizes, angle and spin.
TEST(Burst, TheFirstExplosionsDrawsInOrder) {
    Blasts b;
    b.amount(1.0f);
    b.boom({-10, 30, 0}, true, 4.0f);
    b.burst_sys.run();
    struct Want {
        std::uint64_t style;
        float life, spin;
        glm::vec3 velocity;
    };
    const Want wants[] = {
        {kFire, 0.31607f, -0.80690f, {-0.42501f, 0.52666f, 0.10313f}},
        {kFire, 0.35322f, 0.61020f, {-0.20053f, 0.47777f, 0.38034f}},
        {kFire, 0.37020f, 0.80024f, {-0.01443f, -0.53405f, -0.81080f}},
        // Rising at w = 1 + 2.5 u straight up (no surface), spreading at h sqrt(1 - g^2).
        {kSoot, 5.99885f, 0.29318f, {-0.62525f, 1.59809f, -1.11216f}},
        {kSoot, 4.76811f, -0.15690f, {1.88969f, 2.50822f, 0.37722f}},
    };
    for (const Want& want : wants) {
        const Puff* found = nullptr;
        for (const Puff& p : engine::Query<const Puff&>(b.w))
            if ((p.style == want.style || (want.style == kSoot && p.style == kSoot + 1)) &&
                std::abs(p.life - want.life) < 1e-4f)
                found = &p;
        ASSERT_TRUE(found) << want.style << " " << want.life;
        EXPECT_NEAR(found->spin, want.spin, 1e-4f) << want.life;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(found->velocity[k], want.velocity[k], 1e-4f) << want.life << " " << k;
    }
    for (const Puff& p : engine::Query<const Puff&>(b.w))
        if (p.style == kGlow) EXPECT_NEAR(p.angle, 3.95201f, 1e-4f);
}

// 0.5 m above the floor and 1 m from the wall: the floor is nearer and the down ray keeps it.
TEST(Burst, TheNearerOfTheFloorAndAWall) {
    Blasts b;
    b.amount(1.0f);
    b.boom({1.0f, 0.5f, 0});
    b.burst_sys.run();
    const engine::Transform& scorch = *b.w.get<engine::Transform>(b.look().scorches.front());
    EXPECT_NEAR(scorch.translation.y, 0.01f, 1e-4f);
    EXPECT_NEAR(scorch.translation.x, 1.0f, 1e-4f);
    EXPECT_EQ(b.count<Ring>(), 1u);
    for (const engine::Transform& t :
         engine::Query<const engine::Transform&, engine::With<Ring>>(b.w))
        EXPECT_NEAR(t.translation.y, 0.03f, 1e-4f);
}

TEST(Burst, SurfacePiecesLieOnTheNearestSurface) {
    Blasts b;
    b.amount(1.0f);
    b.boom({1.5f, 4, 0});  // the wall 0.5 m away, the floor out of reach
    b.burst_sys.run();
    for (auto [t, ring] : engine::Query<const engine::Transform&, const Ring&>(b.w)) {
        EXPECT_NEAR(t.translation.x, 2.0f - 0.03f, 1e-4f);
        EXPECT_NEAR(glm::dot(t.rotation * glm::vec3(0, 0, 1), glm::vec3(-1, 0, 0)), 1.0f, 1e-4f);
        EXPECT_FLOAT_EQ(ring.start_size, 2.0f);
        EXPECT_FLOAT_EQ(ring.end_size, 9.6f);
    }
    // A ring starts at its style's first frame.
    for (auto [ring, material] :
         engine::Query<const Ring&, const engine::render::MeshMaterial3d<StandardMaterial>&>(b.w))
        EXPECT_EQ(material.material, b.look().styles[kRingStyle][0]);
    const Entity scorch = b.look().scorches.front();
    EXPECT_NEAR(b.w.get<engine::Transform>(scorch)->translation.x, 2.0f - 0.01f, 1e-4f);
    const auto shakes = b.shakes();
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_FLOAT_EQ(shakes[0].strength, 1.0f);
    EXPECT_FLOAT_EQ(shakes[0].radius, 28.0f);
}

TEST(Burst, TheFlashIsPulledTowardTheCamera) {
    struct Case {
        float distance;
        float pull;  // min(0.4 r, half the distance)
    };
    const Case cases[] = {{10.0f, 1.6f}, {2.0f, 1.0f}};
    Blasts b;
    b.amount(1.0f);
    const glm::vec3 P(-10, 30, 0);
    for (const Case& c : cases) {
        b.clear();
        b.w.spawn(
            engine::GlobalTransform{
                engine::Transform::from_translation(P + glm::vec3(0, 0, c.distance)).matrix()},
            engine::render::Camera3d{});
        b.boom(P, true, 4.0f);
        b.burst_sys.run();
        for (auto [t, p] : engine::Query<const engine::Transform&, const Puff&>(b.w))
            if (p.style == kGlow)
                EXPECT_NEAR(glm::length(t.translation - (P + glm::vec3(0, 0, c.pull))), 0.0f, 1e-4f)
                    << c.distance;
    }
}

TEST(Burst, RadiusIsClampedAndTheFlashShrinksWithoutFire) {
    struct Case {
        float radius;
        bool fire;
        float start, life;
    };
    const Case cases[] = {{0.5f, true, 0.8f * 1.5f, 0.2f},
                          {10.0f, true, 0.8f * 6.0f, 0.2f},
                          {4.0f, false, 0.8f * 4.0f * 0.7f, 0.35f}};
    Blasts b;
    b.amount(1.0f);
    for (const Case& c : cases) {
        b.clear();
        b.boom({-10, 30, 0}, c.fire, c.radius);
        b.burst_sys.run();
        for (const Puff& p : engine::Query<const Puff&>(b.w)) {
            if (p.style != kGlow) continue;
            EXPECT_FLOAT_EQ(p.start_size, c.start) << c.radius;
            EXPECT_FLOAT_EQ(p.life, c.life) << c.radius;
        }
    }
}

// Pieces alive already, far from everything.
template <class C>
void fill(Blasts& b, std::size_t n, C piece) {
    for (std::size_t i = 0; i < n; ++i) b.w.spawn(piece, engine::Transform::from_xyz(0, 900, 0));
}

TEST(Burst, BudgetsRunOverEveryExplosionOfTheFrame) {
    Blasts b;
    b.amount(1.0f);
    // 259 live puffs: the next explosion makes only its flash.
    fill(b, 259, Puff{});
    b.boom({-10, 0.5f, 0});
    b.burst_sys.run();
    EXPECT_EQ(b.count<Puff>(), kMaxPuffs);
    EXPECT_EQ(flashes(b), 1u);
    EXPECT_EQ(b.count<Spark>(), 120u);

    // Every cap full: not even the flash, and no spark or chunk.
    b.clear();
    fill(b, kMaxPuffs, Puff{});
    fill(b, kMaxSparks, Spark{});
    fill(b, kMaxChunks, Chunk{});
    b.boom({-10, 0.5f, 0});
    b.burst_sys.run();
    EXPECT_EQ(b.count<Puff>(), kMaxPuffs);
    EXPECT_EQ(flashes(b), 0u);
    EXPECT_EQ(b.count<Spark>(), kMaxSparks);
    EXPECT_EQ(b.count<Chunk>(), kMaxChunks);

    // Two explosions in one frame share what is left of each cap.
    b.clear();
    fill(b, 240, Puff{});
    fill(b, 600, Spark{});
    fill(b, 80, Chunk{});
    b.boom({-10, 0.5f, 0});
    b.boom({-20, 0.5f, 0});
    b.burst_sys.run();
    EXPECT_EQ(b.count<Puff>(), kMaxPuffs);
    EXPECT_EQ(flashes(b), 1u);  // the first burst spent all twenty: none for the second flash
    EXPECT_EQ(b.count<Spark>(), kMaxSparks);
    EXPECT_EQ(b.count<Chunk>(), kMaxChunks);
    EXPECT_EQ(b.shakes().size(), 2u);
}

TEST(Burst, SixteenScorchesStayAndTheGeneratorRunsOnAcrossFrames) {
    Blasts b;
    b.amount(0.6f);
    std::vector<Entity> first;
    for (int i = 0; i < 17; ++i) {
        b.boom({-10.0f - float(i), 0.5f, 0});
        b.burst_sys.run();
        if (i == 0) first.assign(b.look().scorches.begin(), b.look().scorches.end());
    }
    EXPECT_EQ(b.look().scorches.size(), kMaxScorches);
    EXPECT_EQ(scorch_count(b), kMaxScorches);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(b.w.alive(first[0]));
    const std::uint32_t after = b.look().rng;
    EXPECT_NE(after, 0xB00B5EEDu);

    // A new match starts the sequence again: the same explosions give the same draws.
    b.setup_sys.run();
    EXPECT_EQ(b.look().rng, 0xB00B5EEDu);
    EXPECT_TRUE(b.look().scorches.empty());
}

}  // namespace
}  // namespace vorl::boom
