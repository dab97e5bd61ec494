// Taking world items, and their return after the respawn time or at a new round.
#include "engine/log.hpp"
#include "game/trace.hpp"
#include "pickup/detail/rules.hpp"
#include "pickup/detail/systems.hpp"

namespace vorl::pickup {

void collect(engine::Res<engine::Time<>> time, engine::Res<actor::ActorData> data,
             engine::MessageReader<game::NewRound> rounds,
             engine::Query<const engine::GlobalTransform&, WorldItem&, engine::Visibility&> items,
             engine::Query<Entity, const engine::Transform&, game::Vitals&, game::Loadout&,
                           const engine::Name*, engine::Without<game::Dead>>
                 characters,
             engine::MessageWriter<Picked> picked) {
    const float dt = time->delta_secs();
    const bool new_round = !rounds.read().empty();
    for (auto [place, item, visibility] : items) {
        if (new_round) {
            item->timer = 0.0f;
            *visibility = engine::Visibility::Inherited;
        }
        if (item.get().timer > 0.0f) {
            item->timer -= dt;
            if (item->timer <= 0.0f) {
                *visibility = engine::Visibility::Inherited;
                engine::print("", "respawn ", name_of(item->kind), " +", item->amount);
            }
            continue;  // shown again, it can be taken from the next run
        }
        const glm::vec3 at = place.translation();
        for (auto [actor, body, vitals, loadout, name] : characters) {
            if (!detail::in_reach(at, body.translation)) continue;
            // Write access only once the item is taken, so a full character changes nothing.
            game::Vitals v = vitals.get();
            game::Loadout l = loadout.get();
            if (!detail::take(item.get().kind, item.get().amount, v, l, data->catalogue)) continue;
            if (item.get().kind == WorldItemKind::Bullet)
                *loadout = std::move(l);
            else
                *vitals = v;
            item->timer = item->respawn;
            *visibility = engine::Visibility::Hidden;
            picked.write({actor, at, item->amount, item->kind});
            // The character by its name, which a reader of the line knows; by its entity when
            // it has none.
            const std::string who = name ? name->value : engine::str(actor);
            engine::print("", "pickup ", name_of(item->kind), " +", item->amount, " actor ", who,
                          " (hp ", game::fixed(v.hp, 0), " ap ", game::fixed(v.ap, 0), ")");
            break;
        }
    }
}

}  // namespace vorl::pickup
