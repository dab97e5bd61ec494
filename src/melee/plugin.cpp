#include "actor/stage.hpp"
#include "combat/combat.hpp"
#include "game/order.hpp"
#include "melee/detail/systems.hpp"
#include "phase/phase.hpp"

namespace vorl::melee {

using namespace engine;

void MeleePlugin::build(App& app) {
    // After this frame's intent, before the character driver plays the clips asked for.
    game::order_stages(app);
    app.configure_sets(
        Update, SetConfigs(MeleeSystems{}).in_set(game::Stage::Act).after(actor::ActorSet::Input));
    app.add_message<Strike>();
    // What the strikes write, for readers that may not be built.
    app.add_message<slashfx::Hit>();
    app.add_message<combat::Vfx>();
    // Each system sees the components the one before it inserted and removed.
    app.add_systems(Update, systems(&init, &drive, &resolve)
                                .chain()
                                .in_set(MeleeSystems{})
                                .in_set(phase::MatchSystems{}));
    // The blades talk to the combat chain through messages read in this frame or the next.
    app.configure_sets(Update,
                       SetConfigs(MeleeSystems{}).either_order_with(combat::CombatSystems{}));
}

}  // namespace vorl::melee
