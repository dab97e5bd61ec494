/*
 * Declares the systems that light the characters and their surroundings, so that the plugin can
 * register them from one place. Two of them run at match start and insert the probes and the blob
 * assets, which the per-frame systems take as optional resources and do without when absent. The
 * per-frame ones run as a chain with follow_level first. A parameter list changed here must change
 * in the definition too, or the two become different overloads and linking fails.
 */
#pragma once
// The light module's systems.
#include "combat/combat.hpp"
#include "light/light.hpp"

namespace vorl::light {

// Does nothing unless there is exactly one 3D camera. The rims query excludes cameras, so the
// transforms it writes are never the ones the cameras query reads.
void rig(
    engine::OptRes<profile::Profile> profile,
    engine::Query<engine::Entity, const engine::Transform&,
                  engine::Has<engine::render::AmbientLight>, engine::With<engine::render::Camera3d>>
        cameras,
    engine::Query<engine::Entity, engine::Transform&, engine::With<Rim>,
                  engine::Without<engine::render::Camera3d>>
        rims,
    engine::Commands commands);

// Compares the slider's on/off state with the previous run's: on a switch it examines all
// materials, otherwise only links that changed. Materials already in the wanted state are skipped,
// so one shared by several meshes is converted once.
void actor_materials(
    engine::OptRes<profile::Profile> profile, engine::Query<const engine::Parent&> parents,
    engine::Query<engine::Entity,
                  const engine::render::MeshMaterial3d<engine::render::StandardMaterial>&>
        all,
    engine::Query<engine::Entity,
                  const engine::render::MeshMaterial3d<engine::render::StandardMaterial>&,
                  engine::Changed<engine::render::MeshMaterial3d<engine::render::StandardMaterial>>>
        changed,
    engine::Query<engine::Entity, engine::With<game::Motor>> characters,
    engine::ResMut<engine::Assets<engine::render::StandardMaterial>> materials,
    engine::Local<bool> previous);

void probes(engine::Res<level::Level> level, engine::Commands commands);

// Builds the probes anew whenever the level resource changed after they were built (a quest
// sector change), so fill lights follow the map that is shown.
void follow_level(engine::OptRes<level::Level> level, engine::OptRes<Probes> built,
                  engine::Commands commands);

// Gives each character one point light whose colour follows the probes around it; served lists the
// characters that already have a light in this run.
void fills(engine::OptRes<profile::Profile> profile, engine::OptRes<Probes> probes,
           engine::Res<engine::Time<>> time,
           engine::Query<const engine::Transform&, engine::With<engine::render::Camera3d>> cameras,
           engine::Query<engine::Entity, const engine::GlobalTransform&, engine::With<game::Motor>>
               characters,
           engine::Query<engine::Entity, engine::Transform&, engine::render::PointLight&, Fill&,
                         engine::Without<engine::render::Camera3d>>
               lights,
           engine::Local<std::vector<engine::Entity>> served, engine::Commands commands);

// Ages the existing flashes before making new ones, so places freed in this run can be used again
// at once.
void flashes(engine::OptRes<profile::Profile> profile, engine::Res<engine::Time<>> time,
             engine::MessageReader<combat::Vfx> vfx, engine::MessageReader<game::Blast> blasts,
             engine::MessageReader<boom::Boom> booms,
             engine::Query<const engine::GlobalTransform&> globals,
             engine::Query<engine::Entity, engine::render::PointLight&, Flash&> lights,
             engine::Commands commands);

void blob_assets(engine::ResMut<engine::Assets<engine::render::Image>> images,
                 engine::ResMut<engine::Assets<engine::render::Mesh>> meshes,
                 engine::ResMut<engine::Assets<engine::render::StandardMaterial>> materials,
                 engine::Commands commands);

// Needs the level's collision to find the floor under each character; Blob.target links a shadow
// to its character, as the shadow is no child of it.
void blobs(engine::OptRes<profile::Profile> profile, engine::OptRes<BlobAssets> assets,
           engine::OptRes<col::MapCollision> collision,
           engine::Query<engine::Entity, const Blob&, engine::Transform&,
                         const engine::render::MeshMaterial3d<engine::render::StandardMaterial>&,
                         engine::Visibility&>
               shadows,
           engine::Query<engine::Entity, const engine::GlobalTransform&,
                         const engine::InheritedVisibility&, engine::Has<game::Dead>,
                         engine::With<game::Motor>>
               characters,
           engine::Local<std::vector<engine::Entity>> served, engine::Commands commands);

}  // namespace vorl::light
