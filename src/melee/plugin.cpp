#include "actor/stage.hpp"
#include "combat/combat.hpp"
#include "game/order.hpp"
#include "melee/detail/systems.hpp"
#include "phase/phase.hpp"

namespace vorl::melee {

using namespace engine;

void MeleePlugin::build(App& app) {
    // The HUD and the effects show what this does in a frame: it is gameplay.
    app.configure_sets(engine::Update,
                       engine::SetConfigs(MeleeSystems{}).in_set(game::GameplaySystems{}));
    app.add_message<Strike>();
    // What the strikes write, for readers that may not be built.
    app.add_message<slashfx::Hit>();
    app.add_message<combat::Vfx>();
    // After this frame's intent, before the character driver plays the clips asked for; each
    // system sees the components the one before it inserted and removed.
    app.add_systems(Update, systems(&init, &drive, &resolve)
                                .chain()
                                .in_set(MeleeSystems{})
                                .in_set(phase::MatchSystems{})
                                .after(actor::ActorSet::Input)
                                .before(actor::ActorSet::Drive)
                                .before(actor::ActorSet::Camera));
    // The blades talk to the combat chain through messages read in this frame or the next.
    app.configure_sets(Update,
                       SetConfigs(MeleeSystems{}).either_order_with(combat::CombatSystems{}));
}

}  // namespace vorl::melee
