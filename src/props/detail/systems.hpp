#pragma once
// The props module's systems.
#include "props/props.hpp"

namespace vorl::props {

// Spawns the props of the level and prints one summary line.
void spawn_props(
    engine::Commands commands, engine::Res<level::Level> level,
    engine::ResMut<engine::Assets<engine::render::Mesh>> meshes,
    engine::ResMut<engine::Assets<engine::render::Image>> images,
    engine::ResMut<engine::Assets<engine::render::StandardMaterial>> materials,
    engine::ResMut<engine::Assets<engine::render::SkinnedMeshInverseBindposes>> bindposes,
    engine::OptRes<effect::Clock> clock);

// Waves the cloth flags: rebuilds each flag node's meshes every frame.
void flutter(engine::OptRes<effect::Clock> clock, engine::Res<engine::Time<>> time,
             engine::Query<engine::Entity, props::Cloth&, const engine::Children&> cloths,
             engine::Query<const engine::render::Mesh3d&> mesh_of,
             engine::ResMut<engine::Assets<engine::render::Mesh>> meshes,
             engine::Commands commands);

}  // namespace vorl::props
