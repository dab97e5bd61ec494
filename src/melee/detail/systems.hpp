#pragma once
// The melee module's systems, chained in this order. Other modules order against MeleeSystems,
// never against these.
#include <cstdint>

#include "actor/actor.hpp"
#include "col/col.hpp"
#include "combat/combat.hpp"
#include "engine/ecs.hpp"
#include "game/game.hpp"
#include "melee/melee.hpp"
#include "slashfx/requests/requests.hpp"

namespace vorl::melee {

// Gives every character with a loadout its melee state, whenever it was spawned.
void init(engine::Query<Entity, engine::With<game::Loadout>, engine::Without<Melee>> fresh,
          engine::Commands commands);

// Runs every armed character's state machine: starts blows, charges and guards from its intent,
// asks the driver for their clips and writes a strike at each blow's hit time.
void drive(engine::Res<engine::Time<>> time, engine::Res<actor::ActorData> data,
           engine::MessageWriter<game::ActionRequest> actions,
           engine::MessageWriter<Strike> strikes, engine::MessageWriter<game::Fire> fire,
           engine::MessageWriter<game::ActorSound> sounds, engine::Commands commands,
           engine::Query<Entity, Melee&, const game::Intent&, const game::Loadout&,
                         const game::Motor&, const engine::Transform&, const game::Acting*,
                         engine::Has<game::Dead>, engine::Has<game::Bot>,
                         engine::Has<game::Guarding>, const actor::Actor&, const engine::Name*>
               characters);

// The random state of the hit effects' choice.
struct HitRandom {
    std::uint32_t state = 0;
};

// Turns each strike into its hits: reach, arc, height and line of sight, a facing guard's
// block, damage and effects, and the fighter's reaction; a blocked dagger recoils, a blow that
// hits nobody marks the wall it reaches.
void resolve(
    engine::MessageReader<Strike> strikes, engine::Res<engine::Time<>> time,
    engine::Res<actor::ActorData> data, engine::Res<col::MapCollision> collision,
    engine::Commands commands, engine::MessageWriter<game::Damage> damage,
    engine::MessageWriter<game::Blocked> blocked, engine::MessageWriter<game::Impact> impacts,
    engine::MessageWriter<game::ActionRequest> actions, engine::MessageWriter<combat::Vfx> vfx,
    engine::MessageWriter<slashfx::Hit> slashes, engine::Query<Melee&> fighters,
    engine::Query<Entity, const engine::GlobalTransform&, const game::Intent*, const game::Motor*,
                  const game::Team*, const game::Loadout*, const game::HitShape*,
                  const engine::Name*, engine::Has<game::Guarding>, engine::Has<game::Protected>,
                  engine::Has<game::Npc>, engine::With<game::Vitals>, engine::Without<game::Dead>>
        characters,
    engine::Local<HitRandom> random);

}  // namespace vorl::melee
