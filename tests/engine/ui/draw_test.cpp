/*
 * Checks the colour and gradient maths directly, then the draw commands that DrawListBuilder
 * appends to a DrawList. The command tests share one path: box_of makes a NodeBox, a builder call
 * turns it and a style part into entries in list.cmds, and the test reads sizes, centres, UVs and
 * parameters back. Commands are looked up by index, so their order is part of what is checked.
 * Ramps, materials and uniform bytes sit in the same list and are checked along with the commands.
 */
#include "engine/ui/draw.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/text.hpp"

using namespace engine::ui;

namespace {

constexpr float kPi = 3.14159265f;

void expect_vec(glm::vec4 got, glm::vec4 want, float tol = 1e-3f) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

// The transform places the centre, so a 200 × 100 box is moved by (100, 50). The size is already
// in target pixels; scale is stored for values that still need it and does not enlarge the box.
NodeBox box_of(glm::vec2 size, float scale = 1) {
    NodeBox b;
    b.size = size;
    b.transform = Affine2::translate(size * 0.5f);  // top-left at the target's origin
    b.scale = scale;
    return b;
}

TEST(Draw, OklabRoundTripsAndWhiteIsNeutral) {
    const Oklab white = linear_to_oklab({1, 1, 1});
    EXPECT_NEAR(white.l, 1, 1e-4f);
    EXPECT_NEAR(white.a, 0, 1e-4f);
    EXPECT_NEAR(white.b, 0, 1e-4f);
    const glm::vec3 c(0.8f, 0.2f, 0.05f);
    const glm::vec3 back = oklab_to_linear(linear_to_oklab(c));
    EXPECT_NEAR(back.r, c.r, 1e-4f);
    EXPECT_NEAR(back.g, c.g, 1e-4f);
    EXPECT_NEAR(back.b, c.b, 1e-4f);
}

TEST(Draw, StopPositionsResolveAutosPixelsAndBackwardsStops) {
    // The outer autos become 0 and 1. The second stop lands midway between 0 and 0.6, at 0.3; the
    // fourth lies behind its predecessor and is raised to 0.6; the fifth is halfway from there to
    // 1, at 0.8.
    const ColorStop stops[] = {{kWhite, Auto},        {kWhite, Auto},
                               {kWhite, percent(60)}, {kWhite, px(20)},  // 20 of 200: 10 %
                               {kWhite, Auto},        {kWhite, Auto}};
    const auto r = resolve_stops(stops, 200, 1);
    const float want[] = {0, 0.3f, 0.6f, 0.6f, 0.8f, 1};
    // Fatal on purpose: a longer result would make the loop read past the end of want.
    ASSERT_EQ(r.size(), 6u);
    for (size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i].position, want[i], 1e-5f) << i;
}

TEST(Draw, StopsMixInOklabWithHintsAndHardStops) {
    const Color red = Color::linear(1, 0, 0), blue = Color::linear(0, 0, 1);
    {
        const ColorStop s[] = {{red, percent(0)}, {blue, percent(100)}};
        const auto r = resolve_stops(s, 100, 1);
        const glm::vec4 mid = sample_stops(r, 0.5f);
        const Oklab a = linear_to_oklab({1, 0, 0}), b = linear_to_oklab({0, 0, 1});
        const glm::vec3 want = oklab_to_linear({(a.l + b.l) / 2, (a.a + b.a) / 2, (a.b + b.b) / 2});
        expect_vec(mid, glm::vec4(want, 1));
        // Not the plain RGB average.
        EXPECT_GT(std::abs(mid.r - 0.5f) + std::abs(mid.b - 0.5f), 0.05f);
        // Outside 0 to 1 the end colours hold; nothing is extrapolated.
        expect_vec(sample_stops(r, -1), {1, 0, 0, 1});
        expect_vec(sample_stops(r, 2), {0, 0, 1, 1});
    }
    {
        // A hint of 0.25: the half-way mix sits at a quarter of the segment.
        const ColorStop s[] = {{red, percent(0), 0.25f}, {blue, percent(100)}};
        const ColorStop lin[] = {{red, percent(0)}, {blue, percent(100)}};
        expect_vec(sample_stops(resolve_stops(s, 100, 1), 0.25f),
                   sample_stops(resolve_stops(lin, 100, 1), 0.5f));
    }
    {
        // Hard stop: two stops at 50 %.
        const ColorStop s[] = {
            {red, percent(0)}, {red, percent(50)}, {blue, percent(50)}, {blue, percent(100)}};
        // Sampled just beside the jump, so the test does not fix which colour wins at exactly 0.5.
        const auto r = resolve_stops(s, 100, 1);
        expect_vec(sample_stops(r, 0.49f), {1, 0, 0, 1});
        expect_vec(sample_stops(r, 0.51f), {0, 0, 1, 1});
    }
    {
        // Premultiplied: fading white to transparent black stays white, it only fades.
        const ColorStop s[] = {{Color::linear(1, 1, 1, 1), percent(0)},
                               {Color::linear(0, 0, 0, 0), percent(100)}};
        // The result comes back with alpha divided out: a straight mix of the two colours would
        // have darkened it.
        const glm::vec4 mid = sample_stops(resolve_stops(s, 100, 1), 0.5f);
        expect_vec(mid, {1, 1, 1, 0.5f});
    }
}

