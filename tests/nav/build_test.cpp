// The graph build: the parallel map, merging samples into nodes, the connectivity analysis, and
// the same graph whatever the number of workers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fixtures.hpp"
#include "nav/body.hpp"
#include "nav/detail/build.hpp"

namespace vorl::nav {
namespace {

using test::V;

TEST(ParMap, ChunksAreSmallAndCapped) {
    struct Case {
        std::size_t total;
        unsigned workers;
        std::size_t chunk;
    };
    for (const Case c : {Case{100, 4, 3}, Case{1000, 8, 15}, Case{50, 8, 1}, Case{1000, 2, 16},
                         Case{0, 8, 1}, Case{64, 8, 1}, Case{128, 8, 2}})
        EXPECT_EQ(detail::small_chunk(c.total, c.workers), c.chunk) << c.total << " " << c.workers;
}

TEST(ParMap, GivesOneResultPerIndexInOrderWhicheverChunkFinishesFirst) {
    std::atomic<int> calls{0};
    // The first chunks are the slowest: their results arrive last.
    const auto out =
        detail::par_map<std::uint64_t>(40, 3, 4, [&](std::uint64_t begin, std::uint64_t end) {
            ++calls;
            if (begin < 9) std::this_thread::sleep_for(std::chrono::milliseconds(30 - 3 * begin));
            std::vector<std::uint64_t> r;
            for (std::uint64_t i = begin; i < end; ++i) r.push_back(i * i);
            return r;
        });
    ASSERT_EQ(out.size(), 40u);
    for (std::uint64_t i = 0; i < 40; ++i) EXPECT_EQ(out[i], i * i);
    EXPECT_EQ(calls, 14);  // ceil(40 / 3)

    calls = 0;
    EXPECT_TRUE(detail::par_map<int>(0, 1, 4, [&](std::uint64_t, std::uint64_t) {
                    ++calls;
                    return std::vector<int>{};
                }).empty());
    EXPECT_EQ(calls, 0);
}

TEST(BuildGraph, AnEmptyOrInvertedBoxGivesAnEmptyGraph) {
    const col::MapCollision floor = test::collision_of(test::open_floor(4));
    for (const auto& [lo, hi] : {std::pair{V(0), V(0)}, std::pair{V(4, 0, 4), V(-4, 2, -4)},
                                 std::pair{V(3.4028235e38f), V(-3.4028235e38f)}}) {
        const Nav nav = build_graph(floor, lo, hi, 4);
        EXPECT_TRUE(nav.nodes.empty());
        EXPECT_TRUE(nav.links.empty());
        EXPECT_TRUE(nav.buckets.empty());
    }
}

TEST(BuildGraph, SamplesOnlyWhereTheCollisionIsAndGivesUpOnBoxesKilometresWide) {
    // A 2 km box round a 4 m floor: 16 million cells, of which only the floor's are sampled.
    const col::MapCollision floor = test::collision_of(test::open_floor(2));
    const auto start = std::chrono::steady_clock::now();
    const Nav wide = build_graph(floor, V(-1000, 0, -1000), V(1000, 2, 1000), 4);
    // A hang guard only (sampling every cell would take hours); the benchmarks hold the speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
    EXPECT_EQ(wide.nodes.size(), 64u);
    EXPECT_EQ(wide.buckets.count(cell_of(wide, V(0.25f, 0, 0.25f))), 1u);
    EXPECT_EQ(cell_of(wide, V(0.25f, 0, 0.25f)), (Cell{2000, 2000}));

    // Faces 10 km apart: a grid no map has, left empty.
    test::Faces far;
    col::test::floor_at(far, 0, -5000, -5000, -4999, -4999);
    col::test::floor_at(far, 0, 4999, 4999, 5000, 5000);
    const Nav none = build_graph(test::collision_of(far), V(-5000, 0, -5000), V(5000, 2, 5000), 4);
    EXPECT_TRUE(none.nodes.empty());
}

TEST(BuildGraph, StackedFloorsShareTheirCellUpperFirst) {
    test::Faces f = test::open_floor(4);
    col::test::box(f, V(-4, 2.3f, -1), V(4, 2.5f, 1));
    const Nav nav = build_graph(test::collision_of(f), V(-4, 0, -4), V(4, 3, 4), 3);
    // Columns in order, rows in order, highest floor first: indices ascend in every bucket.
    const auto& bucket = nav.buckets.at(cell_of(nav, V(0.25f, 0, 0.25f)));
    ASSERT_EQ(bucket.size(), 2u);
    EXPECT_LT(bucket[0], bucket[1]);
    EXPECT_NEAR(nav.nodes[bucket[0]].y, 2.5f, 0.01f);
    EXPECT_NEAR(nav.nodes[bucket[1]].y, 0.0f, 0.01f);
    EXPECT_EQ(nav.origin_x, -4.0f);
    EXPECT_EQ(nav.origin_z, -4.0f);
    EXPECT_EQ(nav.has_blocked, std::vector<std::uint8_t>(nav.nodes.size(), 0));
    EXPECT_TRUE(nav.blocked.empty());
}

// A ring of `n` nodes linked both ways, starting at index `first`.
void ring(Nav& nav, std::uint32_t first, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        test::link(nav, first + i, first + (i + 1) % n);
        test::link(nav, first + (i + 1) % n, first + i);
    }
}

Nav nodes(std::uint32_t n) {
    Nav nav;
    for (std::uint32_t i = 0; i < n; ++i) nav.nodes.push_back(V(float(i), 0, 0));
    nav.links.resize(n);
    nav.has_blocked.assign(n, 0);
    return nav;
}

std::vector<std::uint32_t> stranded_of(const detail::Stranded& s) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < s.mask.size(); ++i)
        if (s.mask[i]) out.push_back(i);
    return out;
}

