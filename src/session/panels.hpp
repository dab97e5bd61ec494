#pragma once
// The node bundles of the pause and end-of-match panels.
#include <string>

#include "engine/ui/layout.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "session/session.hpp"
#include "ui/assets.hpp"

namespace vorl::session {

struct LabelBundle {
    engine::ui::Text text;
    engine::ui::TextFont font;
    engine::ui::TextColor color;
    engine::ui::LetterSpacing spacing;
};

// The look of one flat button: size, slice style and step, label font, size, spacing, colour.
struct FlatButton {
    float width = 0, height = 0;
    std::uint8_t style = 0, step = 8;
    std::string label;
    ui::FontHandle font;
    float font_size = 20, spacing = 0;
    engine::ui::Color color;
};

// A full-window root: black at 60 %, above the HUD, on the match camera's view.
struct RootBundle {
    engine::ui::Node node;
    engine::ui::BackgroundColor background;
    engine::ui::GlobalZIndex z;
    engine::ui::UiTargetCamera target;
};

// One large metal button and its label child.
struct MetalButtonBundle {
    engine::ui::Node node;
    engine::ui::Button button;
    ui::Metal metal;
    Act act;
    LabelBundle label;  // the child: 1.2 times the base size, spacing 0.04 times that
};
MetalButtonBundle metal_button(float width, float height, std::string text, float base_size,
                               Act act);

void spawn_pause_panel(engine::Commands& commands, engine::Entity camera,
                       const game::Settings& settings);
void spawn_end_panel(engine::Commands& commands, engine::Entity camera, const std::string& result);

}  // namespace vorl::session
