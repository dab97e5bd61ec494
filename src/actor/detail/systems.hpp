#pragma once
// The actor module's systems. Other modules order against ActorSet, never against these.
#include <set>
#include <utility>

#include "actor/detail/drive.hpp"
#include "actor/spawner.hpp"
#include "col/col.hpp"
#include "combat/vfx/vfx.hpp"
#include "dashfx/requests/requests.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "game/game.hpp"
#include "view/shot.hpp"

namespace vorl::actor {

// Once per match: the local player's character, at the first spawn point unless the set-up
// places it. A character that cannot be built ends the run with exit code 1.
void spawn_player(ActorSpawner spawner, engine::Res<PlayerSetup> setup,
                  engine::MessageWriter<engine::AppExit> exit);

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

// Moves every character: movement and techniques, weapons and actions, animation, the motor.
void drive(engine::Commands commands, engine::Res<engine::Time<>> time,
           engine::Res<col::MapCollision> map, engine::Res<ActorData> data,
           detail::Characters characters, detail::WeaponModels weapon_models,
           detail::ModelRoots models, engine::MessageWriter<game::Fire> fire,
           engine::MessageWriter<combat::Vfx> vfx, engine::MessageWriter<game::ActorSound> sounds,
           engine::MessageReader<game::ActionRequest> requests,
           engine::MessageReader<game::Damage> damage,
           engine::Local<std::set<std::pair<Entity, std::uint32_t>>> warned);

// The rotation of a view: about +Y by yaw, then about the turned X axis by pitch.
glm::quat view_rotation(float yaw, float pitch);

// Who the camera may follow, and the match camera itself.
using CameraTargets =
    engine::Query<const engine::Transform&, const game::Intent&, engine::Has<game::Dead>,
                  engine::Without<engine::render::Camera3d>>;
using MatchCamera = engine::Query<engine::Transform&, engine::With<engine::render::Camera3d>,
                                  engine::Without<game::Player>>;

// Places the match camera behind the player's or the spectated character's shoulder.
void follow_camera(engine::Res<engine::Time<>> time, engine::OptRes<game::Spectate> spectate,
                   engine::Query<Entity, engine::With<game::Player>> players, CameraTargets targets,
                   engine::Res<col::MapCollision> map, MatchCamera cameras,
                   engine::Local<float> orbit_clock);

using AimPlayer = engine::Query<const engine::Transform&, game::Intent&, const game::Team*,
                                engine::With<game::Player>, engine::Without<game::Dead>>;
using AimTargets = engine::Query<const engine::Transform&, const game::Team*,
                                 engine::With<game::Intent>, engine::Without<game::Player>,
                                 engine::Without<game::Dead>, engine::Without<game::Protected>>;

// Damps the player's turning near an opponent ahead and pulls the view toward it.
void aim_assist(engine::Res<engine::Time<>> time, engine::Res<game::Settings> settings,
                engine::OptRes<game::Frozen> frozen, engine::OptRes<col::MapCollision> map,
                AimPlayer player, AimTargets targets, engine::ResMut<AimLast> last);

using TrailCharacters = engine::Query<const Actor&, const game::Motor&, const game::Team*,
                                      engine::Has<game::Player>, engine::Without<game::Dead>>;

// Asks for the after-images of dashes.
void dash_trail(engine::Res<engine::Time<>> time, TrailCharacters characters,
                engine::MessageWriter<dashfx::Dash> dashes);

}  // namespace vorl::actor
