#include "level/detail/systems.hpp"
#include "level/level.hpp"
#include "level/map_material.hpp"

namespace vorl::level {

void LevelPlugin::build(engine::App& app) {
    app.add_plugins(engine::render::MaterialPlugin<MapMaterial>{});
    register_map_shader();
    // What else builds the scene in that schedule (the props, the light's assets) joins the set:
    // they only add assets and entities, in either order.
    app.add_systems(schedule, engine::SystemConfigs(&spawn_level).in_set(SceneSystems{}));
    app.configure_sets(schedule,
                       engine::SetConfigs(SceneSystems{}).either_order_with(SceneSystems{}));
}

}  // namespace vorl::level
