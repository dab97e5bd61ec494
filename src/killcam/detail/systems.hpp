/*
 * Declares the killcam's per-frame system apart from the plugin's public header.
 */
#pragma once
// The killcam's system.
#include "killcam/killcam.hpp"

namespace vorl::killcam {

// The OptRes parameters may be absent: the system then falls back to default settings, no
// spectating, no scroll and an orbit that ignores walls. Camera and player are required, and
// without either the frame is skipped.
void killcam(
    engine::Res<engine::Time<>> time, engine::OptRes<game::Settings> settings,
    engine::OptRes<game::Spectate> spectate, engine::OptRes<engine::AccumulatedMouseScroll> wheel,
    engine::OptRes<col::MapCollision> collision, engine::MessageReader<game::Killed> kills,
    engine::MessageWriter<combat::Vfx> vfx,
    engine::Query<engine::Entity, const game::Intent&, engine::Has<game::Dead>,
                  engine::With<game::Player>>
        player,
    engine::Query<const engine::GlobalTransform&, const game::HitShape*, const engine::Name*>
        lookup,
    engine::Query<engine::Transform&, engine::With<engine::render::Camera3d>,
                  engine::Without<game::Player>>
        camera,
    engine::ResMut<Active> active, engine::Local<Random> random);

}  // namespace vorl::killcam
