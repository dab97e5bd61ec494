#pragma once
// The props module's systems.
#include "props/props.hpp"

namespace vorl::props {

// spawn_props is declared in props/props.hpp: the quest's sector change runs it too.

// Waves the cloth flags: rebuilds each flag node's meshes every frame.
void flutter(engine::OptRes<effect::Clock> clock, engine::Res<engine::Time<>> time,
             engine::Query<engine::Entity, props::Cloth&, const engine::Children&> cloths,
             engine::Query<const engine::render::Mesh3d&> mesh_of,
             engine::ResMut<engine::Assets<engine::render::Mesh>> meshes,
             engine::Commands commands);

}  // namespace vorl::props
