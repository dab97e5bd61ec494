#include "actor/stage.hpp"
#include "combat/detail/fx_systems.hpp"
#include "combat/detail/systems.hpp"
#include "level/level.hpp"
#include "phase/phase.hpp"

namespace vorl::combat {

using namespace engine;

void CombatPlugin::build(App& app) {
    app.add_message<Vfx>();
    app.add_message<Wounded>();
    app.add_systems(phase::MatchStart{}, SystemConfigs(&init_fx).in_set(level::SceneSystems{}));
    // One stage after another, each applying its commands before the next: what fire and
    // projectiles write reaches damage and the effects in the same frame. A chain orders
    // neighbours only, and a stage may be empty: each comes after all before it.
    constexpr CombatStage kStages[] = {CombatStage::Fire,    CombatStage::Projectiles,
                                       CombatStage::Damage,  CombatStage::Effects,
                                       CombatStage::Overlay, CombatStage::Expire};
    for (std::size_t i = 0; i < std::size(kStages); ++i) {
        SetConfigs stage(kStages[i]);
        for (std::size_t j = 0; j < i; ++j) std::move(stage).after(kStages[j]);
        app.configure_sets(Update, std::move(stage).in_set(CombatSystems{}));
    }
    // The characters talk to the chain through messages read in this frame or the next, and the
    // effects' new meshes never meet the flags' waving ones. (The blades' and the session's
    // plugins order themselves against the chain.)
    app.configure_sets(Update, SetConfigs(CombatSystems{})
                                   .in_set(phase::MatchSystems{})
                                   .either_order_with(actor::ActorSet::Input)
                                   .either_order_with(actor::ActorSet::Drive)
                                   .either_order_with(actor::ActorSet::Camera)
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
