// The sample maps of the data generator and their caches: the annex's is read, the yard and the
// tiers have none and build their graphs without a warning; the tiers court has every case the
// graph knows.
#include <gtest/gtest.h>

#include "col/col.hpp"
#include "level/level.hpp"
#include "map/map.hpp"
#include "nav/nav.hpp"
#include "support/sample_data.hpp"

namespace vorl::nav {
namespace {

using V = glm::vec3;

using test_support::sample;

struct Match {
    level::Level level;
    col::MapCollision collision;
    Nav nav;
    std::string log;
};
Match load(const char* name) {
    Match m;
    const auto path = map::find_map(sample().index, name);
    EXPECT_TRUE(path) << name;
    m.level = {*map::load_map(sample().index, *path), sample().index};
    m.collision = *col::load(sample().index, *path);
    testing::internal::CaptureStderr();
    m.nav = load_or_build(m.level, m.collision);
    m.log = testing::internal::GetCapturedStderr();
    return m;
}

TEST(SampleMaps, TheAnnexReadsItsCacheAndItHoldsWhatABuildGives) {
    const Match annex = load("annex");
    EXPECT_NE(annex.log.find("floor nodes loaded in "), std::string::npos) << annex.log;
    EXPECT_EQ(annex.log.find("stale"), std::string::npos) << annex.log;
    const Box box = map_box(annex.level);
    const Nav built = build_graph(annex.collision, box.min, box.max);
    EXPECT_TRUE(annex.nav == built);
    EXPECT_GT(built.nodes.size(), 400u);
}

TEST(SampleMaps, TheYardBuildsItsGraphWithoutAWarning) {
    const Match yard = load("yard");
    EXPECT_EQ(yard.log.find("navcache"), std::string::npos) << yard.log;
    EXPECT_NE(yard.log.find("floor nodes built in "), std::string::npos) << yard.log;
}

TEST(SampleMaps, TheTiersCourtHasEveryCaseOfTheGraph) {
    const Match tiers = load("tiers");
    EXPECT_EQ(tiers.log.find("navcache"), std::string::npos) << tiers.log;
    const Nav& nav = tiers.nav;
    auto at = [&](V p) { return node_at(nav, p); };
    auto links_to = [&](V from, float min_y, LinkKind kind) {
        const auto n = at(from);
        if (!n) return false;
        for (const Link& l : nav.links[*n])
            if (l.kind == kind && nav.nodes[l.target].y > min_y) return true;
        return false;
    };

    // The canopies: nobody stands under the 1.7 m ceiling, anybody under the 1.8 m one, and
    // both roofs are floors too.
    EXPECT_FALSE(at(V(8.25f, 0, 3.25f)));
    EXPECT_TRUE(at(V(8.25f, 0, 8.25f)));
    EXPECT_TRUE(at(V(8.25f, 1.9f, 3.25f)));
    EXPECT_TRUE(at(V(8.25f, 2.0f, 8.25f)));

    // The walkway over the floor: two nodes in one cell, the walkway first.
    const auto& cell = nav.buckets.at(cell_of(nav, V(-3.25f, 0, -3.25f)));
    ASSERT_EQ(cell.size(), 2u);
    EXPECT_NEAR(nav.nodes[cell[0]].y, 2.2f, 0.01f);
    EXPECT_NEAR(nav.nodes[cell[1]].y, 0.0f, 0.01f);

    // Both steps are jumped onto, and dropped from.
    EXPECT_TRUE(links_to(V(3.25f, 0, -6.75f), 0.55f, LinkKind::Jump));
    EXPECT_TRUE(links_to(V(7.25f, 0, -6.75f), 0.75f, LinkKind::Jump));
    EXPECT_FALSE(links_to(V(3.25f, 0, -6.75f), 0.55f, LinkKind::Walk));

    // Off the terrace.
    bool dropped = false;
    for (const Link& l : nav.links[*at(V(-9.25f, 1.5f, 0.25f))])
        dropped = dropped || (l.kind == LinkKind::Drop && nav.nodes[l.target].y < 0.1f);
    EXPECT_TRUE(dropped);

    // The tower top: reached by one kick from the floor, by nothing else.
    int kicks = 0;
    for (std::uint32_t i = 0; i < nav.nodes.size(); ++i) {
        for (const Link& l : nav.links[i]) {
            const bool onto_tower = nav.nodes[l.target].y > 4.9f && nav.nodes[l.target].y < 5.1f;
            if (!onto_tower || nav.nodes[i].y > 4.9f) continue;
            EXPECT_EQ(l.kind, LinkKind::Kick) << i;
            EXPECT_LT(nav.nodes[i].y, 0.1f);
            ++kicks;
        }
    }
    EXPECT_EQ(kicks, 1);
}

TEST(SampleMaps, TheTiersCourtsRefusedSearchesEndAsTheirFullSearches) {
    // From spread starts to one node of every island (the tower top only over its kick) and a
    // few others, at a budget that takes several calls and at none: a copy without islands runs
    // every search in full, and each call must charge and end alike.
    const Match tiers = load("tiers");
    const Nav& nav = tiers.nav;
    Nav full = nav;
    full.islands = {};
    const std::size_t n = nav.nodes.size();
    const Parts& parts = nav.islands.walk;
    std::vector<std::uint32_t> goals;
    for (std::size_t p = 0; p + 1 < parts.first.size(); ++p)
        goals.push_back(parts.members[parts.first[p]]);
    for (std::size_t k = 0; k < 6; ++k) goals.push_back(std::uint32_t((k * 7919 + 13) % n));
    int refused = 0;
    for (std::size_t k = 0; k < 5; ++k) {
        const V from = nav.nodes[(k * 104729 + 5) % n];
        for (const std::uint32_t goal : goals) {
            for (const bool kick : {false, true}) {
                for (const std::uint64_t per_call : {std::uint64_t(97), unlimited_budget}) {
                    auto a = find_path(nav, from, nav.nodes[goal], kick);
                    auto b = find_path(full, from, nav.nodes[goal], kick);
                    ASSERT_TRUE(a && b);
                    for (int call = 0; call < 1000; ++call) {
                        std::uint64_t left_a = per_call, left_b = per_call;
                        const auto route_a = astar(nav, *a, left_a);
                        const auto route_b = astar(full, *b, left_b);
                        if (call == 0) refused += a->refused > 0;
                        ASSERT_EQ(route_a, route_b) << goal << " call " << call;
                        ASSERT_EQ(left_a, left_b) << goal << " call " << call;
                        if (route_a) break;
                    }
                }
            }
        }
    }
    EXPECT_GT(refused, 20);
}

}  // namespace
}  // namespace vorl::nav
