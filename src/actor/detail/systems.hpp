#pragma once
// The actor module's systems. Other modules order against ActorSet, never against these.
#include "actor/spawner.hpp"
#include "combat/combat.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "game/game.hpp"
#include "view/shot.hpp"

namespace vorl::actor {

// Once per match: the local player's character, at the first spawn point unless the set-up
// places it.
engine::Result<> spawn_player(ActorSpawner spawner, engine::Res<PlayerSetup> setup);

// Once per match: the match's 3-D camera, rendering off-screen in screenshot mode.
void spawn_camera(engine::Commands commands,
                  engine::ResMut<engine::Assets<engine::render::Image>> images,
                  engine::OptRes<view::Shot> shot);

// Re-arms characters from game::Equip with the weapons they hold models for.
engine::Result<> equip(engine::Res<ActorData> data, engine::MessageReader<game::Equip> messages,
                       engine::Query<Actor&, game::Loadout&> characters);

// Timed slows, stuns, roots and burning from game::Afflict.
void status(engine::Commands commands, engine::Res<engine::Time<>> time,
            engine::MessageReader<game::Afflict> requests,
            engine::MessageWriter<game::Damage> damage, engine::MessageWriter<combat::Vfx> vfx,
            engine::MessageReader<game::NewRound> rounds,
            engine::Query<Entity, const engine::GlobalTransform&, const game::Motor&, game::Intent&,
                          game::Status*, const engine::Name*, engine::Has<game::Dead>>
                characters);

}  // namespace vorl::actor
