#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "col/col.hpp"
#include "col/tree.hpp"
#include "shapes.hpp"

namespace vorl::col {
namespace {

using test::V;

// A floor at y = 0, a ceiling at y = 3 over x < 0 only, and a thin wall at x = 5.
MapCollision hall() {
    std::vector<Face> f;
    test::floor_at(f, 0.0f, -10, -10, 10, 10);
    test::floor_at(f, 3.0f, -10, -10, 0, 10);
    test::wall_x(f, 5.0f, -10, 10, 0, 3);
    return build(f);
}

constexpr float zero = 0.0f;
const std::span<const float> one(&zero, 1);

TEST(ColSweep, EarliestContactAlongTheDisplacement) {
    const MapCollision col = hall();
    const float two_offsets[] = {0.0f, 1.5f};
    struct Case {
        const char* name;
        V start, disp;
        float radius;
        std::span<const float> offsets;
        float distance;
        V normal;
    };
    const Case cases[] = {
        // Metres travelled, not a fraction of the 10 m displacement.
        {"falling onto the floor", V(2, 2, 0), V(0, -10, 0), 0.1f, one, 1.9f, V(0, 1, 0)},
        {"slanted onto the floor", V(2, 2, 0), V(3, -4, 0), 0.5f, one, 1.875f, V(0, 1, 0)},
        {"into the wall", V(2, 1, 0), V(10, 0, 0), 0.25f, one, 2.75f, V(-1, 0, 0)},
        {"wall from behind", V(8, 1, 0), V(-10, 0, 0), 0.25f, one, 2.75f, V(1, 0, 0)},
        // The upper sphere (offset 1.5) meets the ceiling first.
        {"offset sphere", V(-2, 0.5f, 0), V(0, 5, 0), 0.2f, two_offsets, 0.8f, V(0, -1, 0)},
        // The ceiling's edge at x = 0, y = 3, met by the sphere's rim.
        {"edge", V(0.3f, 2, 0), V(0, 2, 0), 0.5f, one, 0.6f, V(0.6f, -0.8f, 0)},
        {"zero radius", V(2, 2, 0), V(0, -10, 0), 0.0f, one, 2.0f, V(0, 1, 0)},
    };
    for (const Case& c : cases) {
        const auto hit = sweep_spheres(col, c.start, c.disp, c.radius, c.offsets);
        ASSERT_TRUE(hit) << c.name;
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.name;
        EXPECT_NEAR(glm::distance(hit->normal, c.normal), 0.0f, 1e-3f) << c.name;
    }
}

TEST(ColSweep, NoContact) {
    const MapCollision col = hall();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        V start, disp;
        float radius;
        std::span<const float> offsets;
    };
    const Case cases[] = {
        {"stops short", V(2, 2, 0), V(0, -1.89f, 0), 0.1f, one},
        {"along the floor", V(2, 0.5f, 0), V(2, 0, 1), 0.4f, one},
        // Overlapping the floor, moving out of or along it: free to go.
        {"overlap leaving", V(2, 0.05f, 0), V(0, 1, 0), 0.1f, one},
        {"overlap sliding", V(2, 0.05f, 0), V(1, 0, 0), 0.1f, one},
        {"zero displacement", V(2, 0.05f, 0), V(0), 0.1f, one},
        {"nan displacement", V(2, 1, 0), V(nan, 0, 0), 0.1f, one},
        {"negative radius", V(2, 1, 0), V(0, -5, 0), -0.1f, one},
        {"no offsets", V(2, 1, 0), V(0, -5, 0), 0.1f, {}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(sweep_spheres(col, c.start, c.disp, c.radius, c.offsets)) << c.name;
}

TEST(ColSweep, OverlapMovingInTouchesAtOnce) {
    const auto hit = sweep_spheres(hall(), V(2, 0.05f, 0), V(0.5f, -1, 0), 0.1f, one);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->distance, 0.0f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-5f);
}

TEST(ColSweep, FastSpheresDoNotPassThinWalls) {
    const MapCollision col = hall();
    for (const float speed : {1.0f, 50.0f, 1000.0f}) {
        const auto hit = sweep_sphere(col, V(4.8f, 1, 0), V(4.8f + speed, 1, 0.3f), 0.1f);
        ASSERT_TRUE(hit) << speed;
        EXPECT_NEAR(hit->distance, 0.1f * std::sqrt(1 + 0.09f / (speed * speed)), 1e-3f) << speed;
    }
    // The killcam's use: from a point to a wanted camera spot behind the wall.
    const auto cam = sweep_sphere(col, V(3, 1.5f, 0), V(7, 1.5f, 0), 0.25f);
    ASSERT_TRUE(cam);
    EXPECT_NEAR(cam->distance, 1.75f, 1e-3f);
    EXPECT_FALSE(sweep_sphere(col, V(1, 1.5f, 0), V(3, 1.5f, 0), 0.25f));
}

// The rejections ahead of a face's exact steps may only turn away faces the steps would miss,
// and the steps' shortcuts may only skip candidates that would not be the nearest: random faces
// (large, small, sliver-thin and level) and capsules and spheres all around them, moving from a
// centimetre to ten metres in every direction, give the same answer, to the bit, with and
// without them.
TEST(ColSweep, FaceRejectionsAndShortcutsKeepEveryAnswer) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), sym(-1.0f, 1.0f);
    const auto point = [&](float size) { return V(sym(rng), sym(rng), sym(rng)) * size; };
    int contacts = 0, misses = 0, turned_away = 0;
    for (int i = 0; i < 40000; ++i) {
        const V a = point(3.0f) + V(20, 5, -30);
        V b = a + point(4.0f * unit(rng));
        V c = a + point(4.0f * unit(rng));
        if (i % 5 == 0) c = glm::mix(a, b, unit(rng)) + point(0.01f);  // a sliver
        if (i % 7 == 0) b = V(b.x, a.y, b.z), c = V(c.x, a.y, c.z);    // a floor
        const V cross = glm::cross(b - a, c - a);
        if (!(glm::length(cross) > 1e-6f)) continue;
        const Tri tri = make_tri(a, b, c, glm::normalize(cross));

        // Around a point of the face's plane inside or outside it, out to a metre and a half.
        const float u = 2.0f * unit(rng) - 0.5f, v = 2.0f * unit(rng) - 0.5f;
        const float radius = 0.02f + 0.5f * unit(rng);
        const float half = i % 3 == 0 ? 0.0f : 0.9f * unit(rng);
        const V on_plane = a + (b - a) * u + (c - a) * v;
        const Shape shape{on_plane + point(1.5f), half, radius};
        // Up or down, level, towards that point give or take, or anywhere.
        V dir = i % 4 == 0 ? V(0, sym(rng) < 0.0f ? -1 : 1, 0) : point(1.0f);
        if (i % 4 == 1) dir.y = 0.0f;
        if (i % 4 == 2) dir = on_plane - shape.centre + point(0.3f);
        if (!(glm::length(dir) > 1e-3f)) continue;
        dir = glm::normalize(dir);
        const float limit = std::pow(10.0f, 3.0f * unit(rng) - 2.0f);

        Contact exact, culled;
        const bool touched = sweep_face(tri, shape, dir, limit, exact, /*cull=*/false);
        ASSERT_EQ(sweep_face(tri, shape, dir, limit, culled), touched) << "case " << i;
        if (touched) {
            ++contacts;
            EXPECT_EQ(culled.distance, exact.distance) << "case " << i;
            EXPECT_EQ(culled.point, exact.point) << "case " << i;
            EXPECT_EQ(culled.normal, exact.normal) << "case " << i;
        } else {
            ++misses;
            turned_away += outside_edge(tri, shape, dir, limit);
        }
        ASSERT_FALSE(touched && outside_edge(tri, shape, dir, limit)) << "case " << i;
    }
    // Both answers are common, and the edges turn away a good share of the misses.
    EXPECT_GT(contacts, 2000);
    EXPECT_GT(turned_away, misses / 4);
}

}  // namespace
}  // namespace vorl::col
