// The kick-link search's wall probe and its choice of where to run from.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.hpp"
#include "nav/detail/build.hpp"

namespace vorl::nav {
namespace {

using test::V;

// An 8 m wall in the plane z = 0, its face toward +z.
col::MapCollision wall(float lean = 0.0f) {
    test::Faces f;
    col::test::quad(f, V(-20, 0, 0), V(20, 0, 0), V(20, 8, lean * 8), V(-20, 8, lean * 8));
    return test::collision_of(f);
}

TEST(ProbeRing, WantsAWallTwoToThreeMetresOffThatAKickLandsFrom) {
    struct Case {
        const char* what;
        float distance;  // from the node to the wall's face
        float lean;      // of the wall, metres out per metre up
        bool found;
    };
    const Case cases[] = {
        {"2.0 m: too close", 2.0f, 0.0f, false},
        {"2.05 m", 2.05f, 0.0f, true},
        {"3.3 m", 3.3f, 0.0f, true},
        {"3.4 m: too far", 3.4f, 0.0f, false},
        {"a wall leaning 0.15", 3.0f, 0.15f, true},
        {"a wall leaning 0.25", 3.0f, 0.25f, false},
    };
    for (const Case& c : cases) {
        const V node(0, 5, c.distance + c.lean * 6);  // the wall's face at the ray's height
        const auto probe = detail::probe_ring(wall(c.lean), node, 0);
        EXPECT_EQ(probe.has_value(), c.found) << c.what;
        if (!probe || c.lean != 0.0f) continue;
        // 0.35 m in front of the wall, as low as a kick's rise over the flight to the node.
        const float w = c.distance - 0.35f;
        const float a = w / 3.0f;
        EXPECT_NEAR(probe->normal.z, 1.0f, 1e-6f) << c.what;
        EXPECT_NEAR(probe->kick_point.z, 0.35f, 1e-5f) << c.what;
        EXPECT_NEAR(probe->kick_point.y, 5.0f - (14.0f * a - 12.5f * a * a), 1e-4f) << c.what;
    }

    // Looking away from the wall, or through something in the flight: nothing.
    EXPECT_FALSE(detail::probe_ring(wall(), V(0, 5, 3), 8));
    test::Faces blocked;
    col::test::quad(blocked, V(-20, 0, 0), V(20, 0, 0), V(20, 8, 0), V(-20, 8, 0));
    col::test::floor_at(blocked, 6.5f, -1, 1, 1, 2);
    EXPECT_FALSE(detail::probe_ring(test::collision_of(blocked), V(0, 5, 3), 0));
}

TEST(KickAttempts, TriesTheBestFourCandidatesOfEachProbeInScoreOrder) {
    // The node stands 5 m up, 3.3 m from the wall: the kick point is 0.35 m from the wall, with
    // a flight of 2.95 / 3 s before it.
    const float a = 2.95f / 3.0f;
    const float kick_y = 5.0f - (14.0f * a - 12.5f * a * a);
    Nav nav = test::graph_of({
        V(0, 5, 3.3f),                // 0: the stranded node
        V(0, kick_y - 0.79f, 2.35f),  // 1: 0.79 m under the kick point
        V(0, kick_y - 4.81f, 2.35f),  // 2: 4.81 m under it
        V(0, 0, 1.34f),               // 3: 0.99 m out from it
        V(0.5f, 0, 2.85f),            // 4: 2.5 m out, score 0.5
        V(0.5f, 0, 3.35f),            // 5: 3 m out, score 0
        V(-0.5f, 0, 3.35f),           // 6: 3 m out, score 0, in a lower x cell than 5
        V(3, 0, 3.35f),               // 7: 3 m out but too far to the side
        V(0, 0, 2.35f),               // 8: 2 m out, score 1
        V(-0.5f, 0, 1.85f),           // 9: 1.5 m out, score 1.5: the fifth
    });
    std::vector<std::uint8_t> stranded(nav.nodes.size(), 0);
    stranded[0] = 1;
    const auto tries = detail::kick_attempts(nav, wall(), stranded, 0);
    // Headings 0 and 22.5 degrees either way meet the wall well enough; each gives the same
    // kick point and the same four.
    ASSERT_EQ(tries.size(), 12u);
    for (std::size_t p = 0; p < 3; ++p) {
        std::vector<std::uint32_t> from;
        for (std::size_t k = 0; k < 4; ++k) {
            from.push_back(tries[p * 4 + k].from);
            EXPECT_EQ(tries[p * 4 + k].node, 0u);
        }
        EXPECT_EQ(from, (std::vector<std::uint32_t>{6, 5, 4, 8})) << p;
        EXPECT_NEAR(tries[p * 4].probe.kick_point.y, kick_y, 1e-4f);
    }

    // A stranded candidate is none.
    stranded[6] = 1;
    EXPECT_EQ(detail::kick_attempts(nav, wall(), stranded, 0)[0].from, 5u);
}

}  // namespace
}  // namespace vorl::nav
