// The navigation plugin: the graph is ready once a match has been built, for the bots and NPCs
// that search their routes over it.
#include "nav/detail/systems.hpp"
#include "nav/nav.hpp"
#include "phase/phase.hpp"

namespace vorl::nav {

void load_nav(engine::Commands commands, engine::Res<level::Level> level,
              engine::Res<col::MapCollision> collision, engine::HasRes<Nav> built) {
    // A rerun of the match's set-up (a quest sector change) keeps the graph, and the links its
    // bots blocked, unless the map's collision changed with it.
    if (built && !collision.is_changed()) return;
    commands.insert_resource(load_or_build(*level, *collision));
}

void NavPlugin::build(engine::App& app) {
    // The graph lives for one match: leaving the match removes it.
    phase::MatchApp::match_resource<Nav>(app);
    app.add_systems(phase::MatchPostStart{}, engine::SystemConfigs(&load_nav).in_set(NavSystems{}));
}

}  // namespace vorl::nav
