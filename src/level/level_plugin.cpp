#include "level/level.hpp"
#include "level/map_material.hpp"
#include "level/scene.hpp"
#include "phase/phase.hpp"
#include "props/props.hpp"

namespace vorl::level {

void LevelPlugin::build(engine::App& app) {
    app.add_plugins(engine::render::MaterialPlugin<MapMaterial>{});
    register_map_shader();
    // Neither system reads what the other spawns; what else builds the scene in that schedule
    // joins the set and may run in either order too.
    app.add_systems(schedule,
                    engine::systems(&spawn_level, &props::spawn_props).in_set(SceneSystems{}));
    app.configure_sets(schedule,
                       engine::SetConfigs(SceneSystems{}).either_order_with(SceneSystems{}));
    app.add_systems(engine::Update,
                    engine::SystemConfigs(&props::flutter).in_set(phase::MatchSystems{}));
}

}  // namespace vorl::level
