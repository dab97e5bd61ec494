// The navigation plugin: the graph is ready once a match has been built, for the bots and NPCs
// that search their routes over it.
#include "nav/detail/systems.hpp"
#include "nav/nav.hpp"
#include "phase/phase.hpp"

namespace vorl::nav {

namespace {

// The task has copies of all it reads: the collision shares its tree, which nothing changes,
// and the level may go while it runs.
NavBuild spawn_build(const level::Level& level, const col::MapCollision& collision) {
    return NavBuild{engine::TaskPool::async_compute().spawn(
        [data = level.data, path = level.map.path, box = map_box(level), collision] {
            return load_or_build(data, path, box, collision);
        })};
}

}  // namespace

engine::Result<> start_nav_loading(phase::LoadContext& ctx, phase::LoadResult& out) {
    if (!ctx.level || !ctx.collision) return {};
    out.inserts.push_back(
        [build = spawn_build(*ctx.level, *ctx.collision)](engine::World& w, const phase::Launch&) {
            w.insert_resource(build);
        });
    return {};
}

void start_nav(engine::Commands commands, engine::Res<level::Level> level,
               engine::Res<col::MapCollision> collision, engine::HasRes<Nav> built,
               engine::HasRes<NavBuild> started) {
    if (built || started) return;
    commands.insert_resource(spawn_build(*level, *collision));
}

void load_nav(engine::Commands commands, engine::Res<level::Level> level,
              engine::Res<col::MapCollision> collision, engine::HasRes<Nav> built,
              engine::OptResMut<NavBuild> started) {
    std::optional<Nav> ready;
    if (started) {
        ready = started->task.block();
        commands.remove_resource<NavBuild>();
    }
    // A rerun of the match's set-up (a quest sector change) keeps the graph, and the links its
    // bots blocked, unless the map's collision changed with it.
    if (built && !collision.is_changed()) return;
    commands.insert_resource(ready ? std::move(*ready) : load_or_build(*level, *collision));
}

void NavPlugin::build(engine::App& app) {
    // The graph lives for one match: leaving the match removes it.
    phase::MatchApp::match_resource<Nav>(app);
    phase::MatchApp::match_resource<NavBuild>(app);
    // The build starts as soon as the loading job has read the map and its collision, while it
    // goes on with the characters; a match entered otherwise starts it with the match.
    app.world().init_resource<phase::LoadSteps>().map = &start_nav_loading;
    app.add_systems(phase::MatchStart{},
                    engine::SystemConfigs(&start_nav).before(level::SceneSystems{}));
    app.add_systems(phase::MatchPostStart{}, engine::SystemConfigs(&load_nav).in_set(NavSystems{}));
}

}  // namespace vorl::nav
