// Route search: snapping points to nodes, and the incremental A* with its budget.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "fixtures.hpp"
#include "nav/detail/geometry.hpp"

namespace vorl::nav {
namespace {

using test::link;
using test::V;

std::vector<std::uint32_t> nodes_of(const std::vector<Step>& path) {
    std::vector<std::uint32_t> out;
    for (const Step& s : path) out.push_back(s.node);
    return out;
}

std::vector<Step> search_one(const Nav& nav, V from, V to, bool allow_kick) {
    auto s = find_path(nav, from, to, allow_kick);
    EXPECT_TRUE(s);
    if (!s) return {};
    std::uint64_t budget = unlimited_budget;
    auto path = astar(nav, *s, budget);
    EXPECT_TRUE(path);
    return path ? *path : std::vector<Step>{};
}

// The route over the graph's lists, which must be the route over its link index too.
std::vector<Step> search_all(const Nav& nav, V from, V to, bool allow_kick = true) {
    Nav lists = nav;
    lists.index = {};
    Nav indexed = nav;
    index_links(indexed);
    const std::vector<Step> path = search_one(lists, from, to, allow_kick);
    EXPECT_EQ(search_one(indexed, from, to, allow_kick), path);
    return path;
}

TEST(NearestNode, SnapsWithinTheHeightAllowanceAndCountsHeightTwice) {
    const Nav one = test::graph_of({V(0.25f, 0, 0.25f)});
    EXPECT_EQ(nearest_node(one, V(0.25f, -0.3f, 0.25f), 0.35f), 0u);
    EXPECT_EQ(nearest_node(one, V(0.25f, -1.0f, 0.25f), 0.35f), std::nullopt);
    EXPECT_EQ(nearest_node(one, V(0.25f, -1.0f, 0.25f), 1.5f), 0u);
    EXPECT_EQ(nearest_node(one, V(0.25f, 2.01f, 0.25f), 1.5f), std::nullopt);  // over 2 m below
    EXPECT_EQ(nearest_node(one, V(0.25f, 2.0f, 0.25f), 1.5f), 0u);

    // Key 2 * 0.1 + 0.3 = 0.5 against 0.45: the level node wins.
    const Nav two = test::graph_of({V(0.3f, 0.1f, 0), V(-0.45f, 0, 0)});
    EXPECT_EQ(nearest_node(two, V(0, 0, 0), 1.5f), 1u);

    // Two cells away is looked at only when the nine cells around hold no candidate.
    const Nav far = test::graph_of({V(1.25f, 0, 0.25f), V(0.75f, 1.0f, 0.25f)});
    EXPECT_EQ(nearest_node(far, V(0.25f, 0, 0.25f), 0.35f), 0u);
    EXPECT_EQ(nearest_node(far, V(0.25f, 0, 0.25f), 1.5f), 1u);
    EXPECT_EQ(nearest_node(far, V(-0.75f, 0, 0.25f), 0.35f), std::nullopt);

    // The start tries 0.35 m, then 1.5 m; the goal only 1.5 m.
    EXPECT_TRUE(find_path(one, V(0.25f, -1.0f, 0.25f), V(0.25f, 0, 0.25f), false));
    EXPECT_FALSE(find_path(one, V(0.25f, -1.6f, 0.25f), V(0.25f, 0, 0.25f), false));
    EXPECT_FALSE(find_path(one, V(0.25f, 0, 0.25f), V(0.25f, -1.6f, 0.25f), false));

    // At the foot of a ledge 0.4 m high the route starts on the floor 1.2 m away, though the
    // ledge's node right above counts as nearer (key 0.8 against 1.2) once 1.5 m up are allowed.
    const Nav ledge = test::graph_of({V(0.25f, 0.4f, 0.25f), V(1.45f, 0, 0.25f)});
    EXPECT_EQ(nearest_node(ledge, V(0.25f, 0, 0.25f), 1.5f), 0u);
    const auto route = find_path(ledge, V(0.25f, 0, 0.25f), V(1.45f, 0, 0.25f), false);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->start, 1u);
}

// A at the origin; the cheap-looking way over B holds an expensive jump, the way over C is
// cheaper in all, and the direct link to G is the dearest.
struct Diamond {
    Nav nav = test::graph_of({V(0, 0, 0), V(1, 0, 0), V(1, 0, 1), V(2, 0, 0)});
    static constexpr std::uint32_t a = 0, b = 1, c = 2, g = 3;
    Diamond() {
        link(nav, a, b, 1.0f);
        link(nav, b, g, 5.0f, LinkKind::Jump);
        link(nav, a, c, 1.5f);
        link(nav, c, g, 1.5f, LinkKind::Drop);
        link(nav, a, g, 10.0f);
        nav.links[c][0].point = V(1.5f, 0, 0.5f);
        nav.links[c][0].aim = Aim{V(1, 0, 0), 0.4f};
    }
};

TEST(Astar, FindsTheCheapestRouteAndCopiesItsLinks) {
    Diamond d;
    const std::vector<Step> path = search_all(d.nav, V(0, 0, 0), V(2, 0, 0));
    ASSERT_EQ(nodes_of(path), (std::vector<std::uint32_t>{d.a, d.c, d.g}));
    EXPECT_EQ(path[0], (Step{std::nullopt, d.a, V(0), Aim{}, LinkKind::Walk}));
    EXPECT_EQ(path[1], (Step{std::nullopt, d.c, V(0, 0, 0), Aim{}, LinkKind::Walk}));
    EXPECT_EQ(path[2],
              (Step{std::nullopt, d.g, V(1.5f, 0, 0.5f), Aim{V(1, 0, 0), 0.4f}, LinkKind::Drop}));
}

TEST(Astar, SpendsItsBudgetAcrossFramesAndOnlyOnExpansions) {
    Diamond d;
    auto s = find_path(d.nav, V(0, 0, 0), V(2, 0, 0), false);
    ASSERT_TRUE(s);

    // No budget: nothing changes.
    std::uint64_t zero = 0;
    const Search before = *s;
    EXPECT_FALSE(astar(d.nav, *s, zero));
    EXPECT_EQ(s->g, before.g);
    EXPECT_EQ(s->closed, before.closed);
    EXPECT_EQ(s->open.size(), before.open.size());

    // One expansion a frame: a, then b (its straight line looks best), then c, after which the
    // goal is on top of the heap and the route is done without spending more.
    std::vector<std::uint32_t> closed_per_frame;
    std::optional<std::vector<Step>> path;
    int frames = 0;
    while (!path && frames < 10) {
        std::uint64_t budget = 1;
        path = astar(d.nav, *s, budget);
        ++frames;
        if (!path) {
            EXPECT_EQ(budget, 0u);
        }
    }
    ASSERT_TRUE(path);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(nodes_of(*path), (std::vector<std::uint32_t>{d.a, d.c, d.g}));

    // Same node at both ends: done at once, even without budget.
    auto same = find_path(d.nav, V(0, 0, 0), V(0.1f, 0, 0), false);
    ASSERT_TRUE(same);
    zero = 0;
    const auto at_once = astar(d.nav, *same, zero);
    ASSERT_TRUE(at_once);
    EXPECT_EQ(nodes_of(*at_once), std::vector<std::uint32_t>{d.a});
}

TEST(Astar, StaleHeapEntriesCostNoBudget) {
    // b is first reached at a high cost from a, then cheaper over c: its first entry goes stale,
    // and comes off the heap before the goal does.
    Nav nav = test::graph_of({V(0, 0, 0), V(1, 0, 0), V(0.5f, 0, 0.5f), V(3, 0, 0)});
    link(nav, 0, 1, 4.0f);
    link(nav, 0, 2, 0.8f);
    link(nav, 2, 1, 0.8f);
    link(nav, 1, 3, 10.0f);
    auto s = find_path(nav, V(0, 0, 0), V(3, 0, 0), false);
    ASSERT_TRUE(s);
    std::uint64_t budget = 100;
    const auto path = astar(nav, *s, budget);
    ASSERT_TRUE(path);
    EXPECT_EQ(nodes_of(*path), (std::vector<std::uint32_t>{0, 2, 1, 3}));
    std::uint64_t expanded = 0;
    for (const std::uint8_t c : s->closed) expanded += c;
    EXPECT_EQ(100 - budget, expanded);
    EXPECT_EQ(expanded, 3u);
}

TEST(Astar, SkipsBlockedAndDisallowedLinksOnly) {
    // a -> g directly, a -> b -> g around; g -> a back.
    Nav nav = test::graph_of({V(0, 0, 0), V(1, 0, 1), V(2, 0, 0)});
    link(nav, 0, 2);
    link(nav, 0, 1);
    link(nav, 1, 2);
    link(nav, 2, 0);
    EXPECT_EQ(nodes_of(search_all(nav, V(0, 0, 0), V(2, 0, 0))),
              (std::vector<std::uint32_t>{0, 2}));
    nav.block(0, 2);
    EXPECT_EQ(nodes_of(search_all(nav, V(0, 0, 0), V(2, 0, 0))),
              (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(nodes_of(search_all(nav, V(2, 0, 0), V(0, 0, 0))),
              (std::vector<std::uint32_t>{2, 0}));

    // The goal only over a kick: without kicks the route ends at the nearest expanded node.
    Nav kick = test::graph_of({V(0, 0, 0), V(1, 0, 0), V(1.5f, 4, 0)});
    link(kick, 0, 1);
    link(kick, 1, 2, 14.0f, LinkKind::Kick);
    EXPECT_EQ(nodes_of(search_all(kick, V(0, 0, 0), V(1.5f, 4, 0), true)),
              (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(nodes_of(search_all(kick, V(0, 0, 0), V(1.5f, 4, 0), false)),
              (std::vector<std::uint32_t>{0, 1}));

    // Nothing leads anywhere: the route is the start alone.
    Nav lonely = test::graph_of({V(0, 0, 0), V(3, 0, 0)});
    EXPECT_EQ(nodes_of(search_all(lonely, V(0, 0, 0), V(3, 0, 0))), std::vector<std::uint32_t>{0});
}

TEST(Astar, TakesTheLeastFFirstBelowZeroToo) {
    // Costs below zero make f negative: 1 (f -99) is expanded before 2 (f -49), and the goal then
    // comes out on top before 2, after two expansions.
    Nav nav = test::graph_of({V(0, 0, 0), V(1, 0, 0), V(0, 0, 1), V(1, 0, 1)});
    link(nav, 0, 1, 0.0f);
    nav.links[0].back().cost = -100.0f;
    link(nav, 0, 2, 0.0f);
    nav.links[0].back().cost = -50.0f;
    link(nav, 1, 3, 1.0f);
    link(nav, 2, 3, 1.0f);
    EXPECT_EQ(nodes_of(search_all(nav, V(0, 0, 0), V(1, 0, 1))),
              (std::vector<std::uint32_t>{0, 1, 3}));
    auto s = find_path(nav, V(0, 0, 0), V(1, 0, 1), false);
    ASSERT_TRUE(s);
    std::uint64_t budget = 10;
    ASSERT_TRUE(astar(nav, *s, budget));
    EXPECT_EQ(budget, 8u);
}

TEST(Astar, EndsWhateverTheGraphHolds) {
    // A negative cycle between b and c, a link off the graph, and a search made for a smaller
    // graph: the search ends every time with a route that starts at its start.
    Nav nav = test::graph_of({V(0, 0, 0), V(1, 0, 0), V(1, 0, 1), V(5, 0, 5)});
    link(nav, 0, 1);
    link(nav, 1, 2, 1.0f);
    link(nav, 2, 1, -5.0f);
    nav.links[2].push_back(Link{std::nullopt, 99, 1.0f, V(0), Aim{}, LinkKind::Walk});
    const std::vector<Step> path = search_all(nav, V(0, 0, 0), V(5, 0, 5));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front().node, 0u);
    for (std::size_t i = 1; i < path.size(); ++i) {
        const auto& from = nav.links[path[i - 1].node];
        EXPECT_TRUE(std::any_of(from.begin(), from.end(),
                                [&](const Link& l) { return l.target == path[i].node; }));
    }

    // An index made before a link was taken away names a link the list no longer holds.
    Nav stale = test::graph_of({V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)});
    link(stale, 0, 1);
    link(stale, 1, 2);
    index_links(stale);
    std::vector<Link>().swap(stale.links[1]);
    EXPECT_EQ(nodes_of(search_one(stale, V(0, 0, 0), V(2, 0, 0), false)),
              std::vector<std::uint32_t>{0});

    auto s = find_path(test::graph_of({V(0, 0, 0)}), V(0, 0, 0), V(0, 0, 0), false);
    ASSERT_TRUE(s);
    s->goal = 0;
    std::uint64_t budget = unlimited_budget;
    const auto other = astar(nav, *s, budget);
    ASSERT_TRUE(other);
    EXPECT_EQ(nodes_of(*other), std::vector<std::uint32_t>{0});
}

// The heap's keys: ascending in the IEEE total order, and each key gives its float back, bit for
// bit, on both sides of zero.
TEST(TotalKey, OrdersFloatsAndGivesThemBack) {
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float ascending[] = {std::bit_cast<float>(0xFFC00000u),
                               -inf,
                               -3.5e30f,
                               -1.0f,
                               -tiny,
                               -0.0f,
                               0.0f,
                               tiny,
                               1.0f,
                               3.5e30f,
                               inf,
                               std::bit_cast<float>(0x7FC00000u)};
    for (std::size_t i = 0; i < std::size(ascending); ++i) {
        const float f = ascending[i];
        EXPECT_EQ(std::bit_cast<std::uint32_t>(detail::from_total_key(detail::total_key(f))),
                  std::bit_cast<std::uint32_t>(f))
            << "case " << i;
        if (i > 0) {
            EXPECT_LT(detail::total_key(ascending[i - 1]), detail::total_key(f)) << i;
        }
    }
}

}  // namespace
}  // namespace vorl::nav
