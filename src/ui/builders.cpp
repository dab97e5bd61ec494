/*
 * Fills in the component bundles of the common screen pieces; nothing is spawned here. Panels and
 * cards take a nine-sliced image, the header's rule and the hazard strip a tiled one, all named by
 * the fixed ids of the assets. A segmented bar keeps only its counts, and its cells are made one
 * by one when the bar is spawned.
 */
#include "ui/builders.hpp"

#include <algorithm>
#include <cstdlib>

namespace vorl::ui {

using engine::ui::FlexDirection;
using engine::ui::ImageMode;
using engine::ui::JustifyContent;
using engine::ui::percent;
using engine::ui::PositionType;
using engine::ui::px;
using engine::ui::UiRect;

namespace {

ImageNode tiled(ImageId image, Color tint) {
    ImageNode im;
    im.image = image;
    im.color = tint;
    im.mode = ImageMode::Tiled;
    im.tile_x = true;
    im.tile_y = true;
    im.stretch_value = 1.0f;
    return im;
}

}  // namespace

ImageNode sliced(ImageId image, Color tint, float sides, float top_bottom) {
    ImageNode im;
    im.image = image;
    im.color = tint;
    im.mode = ImageMode::Sliced;
    im.slicer.left = sides;
    im.slicer.right = sides;
    im.slicer.top = top_bottom;
    im.slicer.bottom = top_bottom;
    // An inset of 72 image pixels is thus drawn at most 18 logical pixels wide.
    im.slicer.max_corner_scale = 0.25f;
    return im;
}

// The steps ascend and only a strictly smaller distance replaces the best, so 7 stays at 6 rather
// than moving to 8. Sizes outside the range end at 4 or 20.
std::uint8_t nearest_step(std::uint8_t size) {
    std::uint8_t best = SLICE_SIZES[0];
    for (std::uint8_t step : SLICE_SIZES)
        if (std::abs(int(step) - int(size)) < std::abs(int(best) - int(size))) best = step;
    return best;
}

std::string two_digits(std::uint32_t number) {
    std::string s = std::to_string(number);
    return s.size() < 2 ? "0" + s : s;
}

PanelBundle panel_node(float width, AlignItems align) {
    PanelBundle b;
    b.node.width = px(width);
    b.node.padding = UiRect::all(px(22));
    b.node.flex_direction = FlexDirection::Column;
    b.node.row_gap = px(10);
    b.node.align_items = align;
    // The insets are 4 × the size of 18; change them together, or the cut corners get stretched.
    b.image = sliced(slice_image(SliceShape::TwoCorners, 18), PANEL, 72, 72);
    return b;
}

CardBundle card_node(float width, float height, std::uint8_t shape, std::uint8_t size) {
    CardBundle b;
    b.node.width = px(width);
    b.node.height = px(height);
    b.node.align_items = AlignItems::Center;
    b.node.justify_content = JustifyContent::Center;
    b.node.flex_direction = FlexDirection::Row;
    // Images exist only for the listed steps, so both the id and the insets must come from the
    // rounded size: a size of 13 takes step 12 and insets of 48.
    const std::uint8_t step = nearest_step(size);
    const auto kind = SliceShape(shape);
    const float inset = 4.0f * step;
    // A slant's image is only as high as its cut, so insets at top and bottom would overlap. With
    // none, the sloping edge stretches over the card's whole height.
    b.image =
        sliced(slice_image(kind, step), CARD, inset, kind == SliceShape::Slant ? 0.0f : inset);
    return b;
}

SectionHeaderBundle section_header(std::uint32_t number, std::string title) {
    SectionHeaderBundle b;
    b.row.width = percent(100);
    b.row.column_gap = px(12);
    b.row.margin.bottom = px(6);
    b.row.align_items = AlignItems::Center;
    b.row.flex_direction = FlexDirection::Row;

    b.number.text.text = two_digits(number);
    b.number.font.font = FONT_MONO;
    b.number.font.font_size = 13;
    b.number.color.color = ACCENT.rgba();

    b.title.text.text = std::move(title);
    b.title.font.font = FONT_DISPLAY;
    b.title.font.font_size = 30;
    b.title.color.color = TEXT_LIGHT.rgba();
    b.title.spacing.px = 0.6f;

    b.rule.node.height = px(6);
    b.rule.node.margin.left = px(8);
    b.rule.node.margin.right = px(8);
    // The rule has no width of its own: it grows into what the number and the title leave of the
    // row.
    b.rule.node.flex_grow = 1;
    // The hatch is white, so the tint alone sets its colour, here a faint 9 % white.
    b.rule.image = tiled(HATCH, engine::ui::kWhite.with_alpha(0.09f));
    return b;
}

engine::ui::TextFont font_tabular(float size) {
    engine::ui::TextFont f;
    f.font = FONT_MONO;
    f.font_size = size;
    f.weight = 400;
    f.width = 1.0f;
    f.style = engine::ui::FontStyle::Normal;
    f.features = {engine::ui::FontFeature("tnum", 1)};
    f.smoothing = engine::ui::FontSmoothing::AntiAliased;
    return f;
}

StripBundle wide_node() {
    StripBundle b;
    b.node.position_type = PositionType::Absolute;
    b.node.left = px(0);
    b.node.top = px(0);
    b.node.width = percent(100);
    b.node.height = px(8);
    // The stripes carry their own colours, which a white tint leaves unchanged.
    b.image = tiled(STRIPES, engine::ui::kWhite);
    return b;
}

// With 3 lit, cells 0 to 2 get the accent. A count at or above the number of cells lights the
// whole bar, so nothing needs clamping.
CellBundle SegsBundle::cell(std::uint32_t index) const {
    CellBundle c;
    c.node.height = percent(100);
    // No width is set: in a row the cells share the bar's length equally.
    c.node.flex_grow = 1;
    c.background.color = index < segs.lit ? ACCENT : SEG_OFF;
    return c;
}

SegsBundle segs(std::uint32_t cells, std::uint64_t lit, Node node) {
    SegsBundle b;
    b.segs.lit = lit;
    b.node = std::move(node);
    b.cells = cells;
    return b;
}

TextBundle text_node(std::string text, const FontHandle& font, float size, Color color,
                     float spacing) {
    // The node keeps its defaults; a caller who wants margins or a position sets them on the
    // returned bundle before spawning it.
    TextBundle b;
    b.text.text = std::move(text);
    b.font.font = font;
    b.font.font_size = size;
    b.color.color = {color.r, color.g, color.b, color.a};
    b.spacing.px = spacing;
    return b;
}

}  // namespace vorl::ui