TEST(Draw, LinearAndRadialGradientGeometry) {
    DrawList list;
    DrawListBuilder b(list);
    BackgroundGradient g;
    // The expected parameters are the direction (1, 0), then the reciprocal of the 200 px gradient
    // length.
    g.gradients.push_back(Gradient::of(LinearGradient{kPi / 2, {{kBlack}, {kWhite}}}));
    RadialGradient closest;
    closest.size = RadialSize::ClosestCorner;
    closest.center_x = percent(25);
    closest.stops = {{kBlack}, {kWhite}};
    g.gradients.push_back(Gradient::of(closest));
    // The copy keeps the closest-corner size, but its centre moves back to the middle. A corner is
    // then (100, 50) away, and radii of 100√2 and 50√2 give 0.5 + 0.5 = 1, so the corner lies on
    // the ellipse.
    RadialGradient ellipse = closest;
    ellipse.center_x = percent(50);
    ellipse.ellipse = true;
    g.gradients.push_back(Gradient::of(ellipse));
    b.gradients(box_of({200, 100}), g, glm::vec4(0));
    ASSERT_EQ(list.cmds.size(), 3u);
    // Each gradient gets its own ramp here, although all three run from black to white.
    EXPECT_EQ(list.ramp_count(), 3);

    // π/2 runs left to right over the width.
    expect_vec(list.cmds[0].gradient_params, {1, 0, 1.0f / 200, 0});
    // Centre at (50, 50): the closest corner is 50√2 away; box-local centre is (-50, 0).
    const float r = 50 * std::sqrt(2.0f);
    expect_vec(list.cmds[1].gradient_params, {-50, 0, 1 / r, 1 / r}, 1e-5f);
    // The ellipse keeps the node's aspect and passes through the corners.
    expect_vec(list.cmds[2].gradient_params,
               {0, 0, 1 / (100 * std::sqrt(2.0f)), 1 / (50 * std::sqrt(2.0f))}, 1e-5f);
    // Ramps run from the first stop to the last.
    const glm::vec4* ramp = list.ramps.data();
    EXPECT_LT(ramp[0].r, 0.01f);
    EXPECT_GT(ramp[kRampWidth - 1].r, 0.99f);
}

