// The plugin readies the map's graph when a match has been built.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures.hpp"
#include "level/level.hpp"
#include "nav/detail/systems.hpp"
#include "phase/phase.hpp"

namespace vorl::nav {
namespace {

// An application with the navigation plugin and a match on a 4 x 4 m floor.
struct FloorMatch {
    engine::App app;
    const col::MapCollision collision = test::collision_of(test::open_floor(2));

    FloorMatch() {
        app.add_plugins(engine::CorePlugin{}, phase::PhasePlugin{}, NavPlugin{});
        app.finish_plugins();
        level::Level level;
        level.map.path = "maps/t/t.kt";
        for (const test::V corner : {test::V(-200, -200, 0), test::V(200, 200, 100)}) {
            map::Vertex v;
            v.position = corner;
            level.map.vertices.push_back(v);
        }
        app.insert_resource(level);
        app.insert_resource(collision);
    }
};

TEST(NavPlugin, TheMatchHasItsGraphOnceItIsBuilt) {
    FloorMatch m;
    engine::App& app = m.app;
    const col::MapCollision& collision = m.collision;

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
    EXPECT_NE(std::find(removed.begin(), removed.end(), engine::type_id<NavBuild>()),
              removed.end());
}

TEST(NavPlugin, TheGraphStartedWithTheMatchIsTheOneItGets) {
    FloorMatch m;
    engine::App& app = m.app;
    const col::MapCollision& collision = m.collision;

    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.world().run_schedule(phase::MatchStart{}).ok());
    EXPECT_TRUE(app.world().contains_resource<NavBuild>());
    EXPECT_FALSE(app.world().contains_resource<Nav>());
    // The level may change or go once the build has started.
    app.world().remove_resource<level::Level>();
    app.insert_resource(level::Level{});
    ASSERT_TRUE(app.world().run_schedule(phase::MatchPostStart{}).ok());
    const std::string log = testing::internal::GetCapturedStderr();
    const Nav* nav = app.world().resource<Nav>();
    ASSERT_TRUE(nav);
    EXPECT_TRUE(*nav == build_graph(collision, test::V(-2, 0, -2), test::V(2, 1, 2)));
    EXPECT_FALSE(app.world().contains_resource<NavBuild>());
    EXPECT_EQ(log.find("nav: 64 floor nodes built in "), log.rfind("nav: ")) << log;  // once

    // A second set-up with the graph in place starts no build and keeps it.
    app.world().resource_mut<Nav>()->block(0, 1);
    ASSERT_TRUE(app.world().run_schedule(phase::MatchStart{}).ok());
    EXPECT_FALSE(app.world().contains_resource<NavBuild>());
    ASSERT_TRUE(app.world().run_schedule(phase::MatchPostStart{}).ok());
    EXPECT_TRUE(app.world().resource<Nav>()->is_blocked(0, 1));
}

// The loading job starts the build once it has read the map and its collision; the match it
// enters gets that build and starts none of its own. Without them the step leaves it to the match.
TEST(NavPlugin, TheLoadingJobStartsTheBuildTheMatchGets) {
    FloorMatch m;
    engine::App& app = m.app;
    const phase::LoadStep& step = app.world().resource<phase::LoadSteps>()->map;
    ASSERT_TRUE(step);

    phase::LoadContext ctx;
    phase::LoadResult out;
    ctx.level = std::make_shared<const level::Level>(*app.world().resource<level::Level>());
    ASSERT_TRUE(step(ctx, out).ok());
    EXPECT_TRUE(out.inserts.empty()) << "a build without the collision";
    // The job's collision (a smaller floor) is not the one the match holds, so the graph tells
    // which build the match got.
    const col::MapCollision job_collision = test::collision_of(test::open_floor(1));
    ctx.collision = std::make_shared<const col::MapCollision>(job_collision);
    ASSERT_TRUE(step(ctx, out).ok());
    ASSERT_EQ(out.inserts.size(), 1u);
    // The job's copies may go before the match is entered.
    ctx = {};

    testing::internal::CaptureStderr();
    out.inserts[0](app.world(), phase::Launch{});
    EXPECT_TRUE(app.world().contains_resource<NavBuild>());
    ASSERT_TRUE(app.world().run_schedule(phase::MatchStart{}).ok());
    ASSERT_TRUE(app.world().run_schedule(phase::MatchPostStart{}).ok());
    (void)testing::internal::GetCapturedStderr();
    const Nav* nav = app.world().resource<Nav>();
    ASSERT_TRUE(nav);
    EXPECT_TRUE(*nav == build_graph(job_collision, test::V(-2, 0, -2), test::V(2, 1, 2)));
    EXPECT_LT(nav->nodes.size(), 64u);
    EXPECT_FALSE(app.world().contains_resource<NavBuild>());
}

}  // namespace
}  // namespace vorl::nav
