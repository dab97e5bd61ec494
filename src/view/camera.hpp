#pragma once
// The only way to spawn a 3-D camera, and the screenshot system.
#include <memory>

#include <glm/vec3.hpp>

#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "view/shot.hpp"

namespace vorl::view {

// Spawns a 3-D camera: no tonemapping, perspective 2 atan(9/16) vertical, near 0.05, far 1000,
// looking along `direction`; in screenshot mode it renders into a new image of shot_size().
engine::EntityCommands camera_bundle(engine::Commands& commands,
                                     engine::Assets<engine::render::Image>& images, bool screenshot,
                                     glm::vec3 position, glm::vec3 direction);

// Captures still being written; the program's exit waits for them and turns a failed save into
// exit code 1.
struct PendingSaves {
    std::shared_ptr<int> in_flight = std::make_shared<int>(0);
    std::shared_ptr<bool> failed = std::make_shared<bool>(false);
};

// Counts frames with exactly one 3-D camera, captures at the shot frame (and the sequence before
// it) and asks to exit sixty frames after it.
// The set of take_shot in Update (screenshot runs only).
struct ShotSystems {};

}  // namespace vorl::view