TEST(Draw, NineSliceCornersKeepTheirScaleAndFit) {
    ImageNode img;
    img.mode = ImageMode::Sliced;
    img.slicer = {16, 16, 16, 16};
    // Caps the corners at a quarter of their image size, which leaves 100 - 2 × 4 = 92 px for the
    // centre. The UVs still follow the image: 16 / 40 = 0.4 and 24 / 40 = 0.6.
    img.slicer.max_corner_scale = 0.25f;
    {
        DrawList list;
        DrawListBuilder(list).image(box_of({100, 40}), img, {40, 40}, glm::vec4(0));
        ASSERT_EQ(list.cmds.size(), 9u);
        const DrawCmd& tl = list.cmds[0];
        EXPECT_FLOAT_EQ(tl.size.x, 4);  // 16 image px × 0.25
        EXPECT_FLOAT_EQ(tl.size.y, 4);
        EXPECT_FLOAT_EQ(tl.transform.translation.x, 2);
        EXPECT_FLOAT_EQ(tl.uv_max.x, 0.4f);
        const DrawCmd& centre = list.cmds[4];
        EXPECT_FLOAT_EQ(centre.size.x, 92);
        EXPECT_FLOAT_EQ(centre.uv_min.x, 0.4f);
        EXPECT_FLOAT_EQ(centre.uv_max.x, 0.6f);
        const DrawCmd& br = list.cmds[8];
        EXPECT_FLOAT_EQ(br.transform.translation.x, 98);
        EXPECT_FLOAT_EQ(br.transform.translation.y, 38);
    }
    {
        // At UI scale 2 the corners double; in a box too small they shrink to fit.
        DrawList list;
        // The corners want 16 × 0.25 × 2 = 8 px, but two of them need 16 px in a width of 12. Both
        // axes shrink by 12 / 16 to 6 px, even though the height has room, so corners keep their
        // aspect.
        DrawListBuilder(list).image(box_of({12, 40}, 2), img, {40, 40}, glm::vec4(0));
        EXPECT_FLOAT_EQ(list.cmds[0].size.x, 6);
        EXPECT_FLOAT_EQ(list.cmds[0].size.y, 6);
        EXPECT_EQ(list.cmds.size(), 6u);  // the empty centre column is dropped
    }
}

TEST(Draw, TilingSourceRectAndFlip) {
    ImageNode img;
    img.mode = ImageMode::Tiled;
    // The 28 × 14 source fits 5 × 2 times into 140 × 28. Repetition is carried by the tile count
    // of a single command, and the UVs span the source only: 28 / 56 to 1 across, swapped by the
    // flip.
    img.rect = ImageRect{28, 0, 28, 14};
    img.flip_x = true;
    DrawList list;
    DrawListBuilder(list).image(box_of({140, 28}), img, {56, 28}, glm::vec4(0));
    ASSERT_EQ(list.cmds.size(), 1u);
    const DrawCmd& c = list.cmds[0];
    EXPECT_FLOAT_EQ(c.tiles.x, 5);
    EXPECT_FLOAT_EQ(c.tiles.y, 2);
    EXPECT_FLOAT_EQ(c.uv_min.x, 1.0f);  // flipped
    EXPECT_FLOAT_EQ(c.uv_max.x, 0.5f);
    EXPECT_FLOAT_EQ(c.uv_max.y, 0.5f);
}

TEST(Draw, NodeTransformRotatesAboutTheCentreAndChildrenInherit) {
    Layout parent_l;
    parent_l.x = 100;
    parent_l.y = 50;
    parent_l.width = 40;
    parent_l.height = 20;
    UiTransform t;
    t.rotation = kPi / 2;
    t.translation_x = percent(50);  // 20 px
    const Affine2 root = Affine2::translate({400, 300});
    // Layout positions count from the parent's top-left corner while transforms work from centres,
    // so half of the 800 × 600 parent size cancels the (400, 300) of the root.
    const Affine2 p = node_transform(root, {800, 600}, parent_l, &t, 1);
    // Centre at (120, 60) moved 20 px right; local +x now points down.
    const glm::vec2 c = p.apply({0, 0});
    EXPECT_NEAR(c.x, 140, 1e-4f);
    EXPECT_NEAR(c.y, 60, 1e-4f);
    const glm::vec2 right = p.apply({10, 0});
    EXPECT_NEAR(right.x, 140, 1e-4f);
    EXPECT_NEAR(right.y, 70, 1e-4f);

    Layout child_l;
    child_l.x = 20;  // centre 5 px right of the parent's centre
    child_l.width = 10;
    child_l.height = 20;
    // The child's centre is (25, 10) in the parent, whose own centre is (20, 10). The offset (5,
    // 0) turns with the parent into (0, 5), hence y = 65.
    const Affine2 ch = node_transform(p, {40, 20}, child_l, nullptr, 1);
    const glm::vec2 cc = ch.apply({0, 0});
    EXPECT_NEAR(cc.x, 140, 1e-4f);
    EXPECT_NEAR(cc.y, 65, 1e-4f);

    const auto inv = ch.inverse();
    ASSERT_TRUE(inv);
    const glm::vec2 back = inv->apply(cc);
    EXPECT_NEAR(back.x, 0, 1e-4f);
    EXPECT_NEAR(back.y, 0, 1e-4f);
    // A zero scale flattens one axis, so no inverse exists and the result is empty.
    EXPECT_FALSE(Affine2::scale_rotate({0, 1}, 0).inverse());
}

