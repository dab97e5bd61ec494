// The spray's counts and running limits, the heavy-hit stain, droplet flight, mist and bleeding.
#include <gtest/gtest.h>

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "fixture.hpp"

namespace vorl::gore {
namespace {

using test::after_draws;
using test::Blood;

// Droplets far above the map that no ray of the frame reaches.
void fill_droplets(Blood& b, std::size_t n) {
    while (b.count<Droplet>() < n)
        b.w.spawn(Droplet{{0, 0, 0}, 0.01f, 0.0f}, engine::Transform::from_xyz(0, 500, 0));
}

TEST(Spray, CountsFollowTheDamage) {
    struct Case {
        float damage;
        std::size_t droplets, mist;
    };
    const Case cases[] = {
        {0.0f, 16, 2}, {7.5f, 16, 2}, {25.0f, 26, 4}, {75.0f, 54, 8}, {500.0f, 54, 8}};
    for (const Case& c : cases) {
        Blood b;
        b.hit({0, 1, 0}, {0, 0, 1}, c.damage);
        b.spray_sys.run();
        EXPECT_EQ(b.count<Droplet>(), c.droplets) << c.damage;
        EXPECT_EQ(b.count<Mist>(), c.mist) << c.damage;
        EXPECT_EQ(b.gore().stain_budget, kStainsPerFrame);
    }
}

TEST(Spray, DropletsAndPuffsStartAroundTheHit) {
    Blood b;
    const glm::vec3 at(0, 1, 0);
    b.hit(at, {0, 0, 2}, 25.0f);
    b.spray_sys.run();
    for (auto [t, d] : engine::Query<const engine::Transform&, const Droplet&>(b.w)) {
        EXPECT_NEAR(glm::length(t.translation - at), 0.06f, 1e-5f);
        EXPECT_GT(glm::length(d.velocity), 0.0f);
        EXPECT_GE(d.size, 0.008f * 0.8f);
        EXPECT_LT(d.size, 0.03f * 1.0f);
    }
    for (auto [t, m] : engine::Query<const engine::Transform&, const Mist&>(b.w)) {
        EXPECT_NEAR(glm::length(t.translation - at), 0.1f, 1e-5f);
        EXPECT_EQ(t.scale, glm::vec3(0.0f));
        EXPECT_GE(m.size, 0.12f);
        EXPECT_LT(m.size, 0.24f);
        EXPECT_GE(m.life, 0.4f);
        EXPECT_LT(m.life, 0.7f);
        EXPECT_GT(m.velocity.z, 1.5f - 0.8f - 1e-5f);  // 1.5 along the hit, 0.8 at random
    }
}

// A droplet flies back against the hit when its first draw is below 0.22, at half the speed of
// the others; the rest fly on along it. Five hits of 75 along +Z: 54 droplets and 8 puffs each,
// ten draws a droplet and eight a puff, and no heavy-hit stain along +Z.
TEST(Spray, AboutOneDropletInFiveFliesBackAtHalfSpeed) {
    Blood b;
    std::uint32_t rng = b.gore().rng;
    std::size_t want_back = 0;
    for (int hit = 0; hit < 5; ++hit) {
        for (int d = 0; d < 54; ++d) {
            want_back += rand_unit(rng) < 0.22f;
            rng = after_draws(rng, 9);
        }
        rng = after_draws(rng, 8 * 8);
        b.hit({0, 1, 0}, {0, 0, 3}, 75.0f);
    }
    b.spray_sys.run();
    ASSERT_EQ(b.count<Droplet>(), 270u);
    EXPECT_EQ(b.gore().rng, rng);
    std::size_t back = 0;
    float back_fastest = 0.0f, forward_fastest = 0.0f;
    for (const Droplet& d : engine::Query<const Droplet&>(b.w)) {
        // The jitter of 0.7 a component never turns the base (0, 0.25, +-1) over in Z.
        const float speed = glm::length(d.velocity);
        if (d.velocity.z < 0.0f) {
            ++back;
            back_fastest = std::max(back_fastest, speed);
        } else {
            forward_fastest = std::max(forward_fastest, speed);
        }
    }
    EXPECT_EQ(back, want_back);
    EXPECT_NEAR(double(back) / 270.0, 0.22, 0.06);
    // Speeds (1.5 + 7.5 d5 max(d6, 0.3)) x 1.4 lie below 12.6 m/s, and below 6.3 m/s flying back.
    EXPECT_LE(back_fastest, 6.3f + 1e-4f);
    EXPECT_GT(forward_fastest, 6.3f);
    EXPECT_LE(forward_fastest, 12.6f + 1e-4f);
}

TEST(Spray, TheLimitsRunOverEveryHitOfTheFrame) {
    Blood b;
    fill_droplets(b, 310);
    for (int i = 0; i < 8; ++i) b.w.spawn(Mist{{}, 0.1f, 0.0f, 100.0f}, engine::Transform{});
    b.hit({0, 1, 0}, {0, 0, 1}, 75.0f);
    b.hit({0, 1, 0}, {0, 0, 1}, 75.0f);
    b.spray_sys.run();
    EXPECT_EQ(b.count<Droplet>(), kMaxDroplets);
    EXPECT_EQ(b.count<Mist>(), 24u);  // 8 + 8 + 8
    b.hit({0, 1, 0}, {0, 0, 1}, 75.0f);
    b.hit({0, 1, 0}, {0, 0, 1}, 75.0f);
    b.hit({0, 1, 0}, {0, 0, 1}, 75.0f);
    b.spray_sys.run();
    EXPECT_EQ(b.count<Mist>(), kMaxMist);
}

TEST(Spray, BloodOffDrawsNothingAndConsumesTheHits) {
    Blood b;
    b.realistic(false);
    b.hit({1, 1, 0}, {1, 0, 0}, 80.0f);
    b.frame();
    b.realistic(true);
    b.frame();
    EXPECT_EQ(b.count<Droplet>(), 0u);
    EXPECT_EQ(b.count<Mist>(), 0u);
    EXPECT_EQ(b.count<Stain>(), 0u);
    EXPECT_EQ(b.gore().rng, 0xb10d5eedu);
}

TEST(Spray, HeavyHitsStainTheSurfaceBehindTheVictim) {
    struct Case {
        const char* what;
        glm::vec3 at, dir;
        float damage;
        std::size_t stains;
        glm::vec3 normal;
    };
    const Case cases[] = {
        {"wall behind", {1, 1, 0}, {3, 0, 0}, 12.0f, 1, {-1, 0, 0}},
        {"just too light", {1, 1, 0}, {3, 0, 0}, 11.9f, 0, {}},
        {"wall out of reach", {-1, 1, 0}, {1, 0, 0}, 40.0f, 0, {}},
        {"no direction: straight up", {0, -1, 0}, {0, 0, 0}, 20.0f, 1, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        Blood b;
        b.hit(c.at, c.dir, c.damage);
        b.spray_sys.run();
        ASSERT_EQ(b.count<Stain>() - b.count<Drip>(), c.stains) << c.what;  // a wall stain may drip
        if (c.stains == 0) continue;
        const Entity e = b.gore().stains.front();
        EXPECT_NEAR(
            glm::dot(b.w.get<engine::Transform>(e)->rotation * glm::vec3(0, 0, 1), c.normal), 1.0f,
            1e-4f)
            << c.what;
    }
}

TEST(Flight, DropletsFallAndStainWhereTheyLand) {
    Blood b;
    // A large droplet always marks; one older than 4 s goes in mid-air without a mark.
    const Entity big =
        b.w.spawn(Droplet{{0, -3, 0}, 0.02f, 0.0f}, engine::Transform::from_xyz(0, 0.5f, 0));
    const Entity old =
        b.w.spawn(Droplet{{0, 0, 0}, 0.02f, 3.99f}, engine::Transform::from_xyz(5, 3, 0));
    b.advance(0.02f);
    b.frame();
    EXPECT_FALSE(b.w.alive(old));
    EXPECT_EQ(b.count<Stain>(), 0u);
    ASSERT_TRUE(b.w.alive(big));
    const engine::Transform& t = *b.w.get<engine::Transform>(big);
    EXPECT_LT(t.translation.y, 0.5f);
    EXPECT_NEAR(t.scale.x, 0.04f, 1e-6f);
    EXPECT_GT(t.scale.y, 0.04f);  // stretched over the frame's step
    for (int i = 0; i < 30 && b.w.alive(big); ++i) {
        b.advance(0.02f);
        b.frame();
    }
    EXPECT_FALSE(b.w.alive(big));
    ASSERT_EQ(b.count<Stain>(), 1u);
    const engine::Transform& mark = *b.w.get<engine::Transform>(b.gore().stains.front());
    EXPECT_NEAR(mark.translation.y, 0.004f, 1e-5f);
}

// A droplet larger than 0.009 m always stains the floor it strikes; one of 0.009 m stains when a
// draw falls below 0.4, so about four in ten do.
TEST(Flight, DropletsAbove9MillimetresAlwaysStain) {
    for (auto [size, always] : {std::pair{0.0091f, true}, {0.009f, false}}) {
        Blood b;
        for (int i = 0; i < 20; ++i)
            b.w.spawn(Droplet{{0, -3, 0}, size, 0.0f},
                      engine::Transform::from_xyz(float(i) * 0.5f - 5.0f, 0.02f, 0));
        b.advance(0.02f);
        b.frame();
        EXPECT_EQ(b.count<Droplet>(), 0u) << size;
        if (always) {
            EXPECT_EQ(b.count<Stain>(), 20u) << size;
        } else {
            EXPECT_GT(b.count<Stain>(), 2u) << size;
            EXPECT_LT(b.count<Stain>(), 16u) << size;
        }
    }
}

// In flight a droplet's quad runs along its velocity and turns its face to the camera.
TEST(Flight, ADropletRunsAlongItsFlightFacingTheCamera) {
    Blood b;
    b.w.spawn(engine::render::Camera3d{},
              engine::GlobalTransform{glm::translate(glm::mat4(1.0f), {0, 10, 10})});
    const Entity d =
        b.w.spawn(Droplet{{3, 1, 0}, 0.02f, 0.0f}, engine::Transform::from_xyz(0, 10, 0));
    b.advance(0.02f);
    b.fly_sys.run();
    const engine::Transform& t = *b.w.get<engine::Transform>(d);
    const glm::vec3 along = t.rotation * glm::vec3(0, 1, 0), face = t.rotation * glm::vec3(0, 0, 1);
    const glm::vec3 v = glm::normalize(b.w.get<Droplet>(d)->velocity);
    EXPECT_NEAR(glm::dot(along, v), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(face, v), 0.0f, 1e-5f);
    const glm::vec3 to_camera = glm::normalize(glm::vec3(0, 10, 10) - t.translation);
    // The face is the camera's direction less its part along the flight.
    const glm::vec3 want = glm::normalize(to_camera - v * glm::dot(to_camera, v));
    EXPECT_NEAR(glm::dot(face, want), 1.0f, 1e-5f);
}

TEST(Flight, TheStainGrowsWithTheDropletsSpeedAndSize) {
    Blood b;
    b.w.spawn(Droplet{{0, -5, 0}, 0.02f, 0.0f}, engine::Transform::from_xyz(0, 0.05f, 0));
    b.advance(0.02f);
    b.frame();
    ASSERT_EQ(b.count<Stain>(), 1u);
    // Speed at impact (5 + 0.196) x (1 - 0.007); size (0.7 to 1.3) x (1.1 speed + 5.5) x 0.02.
    const float speed = (5.0f + 9.8f * 0.02f) * (1.0f - 0.35f * 0.02f);
    const float base = (1.1f * speed + 5.5f) * 0.02f;
    const float across = b.w.get<engine::Transform>(b.gore().stains.front())->scale.y;
    EXPECT_GE(across, 0.7f * base - 1e-5f);
    EXPECT_LT(across, 1.3f * base);
}

TEST(Flight, RaysPerFrameAreCappedAndTheRestWait) {
    Blood b;
    for (int i = 0; i < 330; ++i)
        b.w.spawn(Droplet{{0, 1, 0}, 0.01f, 0.0f}, engine::Transform::from_xyz(0, 20, 0));
    b.advance(0.02f);
    b.fly_sys.run();
    std::size_t moved = 0;
    for (const Droplet& d : engine::Query<const Droplet&>(b.w)) moved += d.age > 0.0f;
    EXPECT_EQ(moved, kFlightRays);
}

TEST(Mist, SwellsToItsSizeAtHalfLifeAndGoesAtItsEnd) {
    Blood b;
    const Entity puff = b.w.spawn(Mist{{1, 0, 0}, 0.2f, 0.0f, 0.5f}, engine::Transform{});
    b.advance(0.25f);
    b.mist_sys.run();
    EXPECT_NEAR(b.w.get<engine::Transform>(puff)->scale.x, 0.2f, 1e-6f);
    EXPECT_NEAR(b.w.get<engine::Transform>(puff)->translation.x, 0.25f * 0.25f, 1e-6f);
    b.advance(0.125f);
    b.mist_sys.run();
    ASSERT_TRUE(b.w.alive(puff));
    EXPECT_NEAR(b.w.get<engine::Transform>(puff)->scale.x, 0.15f, 1e-6f);
    b.advance(0.125f);  // t exactly 1
    b.mist_sys.run();
    EXPECT_FALSE(b.w.alive(puff));
}

TEST(Bleeding, BadlyWoundedCharactersOtherThanThePlayerShedDrops) {
    struct Case {
        const char* what;
        float health;
        int marker;  // 0 bot, 1 player, 2 npc, 3 dead
        std::size_t drops;
    };
    const Case cases[] = {{"dying bot", 0.0f, 0, 4},
                          {"half health", 50.0f, 0, 0},
                          {"player", 0.0f, 1, 0},
                          {"npc", 0.0f, 2, 0},
                          {"dead", 0.0f, 3, 0}};
    for (const Case& c : cases) {
        Blood b;
        const Entity e = b.w.spawn(engine::GlobalTransform{}, game::Vitals{c.health, 0, 100, 50});
        if (c.marker == 1) b.w.insert(e, game::Player{});
        if (c.marker == 2) b.w.insert(e, game::Npc{});
        if (c.marker == 3) b.w.insert(e, game::Dead{});
        for (int i = 0; i < 4; ++i) {
            b.advance(0.25f);
            b.bleed_sys.run();
        }
        EXPECT_EQ(b.count<Droplet>(), c.drops) << c.what;
        for (auto [t, d] : engine::Query<const engine::Transform&, const Droplet&>(b.w)) {
            EXPECT_NEAR(glm::length(d.velocity), 0.2f, 1e-5f) << c.what;
            EXPECT_GE(t.translation.y, 0.7f) << c.what;
            EXPECT_LT(t.translation.y, 1.3f) << c.what;
            EXPECT_GE(d.size, 0.007f) << c.what;
            EXPECT_LT(d.size, 0.013f) << c.what;
        }
    }
    // No room: nothing shed and nothing drawn.
    Blood b;
    b.w.spawn(engine::GlobalTransform{}, game::Vitals{0, 0, 100, 50});
    fill_droplets(b, kMaxDroplets);
    b.advance(0.25f);
    b.bleed_sys.run();
    EXPECT_EQ(b.count<Droplet>(), kMaxDroplets);
    EXPECT_EQ(b.gore().rng, after_draws(0xb10d5eedu, 0));
}

}  // namespace
}  // namespace vorl::gore
