#include "actor/stage.hpp"
#include "combat/detail/fx_systems.hpp"
#include "combat/detail/systems.hpp"
#include "game/order.hpp"
#include "level/level.hpp"
#include "phase/phase.hpp"

namespace vorl::combat {

using namespace engine;

void CombatPlugin::build(App& app) {
    // Shots and hits act on this frame's moves, before the rules and the driver.
    game::order_stages(app);
    app.configure_sets(Update, SetConfigs(CombatSystems{}).in_set(game::Stage::Act));
    app.add_message<Vfx>();
    app.add_message<Wounded>();
    app.add_systems(phase::MatchStart{}, SystemConfigs(&init_fx).in_set(level::SceneSystems{}));
    // One stage after another, each applying its commands before the next: what fire and
    // projectiles write reaches damage and the effects in the same frame.
    app.configure_sets(Update, SetConfigs::chain_of(CombatStage::Fire, CombatStage::Projectiles,
                                                    CombatStage::Damage, CombatStage::Effects,
                                                    CombatStage::Overlay, CombatStage::Expire)
                                   .in_set(CombatSystems{}));
    // The characters' input talks to the chain through messages read in this frame or the next,
    // and the effects' new meshes never meet the flags' waving ones.
    app.configure_sets(Update, SetConfigs(CombatSystems{})
                                   .in_set(phase::MatchSystems{})
                                   .either_order_with(actor::ActorSet::Input)
                                   .either_order_with(level::PropSystems{}));
    // A shot's spread is kept before it is fired; its damage is applied in the frame it is fired.
    app.add_systems(Update,
                    systems(&track_spread, &resolve_fire).chain().in_set(CombatStage::Fire));
    app.add_systems(Update, SystemConfigs(&apply_damage).in_set(CombatStage::Damage));
    app.add_systems(Update, systems(&spawn_elu_fx, &spawn_sprites, &update_sprites)
                                .chain()
                                .in_set(CombatStage::Effects));
    app.add_systems(Update, SystemConfigs(&expire).in_set(CombatStage::Expire));
}

}  // namespace vorl::combat
