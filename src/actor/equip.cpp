// Re-arming characters during a match.
#include "actor/detail/rules.hpp"
#include "actor/detail/systems.hpp"

namespace vorl::actor {

engine::Result<> equip(engine::Res<ActorData> data, engine::MessageReader<game::Equip> messages,
                       engine::Query<Actor&, game::Loadout&> characters) {
    // An entry that names no weapon is a data error: its message changes nothing, and it is
    // reported once the frame's messages are applied.
    std::vector<std::uint32_t> not_weapons;
    for (const game::Equip& message : messages.read()) {
        auto character = characters.get(message.target);
        if (!character) continue;
        auto& [actor, loadout] = *character;
        auto change = detail::rearm(message, actor.get().model_items, data->catalogue, not_weapons);
        if (!change) continue;
        loadout->weapons = std::move(change->slots);
        loadout->current = change->in_hand;
        actor->slot_models = std::move(change->slot_models);
        actor->last_slot = kNoSlot;  // the driver shows the weapon in hand on its next run
    }
    if (!not_weapons.empty())
        return engine::invalid_data(engine::str("item ", not_weapons.front(), " is not a weapon"));
    return {};
}

}  // namespace vorl::actor
