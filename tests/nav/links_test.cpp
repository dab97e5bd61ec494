// Walk, drop and jump links, made by running a simplified character over small fixtures.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "fixtures.hpp"
#include "nav/detail/build.hpp"

namespace vorl::nav {
namespace {

using test::V;

// Nodes and buckets of the fixture, as the build samples them, without links yet.
struct Linked {
    col::MapCollision collision;
    Nav nav;
    explicit Linked(const test::Faces& faces, float half = 6.0f)
        : collision(test::collision_of(faces)) {
        nav = build_graph(collision, V(-half, -1, -half), V(half, 8, half), 2);
    }
    std::uint32_t node(V at) const {
        const auto n = node_at(nav, at);
        EXPECT_TRUE(n) << at.x << " " << at.y << " " << at.z;
        return n.value_or(0);
    }
    std::vector<Link> links(V at) const { return detail::link_node(nav, collision, node(at)); }
    // The links of the node at `at` whose take-off direction is +x (the first direction).
    std::vector<Link> ahead(V at) const {
        std::vector<Link> out;
        const V p = nav.nodes[node(at)];
        for (const Link& l : links(at)) {
            const V to = nav.nodes[l.target] - p;
            if (to.x > 0.3f && std::abs(to.z) < 0.3f) out.push_back(l);
        }
        return out;
    }
};

std::vector<LinkKind> kinds(const std::vector<Link>& links) {
    std::vector<LinkKind> out;
    for (const Link& l : links) out.push_back(l.kind);
    return out;
}

TEST(LinkNode, OpenFloorWalksToTheEightNeighbours) {
    const Linked g(test::open_floor(6));
    const std::uint32_t n = g.node(V(0.25f, 0, 0.25f));
    const std::vector<Link> links = g.links(V(0.25f, 0, 0.25f));
    ASSERT_EQ(links.size(), 8u);
    const V offsets[8] = {V(0.5f, 0, 0),  V(0.5f, 0, 0.5f),   V(0, 0, 0.5f),  V(-0.5f, 0, 0.5f),
                          V(-0.5f, 0, 0), V(-0.5f, 0, -0.5f), V(0, 0, -0.5f), V(0.5f, 0, -0.5f)};
    for (int a = 0; a < 8; ++a) {
        const Link& l = links[a];
        EXPECT_EQ(l.kind, LinkKind::Walk) << a;
        EXPECT_EQ(l.target, g.node(g.nav.nodes[n] + offsets[a])) << a;
        EXPECT_FLOAT_EQ(l.cost, glm::length(offsets[a])) << a;
        EXPECT_EQ(l.point, g.nav.nodes[n]) << a;
        EXPECT_EQ(l.aim, Aim{}) << a;
        EXPECT_FALSE(l.plan) << a;
    }
}

TEST(LinkNode, StepsAreWalkedUpToHalfAMetreJumpedAboveAndDroppedFrom) {
    struct Case {
        float height;
        LinkKind up;
    };
    for (const Case c : {Case{0.3f, LinkKind::Walk}, Case{0.5f, LinkKind::Walk},
                         Case{0.6f, LinkKind::Jump}, Case{0.8f, LinkKind::Jump}}) {
        test::Faces faces = test::open_floor(6);
        col::test::box(faces, V(1, 0, -6), V(3, c.height, 6));
        const Linked g(faces);
        const std::vector<Link> up = g.ahead(V(0.25f, 0, 0.25f));
        ASSERT_EQ(up.size(), 1u) << c.height;
        EXPECT_EQ(up[0].kind, c.up) << c.height;
        EXPECT_NEAR(g.nav.nodes[up[0].target].y, c.height, 0.01f) << c.height;
        // A walk costs its distance, a jump 1.5 and 1.3 times it.
        const float d =
            glm::distance(g.nav.nodes[g.node(V(0.25f, 0, 0.25f))], g.nav.nodes[up[0].target]);
        EXPECT_FLOAT_EQ(up[0].cost, c.up == LinkKind::Jump ? 1.5f + 1.3f * d : d) << c.height;

        // Back down: a drop costing 1.1 times the distance, plus 1, plus half the height lost.
        const V top = g.nav.nodes[g.node(V(1.25f, c.height, 0.25f))];
        bool dropped = false;
        for (const Link& l : g.links(top)) {
            if (l.kind != LinkKind::Drop) continue;
            const V to = g.nav.nodes[l.target];
            EXPECT_LT(to.y, 0.01f) << c.height;
            EXPECT_FLOAT_EQ(l.cost, glm::distance(top, to) * 1.1f + 1.0f + 0.5f * (top.y - to.y))
                << c.height;
            EXPECT_EQ(l.point, top) << c.height;
            dropped = true;
        }
        EXPECT_TRUE(dropped) << c.height;
    }
}

TEST(LinkNode, AWallAtHeadHeightStopsThePlainJump) {
    // A 0.8 m step is jumped onto, unless a wall hangs 0.9 m ahead at head height.
    auto step = [](bool lintel) {
        test::Faces f = test::open_floor(6);
        col::test::box(f, V(1, 0, -6), V(3, 0.8f, 6));
        if (lintel) col::test::box(f, V(1.15f, 1.2f, -6), V(1.35f, 5, 6));
        return f;
    };
    const V at(0.25f, 0, 0.25f);
    EXPECT_EQ(kinds(Linked(step(false)).ahead(at)), std::vector<LinkKind>{LinkKind::Jump});
    EXPECT_TRUE(Linked(step(true)).ahead(at).empty());
}

TEST(LinkNode, AHighWallTooNearForAPlainJumpIsJumpedOverAtFourPlusOneAndAHalfTheDistance) {
    // A 2.5 m block 0.75 m ahead: the head-height ray stops the plain jump, the ray at 1 m finds
    // the wall, and the jump run up to it goes up the wall and over the block.
    test::Faces f = test::open_floor(6);
    col::test::box(f, V(1, 0, -6), V(3, 2.5f, 6));
    const Linked g(f);
    const V at(0.25f, 0, 0.25f);
    const std::vector<Link> up = g.ahead(at);
    ASSERT_EQ(up.size(), 1u);
    const Link& over = up[0];
    EXPECT_EQ(over.kind, LinkKind::Jump);
    const V p = g.nav.nodes[g.node(at)];
    const V beyond = g.nav.nodes[over.target];
    EXPECT_GT(beyond.x, 3.0f);
    EXPECT_FLOAT_EQ(over.cost, 4.0f + 1.5f * glm::distance(p, beyond));
    const detail::Probe probe =
        detail::probe_move(g.collision, {p, V(1, 0, 0), true, 2.0f, 0.45f, 6.5f, V(0.0f)});
    EXPECT_EQ(probe.takeoff, over.point);
    EXPECT_EQ(over.aim, Aim{});
}

TEST(LinkNode, AShaftGivesNoLinkSinceEveryProbeLandsWhereItStarted) {
    test::Faces f = test::open_floor(6);
    col::test::box(f, V(-1, 0, -1), V(0, 8, 1.5f));
    col::test::box(f, V(1, 0, -1), V(2, 8, 1.5f));
    col::test::box(f, V(0, 0, -1), V(1, 8, 0));
    col::test::box(f, V(0, 0, 1), V(1, 8, 1.5f));
    const Linked g(f);
    EXPECT_TRUE(g.links(V(0.5f, 0, 0.5f)).empty());
}

TEST(LinkNode, AGapBesideAWallIsCrossedByRunningAlongIt) {
    // Floor to x = 1, a 7 m chasm too wide to jump, floor again from x = 8; a wall along
    // z = 1.5 to x = 9.
    test::Faces f;
    col::test::floor_at(f, 0, -3, -3, 1, 3);
    col::test::floor_at(f, 0, 8, -3, 20, 3);
    col::test::box(f, V(-3, 0, 1.5f), V(9, 6, 2));
    const Linked g(f, 20);
    const std::uint32_t n = g.node(V(0.75f, 0, 0.75f));
    const std::vector<Link> links = g.links(V(0.75f, 0, 0.75f));
    ASSERT_FALSE(links.empty());
    const Link& run = links[0];
    EXPECT_EQ(run.kind, LinkKind::Jump);
    EXPECT_GT(g.nav.nodes[run.target].x, 8.0f);
    // Steered 0.35 rad toward the wall, held 0.3 s past the landing.
    EXPECT_NEAR(run.aim.dir.x, std::cos(0.35f), 1e-5f);
    EXPECT_NEAR(run.aim.dir.z, std::sin(0.35f), 1e-5f);
    const detail::Probe probe = detail::probe_move(
        g.collision, {g.nav.nodes[n], V(1, 0, 0), true, 0.0f, 0.45f, 14.0f, run.aim.dir});
    EXPECT_EQ(probe.outcome, detail::Outcome::WallRan);
    EXPECT_EQ(probe.takeoff, run.point);
    EXPECT_FLOAT_EQ(run.aim.hold, probe.time + 0.3f);
    EXPECT_FLOAT_EQ(run.cost, 1.5f * glm::distance(g.nav.nodes[n], g.nav.nodes[run.target]) + 6);

    // The same toward -x, beside a wall that ends just behind the node: the side is looked for
    // from the node itself.
    test::Faces m;
    col::test::floor_at(m, 0, -1, -3, 3, 3);
    col::test::floor_at(m, 0, -20, -3, -8, 3);
    col::test::box(m, V(-9, 0, 1.5f), V(-0.5f, 6, 2));
    const Linked h(m, 20);
    bool crossed = false;
    for (const Link& l : h.links(V(-0.75f, 0, 0.75f)))
        crossed = crossed || (l.kind == LinkKind::Jump && h.nav.nodes[l.target].x < -8.0f);
    EXPECT_TRUE(crossed);
}

}  // namespace
}  // namespace vorl::nav
