#pragma once
// Builders of the pieces every screen is made of: the dark panel, the flat button, the numbered
// section header, the figure text style, the hazard strip and the segmented bar. Each returns a
// bundle of components (plain data) that the caller spawns, often with components of its own:
//     ui::spawn(commands, ui::panel_node(400, AlignItems::Center), MyPage{});
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

#include "engine/commands.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "ui/assets.hpp"
#include "ui/components.hpp"

namespace vorl::ui {

using engine::ui::AlignItems;
using engine::ui::BackgroundColor;
using engine::ui::ImageNode;
using engine::ui::Node;
using engine::ui::UiTransform;

struct PanelBundle {
    Node node;
    ImageNode image;
    auto parts() const { return std::tuple(node, image); }
};

struct CardBundle {
    engine::ui::Button button;
    Flat flat;
    UiTransform transform;
    Node node;
    ImageNode image;
    auto parts() const { return std::tuple(button, flat, transform, node, image); }
};

// A text node: the engine lays out and draws only entities with a Node.
struct TextBundle {
    Node node;
    engine::ui::Text text;
    engine::ui::TextFont font;
    engine::ui::TextColor color;
    engine::ui::LetterSpacing spacing;
    auto parts() const { return std::tuple(node, text, font, color, spacing); }
};

struct RuleBundle {
    Node node;
    ImageNode image;
    auto parts() const { return std::tuple(node, image); }
};

// The returned node is the row; its three children are spawned with it.
struct SectionHeaderBundle {
    Node row;
    TextBundle number;
    TextBundle title;
    RuleBundle rule;
    auto parts() const { return std::tuple(row); }
    template <class Builder>
    void children(Builder& b) const {
        std::apply([&](auto... c) { b.spawn(std::move(c)...); }, number.parts());
        std::apply([&](auto... c) { b.spawn(std::move(c)...); }, title.parts());
        std::apply([&](auto... c) { b.spawn(std::move(c)...); }, rule.parts());
    }
};

struct StripBundle {
    Node node;
    ImageNode image;
    auto parts() const { return std::tuple(node, image); }
};

struct CellBundle {
    Node node;
    BackgroundColor background;
    auto parts() const { return std::tuple(node, background); }
};

// A bar and its cells, spawned with it in order.
struct SegsBundle {
    Segs segs;
    Node node;
    std::uint32_t cells = 0;
    auto parts() const { return std::tuple(segs, node); }
    template <class Builder>
    void children(Builder& b) const {
        for (std::uint32_t i = 0; i < cells; ++i)
            std::apply([&](auto... c) { b.spawn(std::move(c)...); }, cell(i).parts());
    }
    CellBundle cell(std::uint32_t index) const;
};

// A nine-sliced image: insets of the cut in image pixels, corners drawn at a quarter.
ImageNode sliced(ImageId image, Color tint, float sides, float top_bottom);
// The dark panel pages and overlays sit on: padding 22, a column with gaps of 10.
PanelBundle panel_node(float width, AlignItems align);
// The flat button: a `shape` image (a SliceShape number) cut at the size step nearest `size`.
CardBundle card_node(float width, float height, std::uint8_t shape, std::uint8_t size);
// "01 TITLE ////": a number, a display title and a hatched rule filling the row.
SectionHeaderBundle section_header(std::uint32_t number, std::string title);
// Monospaced figures of equal width (tabular digits).
engine::ui::TextFont font_tabular(float size);
// The hazard strip along the top edge of its parent; absolute, so it takes no room.
StripBundle wide_node();
// A bar of `cells` cells in `node` (the caller's size, gap and direction), `lit` of them lit.
SegsBundle segs(std::uint32_t cells, std::uint64_t lit, Node node);
// A text node in a font, size and colour, with letter spacing in pixels.
TextBundle text_node(std::string text, const FontHandle& font, float size, Color color,
                     float spacing = 0.0f);

// Of 4, 6, ..., 20 the nearest to `size`; a tie takes the smaller step.
std::uint8_t nearest_step(std::uint8_t size);
// "01" for 1, "123" for 123.
std::string two_digits(std::uint32_t number);

// Spawns a bundle (and the children it describes) with extra components, through Commands or
// a ChildBuilder.
template <class Spawner, class B, class... Extra>
engine::EntityCommands spawn(Spawner& spawner, const B& bundle, Extra... extra) {
    engine::EntityCommands e =
        std::apply([&](auto... c) { return spawner.spawn(std::move(c)..., std::move(extra)...); },
                   bundle.parts());
    if constexpr (requires(engine::ChildBuilder & b) { bundle.children(b); })
        e.with_children([&](engine::ChildBuilder& b) { bundle.children(b); });
    return e;
}

}  // namespace vorl::ui