TEST(Draw, NodeOrderShadowBackgroundGradientImageBorder) {
    DrawList list;
    DrawListBuilder b(list);
    NodeBox box = box_of({50, 30});
    box.border = {2, 2, 2, 2};
    const BackgroundColor bg{Color::srgb(0.5f, 0.5f, 0.5f, 0.5f)};
    const BorderColor bc = BorderColor::all(kWhite);
    const BorderRadius br = BorderRadius::all(px(40));  // limited to half the short side
    BoxShadow sh;
    // Spread 5 grows each side, so 50 × 30 becomes 60 × 40, and the offset moves the centre from
    // (25, 15) to (28, 19). Blur is passed on separately and does not change the size.
    sh.shadows.push_back({kBlack, px(3), px(4), px(5), px(8)});
    sh.shadows.push_back({kTransparent});  // invisible: skipped
    BackgroundGradient gr;
    gr.gradients.push_back(Gradient::of(LinearGradient{0, {{kBlack}, {kWhite}}}));
    const ImageNode img;
    // The callback supplies image sizes, here 1 × 1 for any id. One call must yield shadow,
    // background, gradient, image and border in that order, so that later parts cover earlier
    // ones.
    b.node(box, {&bg, &bc, &br, &sh, &gr, &img}, [](ImageId) { return glm::vec2(1, 1); });
    ASSERT_EQ(list.cmds.size(), 5u);
    const DrawCmd& shadow = list.cmds[0];
    EXPECT_EQ(shadow.size, glm::vec2(60, 40));
    EXPECT_FLOAT_EQ(shadow.blur, 8);
    EXPECT_FLOAT_EQ(shadow.radius.x, 20);  // 15 + spread 5
    EXPECT_EQ(shadow.transform.translation, glm::vec2(28, 19));
    EXPECT_FLOAT_EQ(list.cmds[1].color.a, 0.5f);
    EXPECT_NEAR(list.cmds[1].color.r, srgb_to_linear(0.5f), 1e-6f);
    EXPECT_FLOAT_EQ(list.cmds[1].radius.x, 15);
    EXPECT_EQ(list.cmds[2].gradient, 0);
    EXPECT_EQ(list.cmds[3].image, kWhiteImage);
    EXPECT_EQ(list.cmds[4].border, glm::vec4(2));
    // The border command has a transparent fill; otherwise it would paint over the four parts
    // beneath it.
    EXPECT_EQ(list.cmds[4].color.a, 0);
}

TEST(Draw, GlyphQuadsScaleIntoTheBoxAndMaterialsShareSources) {
    DrawList list;
    DrawListBuilder b(list);
    GlyphQuad q;
    q.min = {1, 2};
    q.max = {5, 10};
    q.page = 3;
    q.color = {1, 1, 1, 0.5f};
    // The quad's centre (3, 6) and its size are scaled by 2, while the offset (-40, -40) is
    // applied unscaled.
    b.glyphs(box_of({100, 100}, 2), {-40, -40}, std::span(&q, 1));
    ASSERT_EQ(list.cmds.size(), 1u);
    EXPECT_EQ(list.cmds[0].kind, DrawKind::Glyph);
    EXPECT_EQ(list.cmds[0].image, atlas_page_image(3));
    EXPECT_EQ(list.cmds[0].size, glm::vec2(8, 16));
    EXPECT_EQ(list.cmds[0].transform.translation, glm::vec2(50 - 40 + 6, 50 - 40 + 12));

    // Equal sources share one entry, and the number stored in the command is 1 for the first
    // entry, not 0.
    const MaterialSource m{"metal", "void main() { out_color = vec4(1); }"};
    // 20 bytes is not a multiple of 16, so the second block cannot start right after the first and
    // has to be aligned.
    const uint8_t u1[20] = {1}, u2[4] = {2};
    b.material(box_of({10, 10}), m, u1, glm::vec4(0));
    b.material(box_of({10, 10}), m, u2, glm::vec4(0));
    EXPECT_EQ(list.materials.size(), 1u);
    EXPECT_EQ(list.cmds[1].material, 1u);
    EXPECT_EQ(list.cmds[2].uniform_offset % 16, 0u);
    EXPECT_EQ(list.uniforms[list.cmds[2].uniform_offset], 2);
}

}  // namespace
