#pragma once
// Draws the UI layer's draw lists over each target after the cameras: the window's list over the
// window, a camera's list over that camera's image. Add after RenderPlugin and ui::UiPlugin.
#include "engine/app.hpp"

namespace engine::ui {

struct UiRenderPlugin : Plugin {
    void build(App& app) override;
};

}  // namespace engine::ui
