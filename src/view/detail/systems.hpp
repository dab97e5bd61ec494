/*
 * Declares the screenshot system apart from the public camera header, so that the application
 * builder can add it to Update in screenshot runs.
 */
#pragma once
// The screenshot system.
#include "view/camera.hpp"

namespace vorl::view {

void take_shot(engine::Commands commands, engine::ResMut<Shot> shot,
               engine::Query<engine::Entity, const engine::render::Camera&,
                             engine::With<engine::render::Camera3d>>
                   cameras,
               engine::MessageWriter<engine::AppExit> exit, engine::OptRes<PendingSaves> saves);

}  // namespace vorl::view
