#pragma once
// The level module's systems.
#include "level/scene.hpp"

namespace vorl::level {

// Spawns the map's geometry. Run at the match start and again at each quest sector change.
void spawn_level(engine::Res<Level> level,
                 engine::ResMut<engine::Assets<engine::render::Mesh>> meshes,
                 engine::ResMut<engine::Assets<engine::render::Image>> images,
                 engine::ResMut<engine::Assets<MapMaterial>> materials, engine::Commands commands);

}  // namespace vorl::level
