#include "actor/stage.hpp"
#include "combat/combat.hpp"
#include "game/order.hpp"
#include "melee/melee.hpp"
#include "phase/phase.hpp"
#include "pickup/detail/systems.hpp"
#include "session/rules/rules.hpp"

namespace vorl::pickup {

void PickupPlugin::build(engine::App& app) {
    // World items act on this frame's moves, before the rules and the driver.
    game::order_stages(app);
    app.configure_sets(engine::Update,
                       engine::SetConfigs(PickupSystems{}).in_set(game::Stage::Act));
    app.add_message<Picked>();
    app.add_systems(phase::MatchPostStart{},
                    engine::SystemConfigs(&spawn_items).in_set(PickupSystems{}));
    app.add_systems(
        engine::Update,
        engine::SystemConfigs(&collect).in_set(PickupSystems{}).in_set(phase::MatchSystems{}));
    // Items are taken by characters as the input, the blades and the combat chain left them, in
    // this frame or the next; what is taken shows in the match's panels and lights of the same
    // frame.
    app.configure_sets(engine::Update, engine::SetConfigs(PickupSystems{})
                                           .either_order_with(actor::ActorSet::Input)
                                           .either_order_with(melee::MeleeSystems{})
                                           .either_order_with(combat::CombatSystems{})
                                           .before(session::SessionSystems{}));
}

}  // namespace vorl::pickup
