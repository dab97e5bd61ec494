/*
 * Checks ray queries against a small room: a tiled floor and one thin wall. The tests cover hits
 * with distance, point and normal, then rays that must find nothing because of their geometry or
 * unusable numbers. After that come rays aimed at the seams between triangles, where rounding
 * could open a gap. The last test queries one tree from several threads, relying on raycast only
 * reading it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "col/col.hpp"
#include "shapes.hpp"

namespace vorl::col {
namespace {

using test::V;

// A 20 m floor at y = 0 made of 1 m tiles, and a wall at x = 3 (zero thickness).
MapCollision room() {
    // The floor spans -10 to 10 on both axes; the wall covers z from -5 to 5 and y from 0 to 4.
    // The tables below depend on these extents.
    std::vector<Face> f;
    test::tiled_floor(f, 0.0f, 10);
    test::wall_x(f, 3.0f, -5.0f, 5.0f, 0.0f, 4.0f);
    return build(f);
}

TEST(ColRaycast, HitsFromBothSidesWithTheNormalFacingTheOrigin) {
    const MapCollision col = room();
    struct Case {
        const char* name;
        V origin, dir;
        float max;
        float distance;
        V point, normal;
    };
    // Distances are in metres whatever the length of dir: (30, 0, 0) still reports 3, not 0.1.
    // Both ends of the range count as hits, at distance 0 and at exactly max.
    const Case cases[] = {
        {"floor from above", V(0.3f, 2, 0.4f), V(0, -1, 0), 10, 2, V(0.3f, 0, 0.4f), V(0, 1, 0)},
        {"floor from below", V(0.3f, -2, 0.4f), V(0, 1, 0), 10, 2, V(0.3f, 0, 0.4f), V(0, -1, 0)},
        {"wall head-on", V(0, 1, 0), V(1, 0, 0), 10, 3, V(3, 1, 0), V(-1, 0, 0)},
        {"wall from behind", V(5, 1, 0), V(-1, 0, 0), 10, 2, V(3, 1, 0), V(1, 0, 0)},
        {"unnormalised dir", V(0, 1, 0), V(30, 0, 0), 10, 3, V(3, 1, 0), V(-1, 0, 0)},
        {"nearest of two", V(0, 1, 0), V(3, -1, 0), 10, std::sqrt(10.0f), V(3, 0, 0), V(-1, 0, 0)},
        {"exactly at max", V(0.5f, 1, 0.5f), V(0, -1, 0), 1, 1, V(0.5f, 0, 0.5f), V(0, 1, 0)},
        {"origin on face", V(0.5f, 0, 0.5f), V(0, -1, 0), 1, 0, V(0.5f, 0, 0.5f), V(0, 1, 0)},
    };
    for (const Case& c : cases) {
        const auto hit = raycast(col, c.origin, c.dir, c.max);
        ASSERT_TRUE(hit) << c.name;
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.name;
        EXPECT_NEAR(glm::distance(hit->point, c.point), 0.0f, 1e-4f) << c.name;
        // "nearest of two" meets the wall's foot, where floor and wall share a point: either
        // normal faces the origin.
        if (std::string(c.name) != "nearest of two") {
            EXPECT_NEAR(glm::distance(hit->normal, c.normal), 0.0f, 1e-5f) << c.name;
        }
        // Holds for either normal at the wall's foot, so the case skipped above is still checked
        // here.
        EXPECT_LE(glm::dot(hit->normal, c.dir), 0.0f) << c.name;
    }
}

TEST(ColRaycast, MissesAndUnusableInput) {
    const MapCollision col = room();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        V origin, dir;
        float max;
    };
    // The floor is 2 m below most of these origins, so 1.999 just fails to reach it. The tiny
    // direction is finite, but its squared length, 1e-60, underflows to zero and leaves nothing to
    // normalise by.
    const Case cases[] = {
        {"too short", V(0.5f, 2, 0.5f), V(0, -1, 0), 1.999f},
        {"pointing away", V(0.5f, 2, 0.5f), V(0, 1, 0), 100},
        {"parallel above", V(0, 1, 0), V(0, 0, 1), 100},
        {"past the wall's end", V(0, 1, 6), V(1, 0, 0), 100},
        {"beyond the floor", V(11, 1, 0), V(0, -1, 0), 100},
        {"zero dir", V(0.5f, 2, 0.5f), V(0), 100},
        {"nan dir", V(0.5f, 2, 0.5f), V(0, nan, 0), 100},
        {"infinite dir", V(0.5f, 2, 0.5f), V(0, -inf, 0), 100},
        {"tiny dir underflows", V(0.5f, 2, 0.5f), V(0, -1e-30f, 0), 100},
        {"nan origin", V(nan, 2, 0.5f), V(0, -1, 0), 100},
        {"negative max", V(0.5f, 2, 0.5f), V(0, -1, 0), -1},
        {"nan max", V(0.5f, 2, 0.5f), V(0, -1, 0), nan},
    };
    for (const Case& c : cases) EXPECT_FALSE(raycast(col, c.origin, c.dir, c.max)) << c.name;
    // A default-constructed collision has no faces and must answer with a miss.
    EXPECT_FALSE(raycast(MapCollision{}, V(0, 2, 0), V(0, -1, 0), 100));
    // An infinite max is allowed, unlike an infinite direction. The hit also shows that the origin
    // and direction shared by several cases above are good in themselves.
    EXPECT_TRUE(raycast(col, V(0.5f, 2, 0.5f), V(0, -1, 0), inf));
}

TEST(ColRaycast, RaysThroughSharedEdgesAndCornersNeverSlipThrough) {
    const MapCollision col = room();
    // Misses are counted and reported once. The corners run from -9 to 9, so even with the 0.5
    // offset every ray starts above the floor, and (0.25, 0.25) lies on the diagonal that splits a
    // tile.
    int misses = 0;
    // Straight down on every tile corner, tile edge and tile diagonal.
    for (int i = -9; i <= 9; ++i)
        for (int j = -9; j <= 9; ++j)
            for (const V off : {V(0, 0, 0), V(0.5f, 0, 0), V(0, 0, 0.5f), V(0.25f, 0, 0.25f)})
                if (!raycast(col, V(i * 1.0f, 3.0f, j * 1.0f) + off, V(0, -1, 0), 5)) ++misses;
    // Slanted rays across many edges.
    for (int k = 0; k < 200; ++k) {
        // 200 steps of 0.0314 make about one full turn. Falling 0.15 per unit travelled, a ray
        // from 1 m up lands about 6.7 m away, inside the floor, unless it meets the wall first;
        // either counts as a hit.
        const float a = k * 0.0314f;
        if (!raycast(col, V(0.0f, 1.0f, 0.0f), V(std::cos(a), -0.15f, std::sin(a)), 50)) ++misses;
    }
    EXPECT_EQ(misses, 0);
}

TEST(ColRaycast, ManyThreadsShareOneTree) {
    const MapCollision col = room();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes t while the threads run;
        // the tree and the counter are shared by reference.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5000; ++i) {
                // Runs from -2 to about 1.8, so the origin stays left of the wall at x = 3 and
                // above the floor: both rays must hit.
                const float x = -2.0f + 0.0007f * float(i) + 0.1f * float(t);
                const auto down = raycast(col, V(x, 2, 0.3f), V(0, -1, 0), 5);
                const auto side = raycast(col, V(x, 1, 0.3f), V(1, 0, 0), 20);
                if (!down || std::fabs(down->distance - 2.0f) > 1e-4f) ++wrong;
                if (!side || std::fabs(side->point.x - 3.0f) > 1e-4f) ++wrong;
            }
        });
    }
    // Joining first makes the count final and keeps the tree alive until no thread uses it.
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace vorl::col
