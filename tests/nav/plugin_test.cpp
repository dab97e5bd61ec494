// The plugin readies the map's graph when a match has been built.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures.hpp"
#include "level/level.hpp"
#include "phase/phase.hpp"

namespace vorl::nav {
namespace {

TEST(NavPlugin, TheMatchHasItsGraphOnceItIsBuilt) {
    engine::App app;
    app.add_plugins(engine::CorePlugin{}, phase::PhasePlugin{}, NavPlugin{});
    app.finish_plugins();

    level::Level level;
    level.map.path = "maps/t/t.kt";
    for (const test::V corner : {test::V(-200, -200, 0), test::V(200, 200, 100)}) {
        map::Vertex v;
        v.position = corner;
        level.map.vertices.push_back(v);
    }
    const col::MapCollision collision = test::collision_of(test::open_floor(2));
    app.insert_resource(level);
    app.insert_resource(collision);

    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.world().run_schedule(phase::MatchPostStart{}).ok());
    const std::string log = testing::internal::GetCapturedStderr();
    const Nav* nav = app.world().resource<Nav>();
    ASSERT_TRUE(nav);
    EXPECT_TRUE(*nav == build_graph(collision, test::V(-2, 0, -2), test::V(2, 1, 2)));
    EXPECT_EQ(nav->nodes.size(), 64u);  // 4 x 4 m of 0.5 m cells
    EXPECT_NE(log.find("nav: 64 floor nodes built in "), std::string::npos) << log;

    // A rerun of the set-up on the same map keeps the graph with its blocked links; a new
    // collision gets a new graph.
    app.world().resource_mut<Nav>()->block(0, 1);
    ASSERT_TRUE(app.world().run_schedule(phase::MatchPostStart{}).ok());
    EXPECT_TRUE(app.world().resource<Nav>()->is_blocked(0, 1));
    app.world().increment_change_tick();  // as the systems of a frame between the two runs do
    app.insert_resource(test::collision_of(test::open_floor(1)));
    ASSERT_TRUE(app.world().run_schedule(phase::MatchPostStart{}).ok());
    EXPECT_FALSE(app.world().resource<Nav>()->is_blocked(0, 1));
    // Leaving the match removes it.
    const auto& removed = app.world().resource<phase::MatchScope>()->removed;
    EXPECT_NE(std::find(removed.begin(), removed.end(), engine::type_id<Nav>()), removed.end());
}

}  // namespace
}  // namespace vorl::nav
