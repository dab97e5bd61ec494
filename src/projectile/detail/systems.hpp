#pragma once
// The projectile module's systems. They run in the projectile stage of the combat chain (the
// flash overlay in its overlay stage); other modules order against those stages.
#include "actor/actor.hpp"
#include "boom/requests/requests.hpp"
#include "col/col.hpp"
#include "combat/combat.hpp"
#include "combat/fx.hpp"
#include "effect/effect.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "game/game.hpp"
#include "profile/profile.hpp"
#include "projectile/projectile.hpp"
#include "ui/components.hpp"

namespace vorl::projectile {

using Cameras =
    engine::Query<Entity, const engine::GlobalTransform&, engine::With<engine::render::Camera3d>>;

// Once per match: the rocket body's look and the flash node.
void init(engine::Commands commands, engine::ResMut<engine::Assets<engine::render::Mesh>> meshes,
          engine::ResMut<engine::Assets<engine::render::StandardMaterial>> materials);

// Turns the frame's attacks with thrown, launched and used items into rockets, grenades and
// mines, or heals at once or over time.
void launch(engine::MessageReader<game::Fire> fires,
            engine::Query<Entity, const engine::GlobalTransform&, game::Vitals&,
                          const engine::Name*, engine::Without<game::Dead>>
                characters,
            engine::Res<engine::Time<>> time, engine::Res<actor::ActorData> data,
            engine::Res<col::MapCollision> collision, engine::Res<Assets3d> looks,
            engine::ResMut<combat::Fx> fx, effect::FxAssets assets,
            engine::MessageWriter<combat::Vfx> vfx, engine::Commands commands);

// What the detonations write.
struct Writers {
    using Params =
        engine::ParamList<engine::MessageWriter<game::Damage>, engine::MessageWriter<combat::Vfx>,
                          engine::MessageWriter<game::Afflict>, engine::MessageWriter<game::Blast>,
                          engine::MessageWriter<boom::Boom>>;
    Writers(engine::MessageWriter<game::Damage> damage, engine::MessageWriter<combat::Vfx> vfx,
            engine::MessageWriter<game::Afflict> afflict, engine::MessageWriter<game::Blast> blast,
            engine::MessageWriter<boom::Boom> boom)
        : damage(damage), vfx(vfx), afflict(afflict), blast(blast), boom(boom) {}
    engine::MessageWriter<game::Damage> damage;
    engine::MessageWriter<combat::Vfx> vfx;
    engine::MessageWriter<game::Afflict> afflict;
    engine::MessageWriter<game::Blast> blast;
    engine::MessageWriter<boom::Boom> boom;
};

using Targets = engine::Query<Entity, const engine::GlobalTransform&, const game::HitShape*,
                              engine::With<game::Vitals>, engine::Without<game::Dead>>;
using Others = engine::Query<const game::Team*, engine::Has<game::Player>,
                             engine::Has<game::Protected>, const engine::Name*>;

// Moves every projectile: rockets fly straight to their first contact, grenades are held,
// thrown, bounce and rest until their fuse runs out; every detonation shows, sounds and acts on
// the characters around it.
void fly(engine::Commands commands, engine::Res<engine::Time<>> time,
         engine::Res<col::MapCollision> collision, engine::Res<actor::ActorData> data,
         engine::OptRes<profile::Profile> profile,
         engine::Query<Entity, engine::Transform&, Projectile&, engine::Visibility&> projectiles,
         Targets targets, Others others, Cameras cameras, Writers out);

// Healing over time.
void regen(engine::Commands commands, engine::Res<engine::Time<>> time,
           engine::Query<Entity, Regen&, game::Vitals&, engine::Has<game::Dead>> characters);

// Counts flash blindness down and shows the local player's as white over the screen. The white
// node is a root of its own and no button: the painters of nodes in panels never meet it.
void flash_overlay(engine::Commands commands, engine::Res<engine::Time<>> time,
                   engine::Query<Entity, Flashed&, engine::Has<game::Player>> characters,
                   engine::Query<Entity, engine::ui::BackgroundColor&,
                                 const engine::ui::UiTargetCamera*, engine::With<FlashOverlay>,
                                 engine::Without<engine::Parent>, engine::Without<::vorl::ui::Flat>>
                       overlay,
                   Cameras cameras);

}  // namespace vorl::projectile
