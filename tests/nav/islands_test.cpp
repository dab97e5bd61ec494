// The graph's islands and the route search's refusal of goals its start cannot reach: a refused
// search charges every budget what the full search would, ends in the same call and gives the
// same route, whatever the budgets and the links blocked before or during it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "fixtures.hpp"

namespace vorl::nav {
namespace {

using test::link;
using test::V;

// An 8 x 8 floor of nodes 1 m apart, linked to their eight neighbours both ways; a square plateau
// 3 m above it whose nodes sit over the middles of four floor nodes, reached only by a kick; and
// a ledge that only drops down to the floor's corner.
struct Arena {
    Nav nav;
    static constexpr std::uint32_t ledge = 64, plateau = 66;
    static std::uint32_t floor(int x, int z) { return std::uint32_t(x * 8 + z); }
    Arena() {
        for (int x = 0; x < 8; ++x)
            for (int z = 0; z < 8; ++z) add(V(float(x), 0, float(z)));
        add(V(-2, 2, 0));
        add(V(-2, 2, 1));
        for (const V p : {V(5.5f, 3, 5.5f), V(6.5f, 3, 5.5f), V(5.5f, 3, 6.5f), V(6.5f, 3, 6.5f)})
            add(p);
        nav.links.resize(nav.nodes.size());
        nav.has_blocked.assign(nav.nodes.size(), 0);
        for (int x = 0; x < 8; ++x)
            for (int z = 0; z < 8; ++z)
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dz = -1; dz <= 1; ++dz) {
                        const int tx = x + dx, tz = z + dz;
                        if ((dx || dz) && tx >= 0 && tx < 8 && tz >= 0 && tz < 8)
                            link(nav, floor(x, z), floor(tx, tz));
                    }
        link(nav, ledge, ledge + 1);
        link(nav, ledge + 1, ledge);
        link(nav, ledge, floor(0, 0), -1.0f, LinkKind::Drop);
        for (std::uint32_t a = plateau; a < plateau + 4; ++a)
            for (std::uint32_t b = plateau; b < plateau + 4; ++b)
                if (a != b) link(nav, a, b);
        link(nav, floor(4, 4), plateau, 10.0f, LinkKind::Kick);
        index_links(nav);
    }
    void add(V p) {
        nav.buckets[cell_of(nav, p)].push_back(std::uint32_t(nav.nodes.size()));
        nav.nodes.push_back(p);
    }
};

// One call of a search: whether it ended, and the budget it left.
struct Call {
    bool ended = false;
    std::uint64_t left = 0;
    bool operator==(const Call&) const = default;
};

struct Outcome {
    std::vector<Call> calls;
    std::vector<Step> route;
    bool refused = false;        // after its first call
    std::uint64_t expanded = 0;  // the nodes it closed
};

// A search from `from` to `to` given `per_call` expansions a call until it ends; `between(k)`
// runs after call k. A last call after the end must give the same route at no cost.
Outcome run(Nav& nav, V from, V to, bool allow_kick, std::uint64_t per_call,
            const std::function<void(Nav&, int)>& between = nullptr) {
    Outcome r;
    auto s = find_path(nav, from, to, allow_kick);
    EXPECT_TRUE(s);
    if (!s) return r;
    for (int k = 0; k < 1000 && r.route.empty(); ++k) {
        std::uint64_t budget = per_call;
        const auto route = astar(nav, *s, budget);
        if (k == 0) r.refused = s->refused > 0;
        r.calls.push_back({route.has_value(), budget});
        if (route) r.route = *route;
        if (between) between(nav, k);
    }
    std::uint64_t budget = 7;
    const auto again = astar(nav, *s, budget);
    EXPECT_TRUE(again && *again == r.route);
    EXPECT_EQ(budget, 7u);
    for (const std::uint8_t c : s->closed) r.expanded += c;
    return r;
}

// The same search on a copy of the graph without islands, which always runs in full.
Outcome run_in_full(const Nav& nav, V from, V to, bool allow_kick, std::uint64_t per_call,
                    const std::function<void(Nav&, int)>& between = nullptr) {
    Nav full = nav;
    full.islands = {};
    return run(full, from, to, allow_kick, per_call, between);
}

void expect_same(const Outcome& refusing, const Outcome& full, const std::string& what) {
    EXPECT_EQ(refusing.calls, full.calls) << what;
    EXPECT_EQ(refusing.route, full.route) << what;
    EXPECT_FALSE(full.refused) << what;
}

TEST(Islands, PartsFollowTheLinksASearchTakes) {
    const Arena a;
    const Parts& walk = a.nav.islands.walk;
    const Parts& kick = a.nav.islands.kick;
    ASSERT_TRUE(a.nav.islands.usable);
    // Floor, ledge and plateau are one part each, with kicks or without; the ledge drops to the
    // floor and, only with kicks, the floor reaches the plateau.
    for (const Parts* p : {&walk, &kick}) {
        EXPECT_EQ(p->first.size() - 1, 3u);
        EXPECT_EQ(p->of[Arena::floor(7, 7)], p->of[Arena::floor(0, 0)]);
        EXPECT_EQ(p->of[Arena::ledge], p->of[Arena::ledge + 1]);
        EXPECT_EQ(p->of[Arena::plateau], p->of[Arena::plateau + 3]);
        EXPECT_NE(p->of[Arena::ledge], p->of[Arena::floor(0, 0)]);
        EXPECT_NE(p->of[Arena::plateau], p->of[Arena::floor(0, 0)]);
    }
    auto next = [](const Parts& p, std::uint32_t node) {
        const std::uint32_t q = p.of[node];
        return std::vector<std::uint32_t>(p.next.begin() + p.next_first[q],
                                          p.next.begin() + p.next_first[q + 1]);
    };
    const std::uint32_t floor = walk.of[Arena::floor(0, 0)];
    EXPECT_EQ(next(walk, Arena::ledge), std::vector<std::uint32_t>{floor});
    EXPECT_TRUE(next(walk, Arena::floor(0, 0)).empty());
    EXPECT_EQ(next(kick, Arena::floor(0, 0)), std::vector<std::uint32_t>{kick.of[Arena::plateau]});
    // Members part by part, ascending.
    const std::uint32_t p = walk.of[Arena::ledge];
    EXPECT_EQ(std::vector<std::uint32_t>(walk.members.begin() + walk.first[p],
                                         walk.members.begin() + walk.first[p + 1]),
              (std::vector<std::uint32_t>{Arena::ledge, Arena::ledge + 1}));

    // Costs a search cannot count on: no islands, and every search in full.
    Nav negative = a.nav;
    negative.links[0][0].cost = -1.0f;
    index_links(negative);
    EXPECT_FALSE(negative.islands.usable);
}

TEST(Islands, ARefusedSearchChargesAndEndsAsTheFullSearch) {
    struct Case {
        const char* what;
        V from, to;
        bool kick;
        bool refused;
    };
    const V corner(0, 0, 0), far(7, 0, 7), plateau(5.5f, 3, 5.5f), ledge(-2, 2, 1);
    for (const Case c : {
             Case{"across the floor", corner, far, false, false},
             Case{"onto the plateau, four floor nodes nearest", corner, plateau, false, true},
             Case{"onto the plateau over the kick", corner, plateau, true, false},
             Case{"down the drop", ledge, far, false, false},
             Case{"up the drop", far, ledge, true, true},
             Case{"off the plateau", V(6.5f, 3, 6.5f), corner, false, true},
         }) {
        for (const std::uint64_t per_call : {1, 2, 3, 4, 5, 7, 16, 63, 64, 65, 1000}) {
            Arena a;
            const std::string what = std::string(c.what) + ", " + std::to_string(per_call);
            const Outcome refusing = run(a.nav, c.from, c.to, c.kick, per_call);
            EXPECT_EQ(refusing.refused, c.refused) << what;
            expect_same(refusing, run_in_full(a.nav, c.from, c.to, c.kick, per_call), what);
        }
    }

    // Worked out: the route ends at the first of the four floor nodes under the plateau that the
    // search expands, after 64 expansions in all, and a refusal walks only part of the floor.
    Arena a;
    const Outcome refusing = run(a.nav, corner, plateau, false, 1000);
    const Outcome full = run_in_full(a.nav, corner, plateau, false, 1000);
    ASSERT_EQ(refusing.calls.size(), 1u);
    EXPECT_EQ(refusing.calls[0].left, 1000u - 64u);
    EXPECT_EQ(refusing.route.back().node, Arena::floor(5, 5));
    EXPECT_EQ(full.expanded, 64u);
    EXPECT_LT(refusing.expanded, full.expanded);
}

TEST(Islands, AStaleEntryLeftAtTheEndTakesTheFullSearchOneMoreCall) {
    // b is first reached dearly from a, then cheaply over c: its first entry is still on the heap
    // after the last expansion. With a budget of exactly three, the search needs a second call.
    Nav nav = test::graph_of({V(0, 0, 0), V(1, 0, 0), V(0.5f, 0, 0.5f), V(9, 0, 0)});
    link(nav, 0, 1, 9.0f);
    link(nav, 0, 2);
    link(nav, 2, 1);
    index_links(nav);
    const Outcome refusing = run(nav, V(0, 0, 0), V(9, 0, 0), false, 3);
    EXPECT_TRUE(refusing.refused);
    EXPECT_EQ(refusing.calls, (std::vector<Call>{{false, 0}, {true, 3}}));
    EXPECT_EQ(refusing.route.back().node, 1u);
    expect_same(refusing, run_in_full(nav, V(0, 0, 0), V(9, 0, 0), false, 3), "stale");
}

TEST(Islands, ALinkBelowItsStraightDistanceStillGivesTheFullRoute) {
    // u -> v costs less than the straight metre between them: u, expanded after v and b (f 20.005
    // against 20), still finds v cheaper, and the route to b, the nearest node, goes over u.
    Nav nav = test::graph_of({V(0, 0, 0), V(9, 0, 0), V(10, 0, 0), V(11, 0, 0), V(20, 0, 0)});
    link(nav, 0, 2, 10.0f);
    link(nav, 0, 1, 9.005f);
    link(nav, 1, 2, 0.99f);
    link(nav, 2, 3, 1.0f);
    index_links(nav);
    EXPECT_NEAR(nav.islands.shortfall, 0.01f, 1e-6f);
    const Outcome refusing = run(nav, V(0, 0, 0), V(20, 0, 0), false, 100);
    EXPECT_TRUE(refusing.refused);
    ASSERT_EQ(refusing.route.size(), 4u);
    EXPECT_EQ(refusing.route[1].node, 1u);
    expect_same(refusing, run_in_full(nav, V(0, 0, 0), V(20, 0, 0), false, 100), "shortfall");
}

TEST(Islands, BlockedLinksCountBeforeAndDuringASearch) {
    // A corridor 0 - 1 - 2 - 3: blocking 1 -> 2 strands the far end.
    Nav line = test::graph_of({V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0)});
    for (std::uint32_t i = 0; i < 3; ++i) {
        link(line, i, i + 1);
        link(line, i + 1, i);
    }
    index_links(line);
    EXPECT_FALSE(run(line, V(0, 0, 0), V(3, 0, 0), false, 1).refused);
    line.block(1, 2);
    const Outcome cut = run(line, V(0, 0, 0), V(3, 0, 0), false, 1);
    EXPECT_TRUE(cut.refused);
    EXPECT_EQ(cut.route.back().node, 1u);
    expect_same(cut, run_in_full(line, V(0, 0, 0), V(3, 0, 0), false, 1), "cut corridor");
    // A block of no link there leaves the islands as they are, and in use.
    line.block(0, 3);
    EXPECT_TRUE(run(line, V(0, 0, 0), V(3, 0, 0), false, 1).refused);

