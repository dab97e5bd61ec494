#pragma once
// The application builder (windowed or screenshot), the only way to spawn a 3-D camera, and the
// screenshot system.
#include <memory>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "view/camera.hpp"
#include "view/shot.hpp"

namespace vorl::view {

// Builds the application: a 1280x720 window titled "Vorlcraft - <name>" with vertical sync
// (none with VORL_NOVSYNC), or, given a screenshot path, no window, a schedule runner at a fixed
// 16,666,667 ns step, Shot inserted and take_shot in Update.
std::unique_ptr<engine::App> app_plain(const std::string& name,
                                       const std::optional<std::string>& shot);

// Runs frames until every pending capture is saved (at most `frames`), after the app asked to
// exit; returns whether a save failed.
bool finish_saves(engine::App& app, int frames = 120);

}  // namespace vorl::view
