#include "actor/stage.hpp"
#include "combat/detail/systems.hpp"
#include "melee/melee.hpp"
#include "phase/phase.hpp"
#include "session/rules.hpp"

namespace vorl::combat {

using namespace engine;

void CombatPlugin::build(App& app) {
    app.add_message<Vfx>();
    app.add_message<Wounded>();
    // One system after another, so that a shot's damage is applied in the frame it is fired.
    app.add_systems(Update, systems(&track_spread, &resolve_fire, &apply_damage)
                                .chain()
                                .in_set(CombatSystems{})
                                .in_set(phase::MatchSystems{}));
    // The characters and the blades talk to the chain through messages read in this frame or
    // the next. A kill reaches the match's score and limits in the frame it happens.
    app.configure_sets(Update, SetConfigs(CombatSystems{})
                                   .either_order_with(actor::ActorSet::Input)
                                   .either_order_with(actor::ActorSet::Drive)
                                   .either_order_with(actor::ActorSet::Camera)
                                   .either_order_with(melee::MeleeSystems{})
                                   .before(session::SessionSystems{}));
}

}  // namespace vorl::combat
