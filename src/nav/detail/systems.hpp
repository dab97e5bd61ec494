#pragma once
// The navigation plugin's systems.
#include "col/col.hpp"
#include "engine/ecs.hpp"
#include "level/level.hpp"
#include "nav/nav.hpp"

namespace vorl::nav {

// The map's graph, read from its cache or built, as the match's resource; once per match unless
// the map's collision changes.
void load_nav(engine::Commands commands, engine::Res<level::Level> level,
              engine::Res<col::MapCollision> collision, engine::HasRes<Nav> built);

}  // namespace vorl::nav
