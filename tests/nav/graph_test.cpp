// The graph's look-ups: the node standing at a point, cells, blocked links.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixtures.hpp"

namespace vorl::nav {
namespace {

using test::V;

constexpr std::optional<std::uint32_t> none = std::nullopt;

TEST(NodeAt, TakesTheNearestStandingNodeAndBreaksTiesByCellThenIndex) {
    struct Case {
        const char* what;
        std::vector<V> nodes;
        std::optional<std::uint32_t> expected;
    };
    // The point is the origin; 0.6 and 0.8 are the float values themselves.
    const Case cases[] = {
        {"0.6 m above", {V(0, 0.6f, 0)}, none},
        {"0.6 m below", {V(0, -0.6f, 0)}, none},
        {"just under 0.6 m above", {V(0, 0.59f, 0)}, 0},
        {"0.8 m away", {V(0.8f, 0, 0)}, none},
        {"0.8 m away diagonally", {V(0.48f, 0, -0.64f)}, none},
        {"just under 0.8 m away", {V(0, 0, 0.79f)}, 0},
        {"the nearer one, whatever its order", {V(-0.25f, 0, 0), V(0.1f, 0, 0)}, 1},
        {"a tie: the lower x cell", {V(0.25f, 0, 0), V(-0.25f, 0, 0)}, 1},
        {"a tie: the lower z cell", {V(0, 0, 0.25f), V(0, 0, -0.25f)}, 1},
        {"a tie in one cell: the lower index", {V(0.25f, 0, 0.125f), V(0.125f, 0, 0.25f)}, 0},
        {"height counts in the distance", {V(0, 0.5f, 0), V(0.4f, 0, 0)}, 1},
    };
    for (const Case& c : cases) {
        Nav nav;
        for (const V p : c.nodes) {
            nav.buckets[cell_of(nav, p)].push_back(std::uint32_t(nav.nodes.size()));
            nav.nodes.push_back(p);
        }
        EXPECT_EQ(node_at(nav, V(0, 0, 0)), c.expected) << c.what;
    }
}

TEST(NodeAt, CellsSaturateSoFarPointsFindNothingAndNeverWrap) {
    EXPECT_EQ(cell_of(0, 0, V(std::nanf(""), 0, 0.75f)), (Cell{0, 1}));
    EXPECT_EQ(cell_of(0, 0, V(1e30f, 0, -1e30f)), (Cell{INT32_MAX, INT32_MIN}));
    EXPECT_EQ(cell_of(10, -10, V(9.9f, 0, -9.5f)), (Cell{-1, 1}));

    // A node in the saturated corner cell: a point there finds it, the opposite corner does not.
    Nav nav = test::graph_of({V(1e30f, 0, 1e30f)});
    EXPECT_EQ(node_at(nav, V(1e30f, 0, 1e30f)), 0u);
    EXPECT_EQ(node_at(nav, V(-1e30f, 0, -1e30f)), none);
}

TEST(Block, MarksTheFromNodeAndKeepsOneEntryPerPair) {
    Nav nav = test::graph_of({V(0.25f, 0, 0.25f), V(0.75f, 0, 0.25f)});
    nav.block(0, 1);
    nav.block(0, 1);
    EXPECT_EQ(nav.has_blocked, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(nav.blocked.size(), 1u);
    EXPECT_TRUE(nav.is_blocked(0, 1));
    EXPECT_FALSE(nav.is_blocked(1, 0));
    nav.block(7, 0);  // not a node: nothing happens
    EXPECT_EQ(nav.blocked.size(), 1u);
}

}  // namespace
}  // namespace vorl::nav
