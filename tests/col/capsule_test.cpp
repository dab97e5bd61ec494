#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "col/col.hpp"
#include "shapes.hpp"

namespace vorl::col {
namespace {

using test::V;

constexpr float r = 0.35f;
constexpr float h = 1.75f;
constexpr float any = std::numeric_limits<float>::quiet_NaN();

using Map = std::function<void(std::vector<Face>&)>;

const Map flat = [](std::vector<Face>& f) { test::floor_at(f, 0, -20, -20, 20, 20); };
const Map walled = [](std::vector<Face>& f) {
    flat(f);
    test::wall_x(f, 1.0f, -20, 20, 0, 4);
};
const Map corner = [](std::vector<Face>& f) {
    walled(f);
    test::quad(f, V(-20, 0, 1), V(20, 0, 1), V(20, 4, 1), V(-20, 4, 1));
};
Map step(float height) {
    return [height](std::vector<Face>& f) {
        flat(f);
        test::box(f, V(1, 0, -5), V(3, height, 5));
    };
}
// A slope rising along +x from x = 0 at the given angle (degrees), then a plateau.
Map slope(float degrees) {
    return [degrees](std::vector<Face>& f) {
        const float top = 3.0f * std::tan(degrees * 3.14159265f / 180.0f);
        test::floor_at(f, 0, -20, -20, 0, 20);
        test::quad(f, V(0, 0, -20), V(3, top, -20), V(3, top, 20), V(0, 0, 20));
        test::floor_at(f, top, 3, -20, 20, 20);
    };
}
// Feet height of a capsule resting on the 30 degree slope at x: the bottom sphere touches the
// slope off-centre, r / cos(30) - r above the slope under the feet.
float on_ramp(float x) {
    return x * std::tan(0.5236f) + r / std::cos(0.5236f) - r;
}

const Map low_ceiling = [](std::vector<Face>& f) {
    flat(f);
    test::floor_at(f, 2.5f, -20, -20, 20, 20);
};

struct Case {
    const char* name;
    Map map;
    V start;
    V step;  // displacement per frame
    int frames;
    V feet;  // expected, any component may be `any`
    bool grounded, wall, ceiling;
};

TEST(ColCapsule, Moves) {
    const Case cases[] = {
        {"settles onto the floor", flat, V(0, 0.03f, 0), V(0, -0.1f, 0), 1, V(0, 0, 0), true, false,
         false},
        {"walks on the floor", flat, V(0, 0, 0), V(0.2f, -0.05f, 0.1f), 5, V(1, 0, 0.5f), true,
         false, false},
        {"slides along a wall", walled, V(0, 0, 0), V(0.2f, -0.05f, 0.2f), 5, V(1 - r, 0, 1), true,
         true, false},
        {"stops in a corner", corner, V(0, 0, 0), V(0.2f, -0.05f, 0.2f), 5, V(1 - r, 0, 1 - r),
         true, true, false},
        // Placed overlapping a wall, as floor sampling may: it still settles and stands.
        {"settles beside an overlapped wall", walled, V(0.8f, 0.03f, 0), V(0, -0.1f, 0), 1,
         V(0.8f, 0, 0), true, false, false},
        {"climbs a 0.3 m step", step(0.3f), V(0, 0, 0), V(0.1f, -0.05f, 0), 20, V(2, 0.3f, 0), true,
         false, false},
        {"climbs a 0.3 m step slowly", step(0.3f), V(0.6f, 0, 0), V(0.01f, -0.05f, 0), 60,
         V(any, 0.3f, 0), true, false, false},
        {"stopped by a 1 m ledge", step(1.0f), V(0, 0, 0), V(0.1f, -0.05f, 0), 20, V(1 - r, 0, 0),
         true, true, false},
        {"walks up a 30 degree ramp", slope(30), V(-1, 0, 0), V(0.1f, -0.05f, 0), 20,
         V(1, on_ramp(1), 0), true, false, false},
        {"walks down a 30 degree ramp", slope(30), V(2.5f, on_ramp(2.5f), 0), V(-0.1f, -0.1f, 0),
         10, V(1.5f, on_ramp(1.5f), 0), true, false, false},
        {"held off a 60 degree slope", slope(60), V(-1, 0, 0), V(0.1f, -0.05f, 0), 20,
         V(any, any, 0), true, true, false},
        {"head hits the ceiling", low_ceiling, V(0, 0, 0), V(0, 1, 0), 1, V(0, 0.75f, 0), false,
         false, true},
        {"rises in the open", flat, V(0, 0, 0), V(0.1f, 0.5f, 0), 1, V(0.1f, 0.5f, 0), false, false,
         false},
        {"falls fast onto the floor", flat, V(0, 5, 0), V(0, -30, 0), 1, V(0, 0, 0), true, false,
         false},
        {"in the air", flat, V(0, 3, 0), V(0, -0.01f, 0), 1, V(0, 2.99f, 0), false, false, false},
        {"no tunnelling through a thin wall", walled, V(0, 0, 0), V(40, -0.05f, 0), 1,
         V(1 - r, 0, 0), true, true, false},
    };
    for (const Case& c : cases) {
        std::vector<Face> faces;
        c.map(faces);
        const MapCollision col = build(faces);
        V feet = c.start;
        CapsuleMove m;
        bool wall = false, ceiling = false;
        for (int i = 0; i < c.frames; ++i) {
            m = move_capsule(col, feet, c.step, r, h);
            feet = m.feet;
            wall |= m.hit_wall;
            ceiling |= m.hit_ceiling;
        }
        for (int k = 0; k < 3; ++k)
            if (!std::isnan(c.feet[k])) {
                EXPECT_NEAR(feet[k], c.feet[k], 0.01f) << c.name << " " << k;
            }
        EXPECT_EQ(m.grounded, c.grounded) << c.name;
        EXPECT_EQ(wall, c.wall) << c.name;
        EXPECT_EQ(ceiling, c.ceiling) << c.name;
    }
}

TEST(ColCapsule, SteepSlopeIsNotClimbedAndReportsItsNormal) {
    std::vector<Face> faces;
    slope(60)(faces);
    const MapCollision col = build(faces);
    V feet(-1, 0, 0);
    CapsuleMove m;
    for (int i = 0; i < 30; ++i) {
        m = move_capsule(col, feet, V(0.1f, -0.05f, 0), r, h);
        feet = m.feet;
    }
    EXPECT_LT(feet.y, 0.3f);
    ASSERT_TRUE(m.hit_wall);
    EXPECT_NEAR(m.wall_normal.y, 0.5f, 0.02f);
    EXPECT_LT(m.wall_normal.x, 0.0f);
}

// A capsule walking into a lone face's edge, or past its end onto a corner, with the face's
// corners in every order (each edge in each place and both ways along it). Its side meets the
// edge at its own radius and stops there, and the first contact's normal points from the touched
// point to the axis. The edge slopes, so its two ends lie at different heights.
TEST(ColCapsule, ItsSideMeetsAFacesEdgesAndCorners) {
    const V a(1, 0.8f, -1), b(1, 1.2f, 1), c(3, 1, 0);
    const V orders[6][3] = {{a, b, c}, {b, c, a}, {c, a, b}, {c, b, a}, {b, a, c}, {a, c, b}};
    struct Case {
        const char* name;
        float z;          // the walk's line
        V touched;        // the point met, at the axis' height there
        bool along_edge;  // met inside the edge: the stop is known too
    };
    const Case cases[] = {
        {"inside the edge", 0.0f, V(1, 1.0f, 0), true},
        {"past the edge's high end", 1.2f, b, false},
        {"past the edge's low end", -1.2f, a, false},
    };
    for (const auto& order : orders) {
        std::vector<Face> faces{{order[0], order[1], order[2]}};
        const MapCollision col = build(faces);
        for (const Case& k : cases) {
            const CapsuleMove m = move_capsule(col, V(0, 0, k.z), V(1.5f, 0, 0), r, h);
            const float side = k.z - k.touched.z;
            const V axis(k.touched.x - std::sqrt(r * r - side * side), k.touched.y, k.z);
            const V normal = (axis - k.touched) / r;
            ASSERT_TRUE(m.hit_wall) << k.name;
            EXPECT_NEAR(glm::distance(m.wall_normal, normal), 0.0f, 2e-3f) << k.name;
            if (k.along_edge) {
                EXPECT_NEAR(m.feet.x, 1 - r, 3e-3f) << k.name;
            }
        }
    }
}

TEST(ColCapsule, BadInputLeavesTheFeet) {
    std::vector<Face> faces;
    flat(faces);
    const MapCollision col = build(faces);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const V disp : {V(nan, 0, 0), V(0, std::numeric_limits<float>::infinity(), 0)}) {
        const CapsuleMove m = move_capsule(col, V(1, 0, 1), disp, r, h);
        EXPECT_EQ(m.feet, V(1, 0, 1));
        EXPECT_FALSE(m.grounded);
    }
    // A sphere-like capsule (height below 2 r) still stands on the floor.
    EXPECT_TRUE(move_capsule(col, V(0, 0.03f, 0), V(0, -0.1f, 0), 0.6f, 0.5f).grounded);
}

}  // namespace
}  // namespace vorl::col
