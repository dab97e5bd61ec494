#pragma once
// The HUD's plugin: its match resources and notice message, the widget plugins, and the schedule
// of the HUD's own systems.
#include "engine/app.hpp"

namespace vorl::hud {

// Adds the widget plugins in their fixed order.
void add_widget_plugins(engine::App& app);

struct HudPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::hud