TEST(FindStranded, TheLargestComponentAndWhatItReachesAreTheMainArea) {
    // Every node reaches every other: nothing stranded.
    Nav whole = nodes(5);
    ring(whole, 0, 5);
    EXPECT_TRUE(stranded_of(detail::find_stranded(whole)).empty());

    // Two rings of three: the one completed later (the second) is the main area.
    Nav tie = nodes(6);
    ring(tie, 0, 3);
    ring(tie, 3, 3);
    EXPECT_EQ(stranded_of(detail::find_stranded(tie)), (std::vector<std::uint32_t>{0, 1, 2}));

    // Node 4 links into the main ring, nothing links to it; node 5 is reached from the ring.
    Nav oneway = nodes(6);
    ring(oneway, 0, 4);
    test::link(oneway, 4, 0);
    test::link(oneway, 2, 5);
    EXPECT_EQ(stranded_of(detail::find_stranded(oneway)), std::vector<std::uint32_t>{4});
}

TEST(FindStranded, ClustersOfFortyOrMoreGetANumberWhateverTheLinkDirections) {
    for (const std::uint32_t size : {39u, 40u}) {
        // A main ring of 50, then a chain of one-way links that ends in the ring.
        Nav nav = nodes(50 + size);
        ring(nav, 0, 50);
        for (std::uint32_t i = 50; i + 1 < 50 + size; ++i) test::link(nav, i, i + 1);
        test::link(nav, 50 + size - 1, 0);
        const detail::Stranded s = detail::find_stranded(nav);
        EXPECT_EQ(stranded_of(s).size(), size);
        EXPECT_EQ(s.clusters, size >= 40 ? 1u : 0u);
        for (std::uint32_t i = 0; i < 50 + size; ++i)
            EXPECT_EQ(s.cluster[i], i >= 50 && size >= 40 ? 0 : -1) << size << " " << i;
    }
}

// The kick links of a graph with the node they leave from, in node order.
std::vector<std::pair<std::uint32_t, Link>> kick_links(const Nav& nav) {
    std::vector<std::pair<std::uint32_t, Link>> made;
    for (std::uint32_t from = 0; from < nav.links.size(); ++from)
        for (const Link& l : nav.links[from])
            if (l.kind == LinkKind::Kick) made.push_back({from, l});
    return made;
}