    // During a refused search: the start's own diagonal after its first call (the full search
    // had expanded the start with it), and a link near the plateau that it expands later.
    struct Case {
        const char* what;
        std::uint32_t from, to;
        int after;
    };
    for (const Case c : {Case{"the start's link", Arena::floor(0, 0), Arena::floor(1, 1), 0},
                         Case{"a late link", Arena::floor(4, 4), Arena::floor(5, 5), 1}}) {
        for (const std::uint64_t per_call : {5, 20}) {
            const auto block = [&](Nav& nav, int k) {
                if (k == c.after) nav.block(c.from, c.to);
            };
            Arena a, b;
            const V from(0, 0, 0), to(5.5f, 3, 5.5f);
            const Outcome refusing = run(a.nav, from, to, false, per_call, block);
            EXPECT_TRUE(refusing.refused) << c.what;
            expect_same(refusing, run_in_full(b.nav, from, to, false, per_call, block), c.what);
        }
    }
}

// The parts of one set, alike up to their numbers: the same nodes together, each part's members
// in the same order, and the same parts one link away; and each part reaches only lower ones.
void expect_alike(const Parts& have, const Parts& want, const std::string& what) {
    ASSERT_EQ(have.of.size(), want.of.size()) << what;
    ASSERT_EQ(have.first.size(), want.first.size()) << what;
    std::map<std::uint32_t, std::uint32_t> to_want;
    for (std::size_t v = 0; v < have.of.size(); ++v) {
        const auto [at, added] = to_want.emplace(have.of[v], want.of[v]);
        ASSERT_EQ(at->second, want.of[v]) << what << ", node " << v;
    }
    const auto range = [](const std::vector<std::uint32_t>& list,
                          const std::vector<std::uint32_t>& first, std::uint32_t p) {
        return std::vector<std::uint32_t>(list.begin() + first[p], list.begin() + first[p + 1]);
    };
    for (const auto [p, q] : to_want) {
        EXPECT_EQ(range(have.members, have.first, p), range(want.members, want.first, q))
            << what << ", part " << p;
        std::vector<std::uint32_t> next = range(have.next, have.next_first, p);
        for (std::uint32_t& r : next) {
            EXPECT_LT(r, p) << what;
            r = to_want[r];
        }
        std::vector<std::uint32_t> wanted = range(want.next, want.next_first, q);
        std::sort(next.begin(), next.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(next, wanted) << what << ", part " << p;
    }
}

TEST(Islands, EachBlockedLinkLeavesThePartsAFreshMakingWould) {
    // Random graphs of two-way and one-way links, some of them kicks, twice over between some
    // pairs; their links blocked one by one in random order, with pairs that are no link between.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        const auto below = [&](std::uint32_t n) { return std::uint32_t(random() % n); };
        Nav nav;
        const std::uint32_t n = 12 + below(20);
        for (std::uint32_t i = 0; i < n; ++i)
            nav.nodes.push_back(V(float(below(8)), float(below(2)), float(below(8))));
        nav.links.resize(n);
        nav.has_blocked.assign(n, 0);
        std::vector<NodePair> pairs;
        for (std::uint32_t k = 0; k < 3 * n; ++k) {
            const std::uint32_t a = below(n), b = below(n);
            const LinkKind kind = below(5) == 0 ? LinkKind::Kick : LinkKind::Walk;
            link(nav, a, b, -1.0f, kind);
            pairs.push_back({a, b});
            if (below(3) != 0) {
                link(nav, b, a, -1.0f, kind);
                pairs.push_back({b, a});
            }
        }
        for (std::uint32_t k = 0; k < n; ++k) pairs.push_back({below(n), below(n)});
        std::shuffle(pairs.begin(), pairs.end(), random);
        index_links(nav);
        ASSERT_TRUE(nav.islands.usable);
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            nav.block(pairs[k].from, pairs[k].to);
            Nav fresh = nav;
            find_islands(fresh);
            const std::string what =
                "seed " + std::to_string(seed) + ", block " + std::to_string(k);
            EXPECT_EQ(nav.islands.blocked, fresh.islands.blocked) << what;
            EXPECT_TRUE(nav.islands.usable) << what;
            expect_alike(nav.islands.walk, fresh.islands.walk, what + ", walking");
            expect_alike(nav.islands.kick, fresh.islands.kick, what + ", kicking");
        }
    }

    // A link put in the set by hand (a pair that splits) is taken in at the next block, though
    // that one (inside a triangle) splits nothing.
    Nav by_hand = test::graph_of({V(0, 0, 0), V(1, 0, 0), V(5, 0, 0), V(6, 0, 0), V(5, 0, 1)});
    for (const NodePair p : {NodePair{0, 1}, {2, 3}, {3, 4}, {4, 2}}) {
        link(by_hand, p.from, p.to);
        link(by_hand, p.to, p.from);
    }
    index_links(by_hand);
    by_hand.blocked.insert({0, 1});
    by_hand.has_blocked[0] = 1;
    by_hand.block(2, 3);
    Nav fresh = by_hand;
    find_islands(fresh);
    expect_alike(by_hand.islands.walk, fresh.islands.walk, "by hand");
}

}  // namespace
}  // namespace vorl::nav
