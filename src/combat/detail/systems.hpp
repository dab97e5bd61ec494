#pragma once
// The combat module's systems. Other modules order against CombatSystems, never against these.
#include <cstdint>

#include "actor/actor.hpp"
#include "col/col.hpp"
#include "combat/combat.hpp"
#include "combat/fx.hpp"
#include "engine/ecs.hpp"
#include "game/game.hpp"

namespace vorl::combat {

// The random state of fire resolution, shared by every shooter.
struct FireRandom {
    std::uint32_t state = 0;
};

// Keeps every character's spread state: its smoothed speed and whether it is in the air.
void track_spread(
    engine::Res<engine::Time<>> time,
    engine::Query<Entity, const engine::GlobalTransform&, Spread*, engine::With<game::Vitals>>
        characters,
    engine::Commands commands);

// Turns every firearm shot of the frame into pellets traced against the map and the characters:
// damage per character hit, impacts and sparks on the map, the muzzle flash, blood, the frost
// ammunition's slow and the weapon's knock-back.
void resolve_fire(
    engine::MessageReader<game::Fire> shots, engine::MessageWriter<game::Damage> damage,
    engine::MessageWriter<game::Afflict> afflictions, engine::MessageWriter<Vfx> vfx,
    engine::MessageWriter<game::Impact> impacts, engine::Commands commands,
    engine::Res<actor::ActorData> data, engine::OptRes<Fx> fx,
    engine::Res<col::MapCollision> collision, engine::Res<engine::Time<>> time,
    engine::Query<Entity, const engine::GlobalTransform&, const game::Team*, const game::HitShape*,
                  engine::With<game::Vitals>, engine::Without<game::Dead>>
        targets,
    engine::Query<Spread&, engine::Has<game::Player>> spreads, engine::Query<Hand&> hands,
    engine::Query<Entity, engine::With<game::Protected>> protected_,
    engine::Query<const game::Team&> teams, engine::Local<FireRandom> random,
    engine::OptRes<game::Settings> settings);

// Applies every hit of the frame: teams, modifiers, spawn protection, the armour split, wounds,
// and at zero health the death, the score and the kill.
void apply_damage(
    engine::MessageReader<game::Damage> hits, engine::Res<actor::ActorData> data,
    engine::Query<game::Vitals&, engine::Has<game::Protected>, const engine::GlobalTransform*,
                  engine::Has<game::HitShape>, engine::Without<game::Dead>>
        victims,
    engine::Query<game::Score&> scores,
    engine::Query<const engine::Name*, const game::Team*, const game::Mods*,
                  engine::Has<game::Player>, engine::Has<game::Bot>>
        sides,
    engine::MessageWriter<Wounded> wounds, engine::MessageWriter<game::Killed> kills,
    engine::Res<engine::Time<>> time, engine::Commands commands);

}  // namespace vorl::combat
