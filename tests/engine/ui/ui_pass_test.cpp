// The UI pass drawn headless, checked at chosen pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/ui/draw.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/text_measure.hpp"
#include "engine/ui/ui_pass.hpp"
#include "support/ui_pass.hpp"

using namespace engine;
using namespace engine::ui;

namespace {

ui::UiPass& pass() {
    return test_support::headless_ui_pass();
}

struct Rgba {
    int r, g, b, a;
};

Rgba at(const image::Image& im, int x, int y) {
    const uint8_t* p = im.pixels.data() + (size_t(y) * im.width + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void expect_px(const image::Image& im, int x, int y, Rgba want, int tol = 3) {
    const Rgba got = at(im, x, y);
    EXPECT_NEAR(got.r, want.r, tol) << "at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tol) << "at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tol) << "at " << x << "," << y;
}

int to_u8(float linear) {
    return int(std::lround(linear_to_srgb(linear) * 255.0f));
}

NodeBox top_left_box(glm::vec2 pos, glm::vec2 size) {
    NodeBox b;
    b.size = size;
    b.transform = Affine2::translate(pos + size * 0.5f);
    return b;
}

const Rgba kBackground{0, 0, 0, 255};

TEST(UiPass, RoundedBorderedBoxClippedAndShadowed) {
    DrawList list;
    list.target_size = {64, 64};
    DrawListBuilder b(list);
    NodeBox box = top_left_box({8, 8}, {40, 40});
    box.border = {4, 4, 4, 4};
    BoxShadow shadow;
    shadow.shadows.push_back({Color::linear(1, 1, 1, 1), px(0), px(0), px(0), px(6)});
    const BackgroundColor bg{Color::srgb(1, 0, 0)};
    BorderColor border = BorderColor::all(Color::srgb(0, 0, 1));
    border.right = Color::srgb(0, 1, 1);  // one side of its own
    const BorderRadius radius = BorderRadius::all(px(12));
    b.node(box, {&bg, &border, &radius, &shadow, nullptr, nullptr}, {});
    // A second box, clipped to the left half of the target.
    NodeBox clipped = top_left_box({20, 52}, {40, 10});
    clipped.clip = {0, 0, 32, 64};
    b.background(clipped, {Color::srgb(0, 1, 0)}, glm::vec4(0));

    auto im = pass().draw_to_image(list, {0, 0, 0, 1});
    ASSERT_TRUE(im.ok()) << im.error().text;
    expect_px(*im, 28, 28, {255, 0, 0, 255});    // fill
    expect_px(*im, 28, 9, {0, 0, 255, 255});     // top border
    expect_px(*im, 9, 28, {0, 0, 255, 255});     // left border
    expect_px(*im, 46, 28, {0, 255, 255, 255});  // right border
    // The rounded corner leaves the box's corner pixel to the shadow: grey, neither fill nor
    // border, and the shadow fades out beyond the box.
    const Rgba corner = at(*im, 8, 8);
    EXPECT_LT(corner.b, 200);
    EXPECT_EQ(corner.r, corner.g);
    const Rgba near = at(*im, 28, 5), far = at(*im, 28, 1);
    EXPECT_GT(near.r, far.r);
    EXPECT_GT(near.r, 20);
    expect_px(*im, 60, 60, kBackground);
    // Clip: drawn left of x = 32, not right of it.
    expect_px(*im, 25, 57, {0, 255, 0, 255});
    expect_px(*im, 40, 57, kBackground);
}

TEST(UiPass, RotatedBoxAndMaterial) {
    DrawList list;
    list.target_size = {64, 64};
    DrawListBuilder b(list);
    NodeBox diamond = top_left_box({12, 12}, {28, 28});
    diamond.transform = diamond.transform.then(Affine2::scale_rotate({1, 1}, 3.14159265f / 4));
    b.background(diamond, {kWhite}, glm::vec4(0));

    const MaterialSource tint{"test_tint", R"(
layout(std140) uniform Material { vec4 colour; };
void main() { out_color = vec4(colour.rgb, uv.x < 0.5 ? 1.0 : 0.0); }
)"};
    const float colour[4] = {0, 0.5f, 1, 1};
    uint8_t bytes[16];
    std::memcpy(bytes, colour, 16);
    b.material(top_left_box({44, 44}, {16, 16}), tint, bytes, glm::vec4(0));
    // A program that does not compile is reported, and the rest is still drawn.
    b.material(top_left_box({0, 44}, {8, 8}), {"broken", "void main() { nonsense }"}, {},
               glm::vec4(0));

    auto im = pass().draw_to_image(list, {0, 0, 0, 1});
    ASSERT_FALSE(im.ok());
    EXPECT_NE(im.error().text.find("broken"), std::string::npos);

    list.cmds.pop_back();
    im = pass().draw_to_image(list, {0, 0, 0, 1});
    ASSERT_TRUE(im.ok()) << im.error().text;
    expect_px(*im, 26, 26, {255, 255, 255, 255});
    expect_px(*im, 14, 14, kBackground);  // the unrotated box's corner is outside the diamond
    expect_px(*im, 26, 8, {255, 255, 255, 255});  // the diamond's top tip reaches above it
    expect_px(*im, 47, 50, {0, to_u8(0.5f), 255, 255});
    expect_px(*im, 56, 50, kBackground);
}

// A white image with its bottom-right corner cut away by a 45-degree line, like the panels'.
image::Image notch_image(int size, int cut) {
    image::Image im;
    im.width = im.height = uint32_t(size);
    im.pixels.assign(size_t(size) * size * 4, 255);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (x + y + 1 > 2 * size - cut) im.pixels[(size_t(y) * size + x) * 4 + 3] = 0;
        }
    }
    return im;
}

