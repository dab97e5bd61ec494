#pragma once
// The pickup module's systems. Other modules order against pickup::PickupSystems.
#include "actor/actor.hpp"
#include "effect/effect.hpp"
#include "engine/ecs.hpp"
#include "game/game.hpp"
#include "level/level.hpp"
#include "pickup/pickup.hpp"
#include "session/rules/rules.hpp"

namespace vorl::pickup {

// Places one item with its models at every item dummy of the mode's set, replacing the items an
// earlier run placed, and prints their count.
void spawn_items(engine::Commands commands, engine::Res<level::Level> level,
                 engine::OptRes<session::Rules> rules, effect::FxAssets assets,
                 engine::Query<Entity, engine::With<MapItem>> placed);

// Living characters with a loadout take the items in their reach; taken items come back after
// their respawn time or at a new round.
void collect(engine::Res<engine::Time<>> time, engine::Res<actor::ActorData> data,
             engine::MessageReader<game::NewRound> rounds,
             engine::Query<const engine::GlobalTransform&, WorldItem&, engine::Visibility&> items,
             engine::Query<Entity, const engine::Transform&, game::Vitals&, game::Loadout&,
                           const engine::Name*, engine::Without<game::Dead>>
                 characters,
             engine::MessageWriter<Picked> picked);

}  // namespace vorl::pickup
