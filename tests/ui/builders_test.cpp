// The builders: what each bundle holds, and how the layout engine places the panel and strip.
#include <gtest/gtest.h>

#include "engine/ui/layout.hpp"
#include "ui/builders.hpp"

using namespace vorl::ui;
using engine::ui::ImageMode;
using engine::ui::LayoutTree;
using engine::ui::percent;
using engine::ui::px;

// 5 lies halfway between the steps 4 and 6 and goes to 4; 7, 13 and 19 are ties of the same kind.
// Sizes below the first step go up to 4, and those past the last stay at 20, even 255.
TEST(Builders, NearestStepPrefersTheSmallerOnATie) {
    struct Case {
        int size, step;
    };
    for (Case c : {Case{0, 4}, Case{3, 4}, Case{4, 4}, Case{5, 4}, Case{7, 6}, Case{13, 12},
                   Case{14, 14}, Case{19, 18}, Case{20, 20}, Case{21, 20}, Case{255, 20}})
        EXPECT_EQ(nearest_step(std::uint8_t(c.size)), c.step) << "size " << c.size;
}

// The shape number picks the image, 0 for the notch, 1 for two corners and 2 for the slant, and
// the size is first moved to a step, as 13 to 12. The side insets are four times the step: 14
// gives 56.
TEST(Builders, CardNodeImageAndInsets) {
    struct Case {
        float w, h;
        int shape, size;
        SliceShape image_shape;
        int step;
        float sides, top_bottom;
    };
    // A slant has no top or bottom inset, because its diagonal runs over the full height of the
    // image and has to stretch as one piece. The other shapes keep their corners apart on all four
    // sides.
    for (const Case& c : {Case{236, 76, 2, 14, SliceShape::Slant, 14, 56, 0},
                          Case{30, 30, 2, 8, SliceShape::Slant, 8, 32, 0},
                          Case{30, 30, 0, 13, SliceShape::Notch, 12, 48, 48},
                          Case{120, 40, 1, 255, SliceShape::TwoCorners, 20, 80, 80}}) {
        const CardBundle b = card_node(c.w, c.h, std::uint8_t(c.shape), std::uint8_t(c.size));
        EXPECT_EQ(b.node.width, px(c.w));
        EXPECT_EQ(b.node.height, px(c.h));
        EXPECT_EQ(b.node.align_items, AlignItems::Center);
        EXPECT_EQ(b.node.justify_content, engine::ui::JustifyContent::Center);
        EXPECT_EQ(b.image.image, slice_image(c.image_shape, std::uint8_t(c.step)));
        EXPECT_EQ(b.image.color, CARD);
        EXPECT_EQ(b.image.mode, ImageMode::Sliced);
        EXPECT_EQ(b.image.slicer.left, c.sides);
        EXPECT_EQ(b.image.slicer.right, c.sides);
        EXPECT_EQ(b.image.slicer.top, c.top_bottom);
        EXPECT_EQ(b.image.slicer.bottom, c.top_bottom);
        // The images are drawn at four pixels to a unit of size, so a scale of 0.25 brings an
        // inset of 56 back to 14.
        EXPECT_EQ(b.image.slicer.max_corner_scale, 0.25f);
        EXPECT_EQ(b.transform, engine::ui::UiTransform{});
    }
}

// Two digits are a minimum width: short numbers get a leading zero, and 123 is not cut.
TEST(Builders, SectionHeaderNumberTitleAndRule) {
    EXPECT_EQ(two_digits(1), "01");
    EXPECT_EQ(two_digits(12), "12");
    EXPECT_EQ(two_digits(123), "123");

    const SectionHeaderBundle h = section_header(1, "RULES");
    EXPECT_EQ(h.row.width, percent(100));
    EXPECT_EQ(h.row.column_gap, px(12));
    EXPECT_EQ(h.row.margin.bottom, px(6));
    EXPECT_EQ(h.number.text.text, "01");
    EXPECT_EQ(h.number.font.font, FONT_MONO);
    EXPECT_EQ(h.number.font.font_size, 13.0f);
    // The number is in the plain mono font, without the feature that font_tabular adds.
    EXPECT_TRUE(h.number.font.features.empty());
    EXPECT_EQ(h.number.color.color, glm::vec4(ACCENT.r, ACCENT.g, ACCENT.b, 1));
    EXPECT_EQ(h.title.text.text, "RULES");
    EXPECT_EQ(h.title.font.font, FONT_DISPLAY);
    EXPECT_EQ(h.title.font.font_size, 30.0f);
    EXPECT_EQ(h.title.spacing.px, 0.6f);
    EXPECT_EQ(h.rule.node.flex_grow, 1.0f);
    EXPECT_EQ(h.rule.image.image, HATCH);
    EXPECT_EQ(h.rule.image.mode, ImageMode::Tiled);
    // The hatch image itself is full white or clear, so its faintness in the rule comes from this
    // tint alone.
    EXPECT_FLOAT_EQ(h.rule.image.color.a, 0.09f);
}