// The panel: a dark box holding a gradient band, a nine-sliced card and two lines of text.
TEST(UiPass, PanelWithGradientNineSliceAndText) {
    TextEngine text;
    install_ui_fonts(text.fonts());
    TextBlock block;
    TextStyle style;
    style.font = FONT_BOLD;
    style.size = 18;
    style.color = {1, 1, 1, 1};
    block.sections.push_back({"HELLO\nWORLD", style});

    LayoutTree tree;
    Node panel;
    panel.width = px(200);
    panel.flex_direction = FlexDirection::Column;
    panel.padding = UiRect::all(px(10));
    panel.row_gap = px(6);
    const NodeId root = tree.add(panel);
    Node band;
    band.height = px(20);
    const NodeId band_id = tree.add(band);
    Node card;
    card.width = px(120);
    card.height = px(40);
    const NodeId card_id = tree.add(card);
    const NodeId text_id = tree.add();
    tree.set_measure(text_id,
                     [&](const MeasureInput& in) { return measure_text(text, block, in); });
    for (NodeId n : {band_id, card_id, text_id}) tree.add_child(root, n);
    ASSERT_TRUE(tree.compute(root, 220, 160));
    const Layout& lt = tree.layout(text_id);
    ASSERT_GT(lt.height, 30);  // two lines

    DrawList list;
    list.target_size = {220, 160};
    list.atlas_pages = &text.atlas().pages();
    DrawListBuilder b(list);
    auto box_of = [&](NodeId id) {
        const Layout& l = tree.layout(id);
        const Layout& r = tree.layout(root);
        const float x = (id == root ? 0 : r.x) + l.x, y = (id == root ? 0 : r.y) + l.y;
        return top_left_box({x, y}, {l.width, l.height});
    };
    b.background(box_of(root), {Color::srgb_u8(20, 20, 24)}, glm::vec4(0));
    BackgroundGradient g;
    g.gradients.push_back(Gradient::of(
        LinearGradient{3.14159265f / 2, {{Color::srgb(0, 0, 0)}, {Color::srgb(1, 1, 1)}}}));
    b.gradients(box_of(band_id), g, glm::vec4(0));

    ASSERT_TRUE(pass().set_image(77, notch_image(40, 16)).ok());
    ImageNode img;
    img.image = 77;
    img.color = Color::srgb(1, 0.416f, 0.122f);
    img.mode = ImageMode::Sliced;
    img.slicer = {16, 16, 16, 16};
    img.slicer.max_corner_scale = 0.5f;  // the 16 px cut shows as 8 px
    b.image(box_of(card_id), img, {40, 40}, glm::vec4(0));

    const TextLayoutInfo info = text.layout(block, lt.width, 1);
    ASSERT_EQ(info.lines.size(), 2u);
    std::vector<GlyphQuad> quads;
    append_glyph_quads(info, block, {0, 0}, nullptr, quads);
    const NodeBox tb = box_of(text_id);
    b.glyphs(tb, -tb.size * 0.5f, quads);

    auto im = pass().draw_to_image(list, {0, 0, 0, 1});
    ASSERT_TRUE(im.ok()) << im.error().text;

    // Gradient band (10, 10) 180 × 20: black at the left, white at the right, Oklab's mid grey
    // half-way.
    const int band_y = 20;
    expect_px(*im, 10, band_y, {0, 0, 0, 255}, 4);
    expect_px(*im, 189, band_y, {255, 255, 255, 255}, 4);
    const ColorStop stops[] = {{Color::srgb(0, 0, 0)}, {Color::srgb(1, 1, 1)}};
    const int mid = to_u8(sample_stops(resolve_stops(stops, 200, 1), 0.5f).r);
    EXPECT_NEAR(at(*im, 99, band_y).r, mid, 4);  // pixel centre 99.5: t = 0.497
    EXPECT_GT(std::abs(mid - 188), 40);          // not a linear-light mix (0.5 linear is 188)

    // Nine-slice card at (10, 36) 120 × 40: orange inside, the notch corner shows the panel.
    const Rgba orange{255, 106, 31, 255};
    expect_px(*im, 70, 56, orange);
    expect_px(*im, 11, 37, orange);
    expect_px(*im, 128, 74, {20, 20, 24, 255});
    expect_px(*im, 128, 56, orange);  // the right edge slice stretches, no cut there

    // Text: white pixels on each line's band, and none to the right of the words.
    const int tx = int(tree.layout(root).x + lt.x), ty = int(tree.layout(root).y + lt.y);
    for (const TextLine& line : info.lines) {
        int bright = 0;
        for (int y = ty + int(line.top); y < ty + int(line.top + line.height); ++y) {
            for (int x = tx; x < tx + int(line.width) + 1; ++x) {
                const auto p = at(*im, x, y);
                bright += p.r > 200 && p.g > 200 && p.b > 200;
            }
        }
        EXPECT_GT(bright, 20) << "line at " << line.top;
    }
    const int right = tx + int(std::max(info.lines[0].width, info.lines[1].width)) + 4;
    for (int y = ty; y < ty + int(lt.height); ++y) expect_px(*im, right, y, {20, 20, 24, 255});
}

