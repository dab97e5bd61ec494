#pragma once
// The navigation plugin's systems.
#include "col/col.hpp"
#include "engine/ecs.hpp"
#include "level/level.hpp"

namespace vorl::nav {

// The map's graph, read from its cache or built, as the match's resource.
void load_nav(engine::Commands commands, engine::Res<level::Level> level,
              engine::Res<col::MapCollision> collision);

}  // namespace vorl::nav
