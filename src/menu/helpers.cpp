/*
 * Builds the menu's small text pieces as plain bundles that the caller may still adjust before
 * spawning them; only arrow_glyphs spawns by itself. The tabular variant goes through text_node,
 * while the others fill their fields directly.
 */
#include "menu/helpers.hpp"

namespace vorl::menu {

using engine::ui::Color;
using engine::ui::px;

namespace {

constexpr glm::vec4 kLabelGrey{0.545f, 0.561f, 0.592f, 1.0f};

}  // namespace

KeyCapBundle key_cap(std::string caption) {
    KeyCapBundle b;
    b.node.padding.left = px(5);
    b.node.padding.right = px(5);
    b.node.padding.top = px(1);
    b.node.padding.bottom = px(1);
    b.node.border = engine::ui::UiRect::all(px(1));
    b.border = engine::ui::BorderColor::all(Color::srgb(0.298f, 0.314f, 0.345f));
    b.radius = engine::ui::BorderRadius::all(px(2));
    // The caption stays a bundle of its own because KeyCapBundle spawns it as a child, inside the
    // padding and border set above.
    b.caption.text.text = std::move(caption);
    b.caption.font.font = ui::FONT_MONO;
    b.caption.font.font_size = 10;
    b.caption.color.color = kLabelGrey;
    return b;
}

ui::TextBundle text_node(std::string text, const ui::FontHandle& face, float size, Color colour,
                         float spacing) {
    ui::TextBundle t;
    t.text.text = std::move(text);
    t.font.font = face;
    t.font.font_size = size;
    t.font.line_height = engine::ui::LineHeight::relative(1.0f);
    t.color.color = {colour.r, colour.g, colour.b, colour.a};
    t.spacing.px = spacing;
    return t;
}

ui::TextBundle tabular_node(std::string text, float size, Color colour) {
    ui::TextBundle t = text_node(std::move(text), ui::FONT_MONO, size, colour);
    // This replaces the whole font that text_node set, its line height included, so the line
    // height has to be set again afterwards.
    t.font = ui::font_tabular(size);
    t.font.line_height = engine::ui::LineHeight::relative(1.0f);
    return t;
}

ui::TextBundle label_text(std::string text, float width) {
    ui::TextBundle b;
    b.node.width = px(width);
    b.node.height = px(24);
    b.text.text = std::move(text);
    b.font.font = ui::FONT_DEFAULT;
    b.font.font_size = 17;
    b.font.line_height = engine::ui::LineHeight::relative(1.0f);
    b.color.color = kLabelGrey;
    return b;
}

void arrow_glyphs(engine::ChildBuilder& button, const std::vector<float>& opacities) {
    // Spawned in list order, so {0.3, 0.6, 1} gives three arrows of rising opacity; an empty list
    // adds none.
    for (const float a : opacities) {
        ui::TextBundle glyph;
        glyph.text.text = ">";
        glyph.font.font = ui::FONT_DEFAULT;
        glyph.font.font_size = 44;
        glyph.font.line_height = engine::ui::LineHeight::relative(1.0f);
        glyph.color.color = {0.078f, 0.031f, 0.012f, a};
        ui::spawn(button, glyph);
    }
}

}  // namespace vorl::menu
