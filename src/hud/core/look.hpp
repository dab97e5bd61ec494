/*
 * Supplies constants and stateless inline helpers for building widgets and for refreshing them.
 * The builders turn plain values into UI components, while the setters read the current value
 * through get() and write only on a difference. A system may therefore call a setter every frame
 * without marking unchanged nodes as changed.
 */
#pragma once
// The look the HUD's widgets share: their recurring colours, the text shadow, a font by face and
// size, and the writes that touch a node only when its value differs.
#include <string>

#include <glm/vec4.hpp>

#include "engine/mut.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"

namespace vorl::hud {

inline constexpr glm::vec4 kAccent{1.0f, 0.416f, 0.122f, 1.0f};
inline constexpr glm::vec4 kHeading{1.0f, 0.478f, 0.18f, 1.0f};
inline constexpr glm::vec4 kWarmWhite{0.914f, 0.906f, 0.886f, 1.0f};
inline constexpr glm::vec4 kGrey{0.545f, 0.561f, 0.592f, 1.0f};
inline constexpr glm::vec4 kDarkText{0.078f, 0.031f, 0.012f, 1.0f};
inline constexpr glm::vec4 kAlertRed{1.0f, 0.302f, 0.239f, 1.0f};
inline constexpr glm::vec4 kWarningRed{1.0f, 0.231f, 0.188f, 1.0f};
inline constexpr engine::ui::TextShadow kTextShadow{{0.0f, 1.5f}, {0.0f, 0.0f, 0.0f, 0.65f}};

inline engine::ui::Color srgb(glm::vec4 c) {
    return engine::ui::Color::srgb(c.r, c.g, c.b, c.a);
}

inline engine::ui::TextFont face(const engine::Handle<engine::ui::Font>& font, float size,
                                 float line_height = 0.0f) {
    engine::ui::TextFont f;
    f.font = font;
    f.font_size = size;
    // Zero or a negative value keeps the TextFont's own default line height.
    if (line_height > 0.0f) f.line_height = engine::ui::LineHeight::relative(line_height);
    return f;
}

inline void set_text(engine::Mut<engine::ui::Text>& t, const std::string& want) {
    if (t.get().text != want) t->text = want;
}
inline void set_color(engine::Mut<engine::ui::TextColor>& c, glm::vec4 want) {
    if (c.get().color != want) c->color = want;
}
// A node set to None gives up its room in the layout, unlike one hidden by set_visibility. Showing
// it writes Flex, so a node that needs another display mode must not go through here.
inline void set_display(engine::Mut<engine::ui::Node>& n, bool shown) {
    const auto want = shown ? engine::ui::Display::Flex : engine::ui::Display::None;
    if (n.get().display != want) n->display = want;
}

}  // namespace vorl::hud