// What the kick search promises: each cluster's link is the first success of a search of its
// nodes in node order, each node's tries in turn, at most 60 tries, as a single search stopping
// there finds it.
std::vector<std::pair<std::uint32_t, Link>> first_successes_in_node_order(
    const Nav& built, const col::MapCollision& collision) {
    Nav before = built;
    for (std::vector<Link>& list : before.links)
        std::erase_if(list, [](const Link& l) { return l.kind == LinkKind::Kick; });
    const detail::Stranded s = detail::find_stranded(before);
    std::vector<std::size_t> tries(s.clusters, 0);
    std::vector<std::optional<std::pair<std::uint32_t, Link>>> first(s.clusters);
    for (std::uint32_t i = 0; i < before.nodes.size(); ++i) {
        const std::int32_t c = s.cluster[i];
        if (c < 0 || first[c]) continue;
        for (const detail::KickAttempt& a : detail::kick_attempts(before, collision, s.mask, i)) {
            if (tries[c] >= detail::attempts_per_cluster) break;
            ++tries[c];
            if (auto link = detail::try_kick(before, collision, s.mask, a)) {
                first[c] = {a.from, *link};
                break;
            }
        }
    }
    std::vector<std::pair<std::uint32_t, Link>> expected;
    for (const auto& f : first)
        if (f) expected.push_back(*f);
    std::sort(expected.begin(), expected.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return expected;
}

// A 5 m tower 2.5 m in front of an 8 m wall, on open floor: nothing but a kick off the wall
// reaches its top.
struct Tower {
    col::MapCollision collision;
    explicit Tower() {
        test::Faces f = test::open_floor(8);
        col::test::box(f, V(-8, 0, -8), V(8, 8, -6));
        col::test::box(f, V(-3, 0, -3.5f), V(3, 5, -0.5f));
        collision = test::collision_of(f);
    }
    Nav build(unsigned workers) const {
        return build_graph(collision, V(-8, 0, -8), V(8, 8, 8), workers);
    }
};

TEST(BuildGraph, KicksIntoAStrandedTowerAndGivesTheSameGraphOnAnyNumberOfWorkers) {
    const Tower tower;
    const Nav one = tower.build(1);
    const Nav many = tower.build(6);
    EXPECT_TRUE(one == many);
    EXPECT_TRUE(tower.build(6) == many);

    std::vector<std::uint8_t> on_tower(one.nodes.size(), 0);
    for (std::uint32_t i = 0; i < one.nodes.size(); ++i) on_tower[i] = one.nodes[i].y > 4.9f;
    int kicks = 0;
    for (std::uint32_t from = 0; from < one.nodes.size(); ++from) {
        for (const Link& l : one.links[from]) {
            if (l.kind != LinkKind::Kick) continue;
            ++kicks;
            const V a = one.nodes[from];
            const V b = one.nodes[l.target];
            EXPECT_LT(a.y, 0.1f);
            EXPECT_TRUE(on_tower[l.target]);
            EXPECT_FLOAT_EQ(l.cost, glm::distance(a, b) + 10.0f);
            EXPECT_EQ(l.point, a);
            EXPECT_EQ(l.aim, Aim{});
            ASSERT_TRUE(l.plan);
            // The plan replays onto the tower from its source.
            const JumpResult replay = simulate_jump(*l.plan, tower.collision, one, on_tower, a);
            EXPECT_TRUE(replay.success);
            EXPECT_EQ(replay.node, l.target);
            // Onto a node it may not land on, or with no node allowed, it fails there.
            std::vector<std::uint8_t> but_there = on_tower;
            but_there[l.target] = 0;
            const JumpResult refused = simulate_jump(*l.plan, tower.collision, one, but_there, a);
            EXPECT_FALSE(refused.success);
            EXPECT_EQ(refused.node, l.target);
            EXPECT_FALSE(simulate_jump(*l.plan, tower.collision, one, {}, a).success);
            // Kick links come after the node's own links.
            EXPECT_EQ(&l, &one.links[from].back());
        }
    }
    EXPECT_EQ(kicks, 1);  // the tower and the wall top form one cluster

    EXPECT_TRUE(kick_links(one) == first_successes_in_node_order(one, tower.collision));
}

// The built and the read graph carry the index of their lists, and a search over it takes the
// same route with the same expansions as one over the lists, kicks allowed or not.
TEST(BuildGraph, IndexesItsLinksAndSearchesTheSameOverThem) {
    const Tower tower;
    const Nav built = tower.build(4);
    auto read = read_cache(write_cache(built, 7), 7);
    ASSERT_TRUE(read);
    Nav lists = built;
    lists.index = {};
    Nav fresh = lists;
    index_links(fresh);
    ASSERT_EQ(fresh.index.first.size(), built.nodes.size() + 1);
    for (const Nav* nav : {&built, static_cast<const Nav*>(&*read)}) {
        EXPECT_EQ(nav->index.first, fresh.index.first);
        EXPECT_EQ(nav->index.arcs, fresh.index.arcs);
    }

    const V top(0, 5, -2), floor(5, 0, 5), corner(-7.5f, 0, 7.5f), by_wall(0, 0, -5.5f);
    for (const auto& [from, to] : {std::pair{floor, top}, std::pair{corner, top},
                                   std::pair{top, floor}, std::pair{by_wall, corner}}) {
        for (const bool kick : {true, false}) {
            auto over_lists = find_path(lists, from, to, kick);
            auto over_index = find_path(built, from, to, kick);
            ASSERT_TRUE(over_lists && over_index);
            std::uint64_t budget_lists = unlimited_budget, budget_index = unlimited_budget;
            const auto a = astar(lists, *over_lists, budget_lists);
            const auto b = astar(built, *over_index, budget_index);
            ASSERT_TRUE(a && b);
            EXPECT_EQ(*a, *b) << kick;
            EXPECT_EQ(budget_lists, budget_index) << kick;
            EXPECT_EQ(a->back().node == *nearest_node(built, top, 1.5f), kick && to == top);
        }
    }
}

// A ledge 5 m high and one cell deep before a 12 m wall whose top lies above the build box, the
// box starting at the ledge's corner: the first node searched, the ledge's corner, gives the kick.
TEST(BuildGraph, TheFirstNodeSearchedGivesTheKickWhenItsTrySucceedsFirst) {
    test::Faces f = test::open_floor(13);
    col::test::box(f, V(-12, 0, 6), V(12, 12, 8));
    col::test::box(f, V(-12, 0, 3), V(12, 5, 3.5f));
    const col::MapCollision collision = test::collision_of(f);
    for (const unsigned workers : {1u, 6u}) {
        const Nav nav = build_graph(collision, V(-12, 0, 3), V(12, 8, 8), workers);
        ASSERT_LT(glm::distance(nav.nodes[0], V(-11.75f, 5.0f, 3.25f)), 0.01f);
        const auto made = kick_links(nav);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].second.target, 0u);
        EXPECT_TRUE(made == first_successes_in_node_order(nav, collision));
    }
}

}  // namespace
}  // namespace vorl::nav