// Pixels that add nothing (an image's clear texel, a glyph's empty coverage) keep the target's
// bytes, and faint ones (alpha 24 of 255) still blend: the pass may skip the blend only where the
// premultiplied colour is all zero.
TEST(UiPass, ClearTexelsKeepTheTargetAndFaintOnesBlend) {
    std::vector<AtlasPage> pages(1);
    pages[0].width = 2;
    pages[0].height = 1;
    pages[0].pixels = {0, 24};
    image::Image im;
    im.width = 2;
    im.height = 1;
    im.pixels = {255, 255, 255, 0, 255, 255, 255, 24};
    image::Sampler nearest;
    nearest.mag = nearest.min = image::Filter::Nearest;
    nearest.mipmaps = false;
    im.sampler = nearest;
    ASSERT_TRUE(pass().set_image(78, im).ok());

    DrawList list;
    list.target_size = {16, 16};
    list.atlas_pages = &pages;
    // Each command shows one texel (its centre) over an 8 x 8 square.
    auto square = [&](DrawKind kind, ImageId image, float texel_u, glm::vec2 corner) {
        DrawCmd c;
        c.kind = kind;
        c.size = {8, 8};
        c.transform = Affine2::translate(corner + glm::vec2(4));
        c.color = {1, 1, 1, 1};
        c.image = image;
        c.uv_min = c.uv_max = {texel_u, 0.5f};
        list.cmds.push_back(c);
    };
    square(DrawKind::Glyph, kAtlasPageBase, 0.25f, {0, 0});
    square(DrawKind::Glyph, kAtlasPageBase, 0.75f, {8, 0});
    square(DrawKind::Box, 78, 0.25f, {0, 8});
    square(DrawKind::Box, 78, 0.75f, {8, 8});
    auto drawn = pass().draw_to_image(list, {0.5f, 0.5f, 0.5f, 1});
    ASSERT_TRUE(drawn.ok()) << drawn.error().text;
    const int grey = to_u8(0.5f), faint = to_u8(0.5f + 0.5f * 24.0f / 255.0f);
    ASSERT_GT(faint, grey + 4);
    for (int y : {4, 12}) {
        expect_px(*drawn, 4, y, {grey, grey, grey, 255}, 0);
        expect_px(*drawn, 12, y, {faint, faint, faint, 255}, 2);
    }
}

}  // namespace

// A translucent background darkens what is under it (premultiplied "over"), in linear light.
TEST(UiPass, TranslucentBackgroundBlendsOver) {
    DrawList list;
    list.target_size = {16, 16};
    DrawListBuilder b(list);
    b.background(top_left_box({0, 0}, {16, 16}), {Color::srgb(0, 0, 0, 0.6f)}, glm::vec4(0));
    b.background(top_left_box({0, 0}, {8, 16}), {Color::srgb(1, 0, 0, 0.5f)}, glm::vec4(0));
    auto im = pass().draw_to_image(list, {0.5f, 0.5f, 0.5f, 1});
    ASSERT_TRUE(im.ok()) << im.error().text;
    const int dark = to_u8(0.5f * 0.4f);
    expect_px(*im, 12, 8, {dark, dark, dark, 255});
    const int half = to_u8(0.5f * 0.5f * 0.4f);
    expect_px(*im, 4, 8, {to_u8(0.5f + 0.5f * 0.5f * 0.4f), half, half, 255});
}