// The OpenType feature tnum gives all digits the same width, so a number that changes does not
// shift the text around it.
TEST(Builders, FontTabularCarriesOnlyTnum) {
    const engine::ui::TextFont f = font_tabular(12);
    EXPECT_EQ(f.font, FONT_MONO);
    EXPECT_EQ(f.font_size, 12.0f);
    ASSERT_EQ(f.features.size(), 1u);
    EXPECT_EQ(f.features[0], engine::ui::FontFeature("tnum", 1));
}

TEST(Builders, PanelPadsAndSpacesItsChildren) {
    const PanelBundle p = panel_node(400, AlignItems::Center);
    EXPECT_EQ(p.image.image, slice_image(SliceShape::TwoCorners, 18));
    EXPECT_EQ(p.image.color, PANEL);
    // Four times the step 18, as for the cards.
    EXPECT_EQ(p.image.slicer.left, 72.0f);
    EXPECT_EQ(p.image.slicer.top, 72.0f);

    // The panel has a width but takes its height from its children, so the padding and the gap can
    // be read from the computed boxes. The layouts are valid only once compute has run on the
    // root.
    LayoutTree tree;
    const auto panel = tree.add(p.node);
    engine::ui::Node child;
    child.width = px(100);
    child.height = px(30);
    const auto a = tree.add(child), b = tree.add(child);
    tree.add_child(panel, a);
    tree.add_child(panel, b);
    tree.compute(panel, 1280, 720);
    EXPECT_EQ(tree.layout(panel).width, 400.0f);
    // This comes to 114: padding of 22 above and below, two children of 30 and one gap of 10.
    EXPECT_EQ(tree.layout(panel).height, 22 + 30 + 10 + 30 + 22.0f);
    EXPECT_EQ(tree.layout(a).y, 22.0f);
    // (400 - 100) / 2 = 150.
    EXPECT_EQ(tree.layout(a).x, 150.0f);  // centred across
    EXPECT_EQ(tree.layout(b).y, 22 + 30 + 10.0f);
}

// The strip sits at the panel's own corner, outside the padding of 22, and spans all 400 pixels.
// It must be positioned out of the flow for that.
TEST(Builders, StripLiesOnTheParentsTopEdgeWithoutTakingRoom) {
    const StripBundle s = wide_node();
    EXPECT_EQ(s.image.image, STRIPES);
    EXPECT_EQ(s.image.color, engine::ui::kWhite);
    EXPECT_EQ(s.image.mode, ImageMode::Tiled);

    LayoutTree tree;
    const auto panel = tree.add(panel_node(400, AlignItems::Stretch).node);
    const auto strip = tree.add(s.node);
    engine::ui::Node child;
    child.height = px(30);
    const auto content = tree.add(child);
    // The strip goes in first, where it would do the most harm: as an ordinary child of height 8
    // it would move the content down to 22 + 8 + 10 = 40.
    tree.add_child(panel, strip);
    tree.add_child(panel, content);
    tree.compute(panel, 1280, 720);
    EXPECT_EQ(tree.layout(strip).x, 0.0f);
    EXPECT_EQ(tree.layout(strip).y, 0.0f);
    EXPECT_EQ(tree.layout(strip).width, 400.0f);
    EXPECT_EQ(tree.layout(strip).height, 8.0f);
    EXPECT_EQ(tree.layout(content).y, 22.0f);  // not pushed down by the strip
}
