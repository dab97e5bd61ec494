#pragma once
// The navigation plugin's systems.
#include <string>

#include "col/col.hpp"
#include "engine/ecs.hpp"
#include "engine/task.hpp"
#include "level/level.hpp"
#include "nav/nav.hpp"
#include "pex/pex.hpp"
#include "phase/phase.hpp"

namespace vorl::nav {

// load_or_build from the data set, the map's path and its box.
Nav load_or_build(const pex::Index& data, const std::string& map_path, Box box,
                  const col::MapCollision& collision);

// The graph being read or built on the task pool since the match's start, while the scene is
// made; the match's graph once it is done.
struct NavBuild {
    engine::Task<Nav> task;
};

// The loading job's step after the map: the graph is read or built on the task pool from then
// on, and the match gets the build with the level.
engine::Result<> start_nav_loading(phase::LoadContext& ctx, phase::LoadResult& out);
// At the match's start, unless the loading job started it: the graph is read or built on the
// task pool while the scene is made.
void start_nav(engine::Commands commands, engine::Res<level::Level> level,
               engine::Res<col::MapCollision> collision, engine::HasRes<Nav> built,
               engine::HasRes<NavBuild> started);
// The map's graph, read from its cache or built (or the one started with the match, once it is
// done), as the match's resource; once per match unless the map's collision changes.
void load_nav(engine::Commands commands, engine::Res<level::Level> level,
              engine::Res<col::MapCollision> collision, engine::HasRes<Nav> built,
              engine::OptResMut<NavBuild> started);

}  // namespace vorl::nav
