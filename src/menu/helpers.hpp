#pragma once
// Small builders the menu's page builders share: the key-cap caption, the label text of the rule
// rows and the row of arrow glyphs on the start button.
#include <string>
#include <tuple>
#include <vector>

#include "engine/commands.hpp"
#include "ui/builders.hpp"

namespace vorl::menu {

// A caption in a small bordered box ("ESC", "ENTER").
struct KeyCapBundle {
    engine::ui::Node node;
    engine::ui::BorderColor border;
    engine::ui::BorderRadius radius;
    ui::TextBundle caption;
    auto parts() const { return std::tuple(node, border, radius); }
    template <class Builder>
    void children(Builder& b) const {
        std::apply([&](auto... c) { b.spawn(std::move(c)...); }, caption.parts());
    }
};
KeyCapBundle key_cap(std::string caption);

// A text in one of the toolkit's faces, weight 400, line height 1.0 of its size.
ui::TextBundle text_node(std::string text, const ui::FontHandle& face, float size,
                         engine::ui::Color colour, float spacing = 0.0f);
// Monospaced figures of equal width (tabular digits), line height 1.0.
ui::TextBundle tabular_node(std::string text, float size, engine::ui::Color colour);

// A grey label of the given width, 24 px high.
ui::TextBundle label_text(std::string text, float width);

// One ">" child of the button per opacity, in order.
void arrow_glyphs(engine::ChildBuilder& button, const std::vector<float>& opacities);

}  // namespace vorl::menu
