#include "level/level.hpp"
#include "phase/phase.hpp"
#include "projectile/detail/systems.hpp"

namespace vorl::projectile {

using namespace engine;

void ProjectilePlugin::build(App& app) {
    app.add_message<boom::Boom>();
    // Beside the scene's builders, which only add assets and entities.
    app.add_systems(phase::MatchStart{}, SystemConfigs(&init).in_set(level::SceneSystems{}));
    app.add_systems(
        Update, systems(&launch, &fly, &regen).chain().in_set(combat::CombatStage::Projectiles));
    app.add_systems(Update, SystemConfigs(&flash_overlay).in_set(combat::CombatStage::Overlay));
}

}  // namespace vorl::projectile
