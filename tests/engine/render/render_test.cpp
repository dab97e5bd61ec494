// Headless renders checked by pixel values at chosen points.
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <optional>

#include "engine/render/storage/mesh_storage.hpp"
#include "engine/render/storage/program_storage.hpp"
#include "render_fixture.hpp"

using namespace render_test;
using engine::image::Image;

namespace {

constexpr glm::vec4 kBlack(0, 0, 0, 1);

Frame frame_with(CameraView camera) {
    Frame f;
    f.cameras.push_back(std::move(camera));
    return f;
}

// A cube whose +Z face shows a texture with a red top row and a green bottom row, lit head-on.
struct CubeScene {
    TextureId target = make_target();
    MeshId cube = make_mesh(cuboid({2, 2, 2}));
    TextureId texture;
    Frame frame = frame_with(camera_at(target));

    CubeScene() {
        Image tex;
        tex.width = 2;
        tex.height = 2;
        tex.pixels = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
        engine::image::Sampler nearest;
        nearest.mag = nearest.min = engine::image::Filter::Nearest;
        nearest.mipmaps = false;
        tex.sampler = nearest;
        texture = *renderer().create_texture(tex);
        StandardSurface m;
        m.base_color_texture.texture = texture;
        m.perceptual_roughness = 1.0f;
        frame.items.push_back(item(cube, m));
        DirectionalLightItem sun;
        sun.direction = {0, 0, -1};
        sun.illuminance = 1500.0f;
        frame.directional_lights.push_back(sun);
        frame.cameras[0].ambient.brightness = 0.0f;
    }
};

// A bar from y = 0 to y = 2 facing +Z: the lower half follows joint 0, the upper half joint 1
// at y = 1, each vertex with `weight` on its joint.
MeshData two_bone_bar(float weight = 1.0f) {
    MeshData bar;
    for (float y : {0.0f, 1.0f, 2.0f}) {
        for (float x : {-0.2f, 0.2f}) {
            bar.positions.push_back({x, y, 0});
            bar.normals.push_back({0, 0, 1});
            bar.joints.push_back({y < 0.5f ? 0 : 1, 0, 0, 0});
            bar.weights.push_back({weight, 0, 0, 0});
        }
    }
    bar.indices = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
    return bar;
}

}  // namespace

TEST(Render, LitTexturedCube) {
    CubeScene scene;
    const Image lit = render(scene.frame, scene.target);
    // Background keeps the clear colour exactly; the face shows the texture the right way up.
    EXPECT_EQ(px(lit, 2, 2), (Px{0, 0, 0, 255}));
    const Px top = px(lit, 32, 20), bottom = px(lit, 32, 44);
    EXPECT_GT(top[0], 150);
    EXPECT_LT(top[1], 30);
    EXPECT_GT(bottom[1], 150);
    EXPECT_LT(bottom[0], 30);
    // A Lambert surface under 1500 lux at the default exposure: 1500 / pi / 1000 of the colour.
    const float expected = 1500.0f / 3.14159265f * engine::render::exposure_from_ev100(9.7f);
    EXPECT_NEAR(top[0], srgb8(expected), 8);

    // Through the float picture and the final pass (no tonemapping): the same pixels.
    scene.frame.cameras[0].hdr = true;
    const Image via_hdr = render(scene.frame, scene.target);
    for (auto [x, y] : {std::pair{2u, 2u}, {32u, 20u}, {32u, 44u}, {20u, 32u}})
        EXPECT_PX_NEAR(px(via_hdr, x, y), px(lit, x, y), 1);
    scene.frame.cameras[0].hdr = false;

    // The same light from the side leaves the face dark.
    scene.frame.directional_lights[0].direction = {-1, 0, 0};
    const Image side = render(scene.frame, scene.target);
    EXPECT_LT(px(side, 32, 20)[0], 10);
    renderer().destroy_texture(scene.texture);
}

TEST(Render, TransparentQuadOverTheCubeBlendsInLinearLight) {
    CubeScene scene;
    const Image opaque = render(scene.frame, scene.target);
    // Listed first on purpose: transparent draws come after the opaque ones whatever the order.
    MeshId quad_mesh = make_mesh(quad({1, 1}));
    scene.frame.items.insert(scene.frame.items.begin(),
                             item(quad_mesh, unlit({1, 1, 1, 0.5f}, AlphaMode::Blend),
                                  glm::translate(glm::mat4(1), {0, 0, 1.5f})));
    const Image blended = render(scene.frame, scene.target);
    const Px under = px(opaque, 32, 28), over = px(blended, 32, 28);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(over[c], srgb8(0.5f + 0.5f * linear(under[c])), 2) << "channel " << c;
    EXPECT_EQ(px(blended, 32, 44), px(opaque, 32, 44));  // outside the quad
    EXPECT_EQ(over[3], 255);
}

TEST(Render, TransparentDrawsBackToFrontAndModesBlendAsNamed) {
    TextureId target = make_target(16, 16);
    MeshId q = make_mesh(quad({4, 4}));
    Frame f = frame_with(camera_at(target));
    auto at = [](float z) { return glm::translate(glm::mat4(1), {0, 0, z}); };
    // Near red first in the list; the far blue must still be drawn first.
    f.items.push_back(item(q, unlit({1, 0, 0, 0.5f}, AlphaMode::Blend), at(0.5f)));
    f.items.push_back(item(q, unlit({0, 0, 1, 0.5f}, AlphaMode::Blend), at(0.0f)));
    EXPECT_PX_NEAR(px(render(f, target), 8, 8), (Px{srgb8(0.5f), 0, srgb8(0.25f), 255}), 2);

    struct Case {
        AlphaMode mode;
        glm::vec4 color;
        float expected_red;  // over a linear 0.25 grey background
    };
    const Case cases[] = {
        {AlphaMode::Opaque, {0.5f, 0, 0, 0.1f}, 0.5f},
        {AlphaMode::Mask, {0.5f, 0, 0, 0.6f}, 0.5f},
        {AlphaMode::Mask, {0.5f, 0, 0, 0.4f}, 0.25f},  // below the cut-off: discarded
        {AlphaMode::Blend, {1, 0, 0, 0.5f}, 0.625f},
        {AlphaMode::Premultiplied, {0.5f, 0, 0, 0.5f}, 0.625f},
        {AlphaMode::Add, {0.5f, 0, 0, 0.5f}, 0.5f},
    };
    for (const Case& c : cases) {
        Frame g = frame_with(camera_at(target));
        g.cameras[0].clear_color = glm::vec4(0.25f, 0.25f, 0.25f, 1);
        g.items.push_back(item(q, unlit(c.color, c.mode)));
        EXPECT_NEAR(px(render(g, target), 8, 8)[0], srgb8(c.expected_red), 2)
            << "mode " << int(c.mode);
    }
}

// Each feature of the standard material, through the program built for it, against the value
// it must give: vertex colours, glow (exposed or not), two-sided lighting of a back face, and a
// draw lit by one nearby light beside a draw the light does not reach.
TEST(Render, StandardMaterialFeaturesGiveTheirValues) {
    TextureId target = make_target(16, 16);
    MeshData tinted = quad({4, 4});
    tinted.colors.assign(tinted.positions.size(), glm::vec4(0.5f, 1, 1, 1));
    MeshId coloured = make_mesh(tinted);
    MeshId q = make_mesh(quad({4, 4}));
    auto red_of = [&](MeshId mesh, StandardSurface m, glm::mat4 at = glm::mat4(1)) {
        Frame f = frame_with(camera_at(target));
        f.cameras[0].ambient.brightness = 0.0f;
        f.items.push_back(item(mesh, m, at));
        return px(render(f, target), 8, 8)[0];
    };
    StandardSurface white = unlit({1, 1, 1, 1});
    EXPECT_NEAR(red_of(coloured, white), srgb8(0.5f), 1);
    white.vertex_colors = false;
    EXPECT_EQ(red_of(coloured, white), 255);

    StandardSurface glow;  // lit, black, no light: only the glow is left
    glow.base_color = {0, 0, 0, 1};
    glow.emissive = {0.25f, 0, 0, 0};  // alpha 0: not scaled by the exposure
    EXPECT_NEAR(red_of(q, glow), srgb8(0.25f), 1);
    glow.emissive.a = 1.0f;  // exposed like the lights: 0.25 nits is next to nothing
    EXPECT_LE(red_of(q, glow), 1);

    // A quad turned away from the camera under a light from the camera's side: culled when
    // one-sided, lit through its flipped normal when two-sided.
    const glm::mat4 away = glm::rotate(glm::mat4(1), 3.14159265f, glm::vec3(0, 1, 0));
    auto lit_back = [&](bool two_sided) {
        Frame f = frame_with(camera_at(target));
        f.cameras[0].ambient.brightness = 0.0f;
        StandardSurface m;
        m.perceptual_roughness = 1.0f;
        m.double_sided = two_sided;
        f.items.push_back(item(q, m, away));
        DirectionalLightItem sun;
        sun.direction = {0, 0, -1};
        sun.illuminance = 1500.0f;
        f.directional_lights.push_back(sun);
        return px(render(f, target), 8, 8)[0];
    };
    EXPECT_EQ(lit_back(false), 0);
    EXPECT_GT(lit_back(true), 100);

    // Two quads side by side, a light in front of the left one only.
    TextureId wide = make_target(32, 16);
    MeshId small = make_mesh(quad({1, 1}));
    Frame f = frame_with(camera_at(wide));
    f.cameras[0].ambient.brightness = 0.0f;
    StandardSurface m;
    m.perceptual_roughness = 1.0f;
    f.items.push_back(item(small, m, glm::translate(glm::mat4(1), {-1.5f, 0, 0})));
    f.items.push_back(item(small, m, glm::translate(glm::mat4(1), {1.5f, 0, 0})));
    PointLightItem lamp;
    lamp.position = {-1.5f, 0, 0.5f};
    lamp.range = 1.0f;
    lamp.intensity = 4000.0f * 3.14159265f;
    f.point_lights = {lamp};
    const engine::image::Image two = render(f, wide);
    EXPECT_GT(px(two, 8, 8)[0], 100);
    EXPECT_EQ(px(two, 24, 8)[0], 0);
}

// A metal's reflection of a light 80 degrees off the view, seen along the surface's normal:
// black metal reflects only the share that grows with the fifth power of one less the cosine
// of half that angle, white metal all of it, so the black one under a light that much brighter
// looks the same. A fourth or a sixth power is several times too bright or too dark.
TEST(Render, FresnelRiseOfAMetalFollowsTheFifthPower) {
    TextureId target = make_target(15, 15);  // its middle pixel sees along the normal
    MeshId q = make_mesh(quad({4, 4}));
    const float angle = glm::radians(80.0f);
    const float rise = std::pow(1.0f - std::cos(angle / 2.0f), 5.0f);
    auto red_of = [&](float base, float illuminance) {
        Frame f = frame_with(camera_at(target));
        f.cameras[0].ambient.brightness = 0.0f;
        StandardSurface m;
        m.base_color = {base, base, base, 1};
        m.metallic = 1.0f;
        m.perceptual_roughness = 0.7f;
        f.items.push_back(item(q, m));
        DirectionalLightItem sun;
        sun.direction = {-std::sin(angle), 0, -std::cos(angle)};
        sun.illuminance = illuminance;
        f.directional_lights.push_back(sun);
        return px(render(f, target), 7, 7)[0];
    };
    const int white = red_of(1.0f, 8000.0f);
    ASSERT_GT(white, 60);
    ASSERT_LT(white, 200);
    EXPECT_NEAR(red_of(0.0f, 8000.0f / rise), white, 2);
}

TEST(Render, SkinnedTwoBoneMeshBendsAtItsJoint) {
    MeshId mesh = make_mesh(two_bone_bar());
    TextureId target = make_target();
    CameraView cam = camera_at(target);
    cam.transform = glm::translate(glm::mat4(1), {0, 1, 5});
    cam.projection = Orthographic{.height = 4.0f};
    Frame f = frame_with(cam);
    DrawItem d = item(mesh, unlit({1, 1, 1, 1}));
    d.transform = glm::translate(glm::mat4(1), {100, 0, 0});  // ignored when skinned
    const glm::mat4 elbow = glm::translate(glm::mat4(1), {0, 1, 0});
    d.joint_matrices = {glm::mat4(1), glm::mat4(1)};
    f.items.push_back(d);
    // World (x, y) to pixel: 16 pixels a unit, centred on (0, 1).
    auto at = [](const Image& im, float x, float y) {
        return px(im, uint32_t(32 + x * 16), uint32_t(32 - (y - 1) * 16))[0];
    };
    const Image straight = render(f, target);
    EXPECT_EQ(at(straight, 0, 1.6f), 255);
    EXPECT_EQ(at(straight, 0.6f, 1.0f), 0);

    // Joint 1 turned a quarter round Z: the upper half now points along +X.
    f.items[0].joint_matrices[1] =
        elbow * glm::rotate(glm::mat4(1), glm::radians(-90.0f), {0, 0, 1}) * glm::inverse(elbow);
    const Image bent = render(f, target);
    EXPECT_EQ(at(bent, 0, 1.6f), 0);
    EXPECT_EQ(at(bent, 0.6f, 1.0f), 255);
    EXPECT_EQ(at(bent, 0, 0.5f), 255);  // the lower half stays
}

TEST(Render, SkinnedDrawsAreLitAndCulledWhereTheirJointsPutThem) {
    // The bar's joints carry it to x = 10, in front of the camera and beside a short-range
    // lamp; its own transform (ignored when skinned) leaves it at the origin, out of sight.
    TextureId target = make_target();
    CameraView cam = camera_at(target);
    cam.transform = glm::translate(glm::mat4(1), {10, 1, 5});
    cam.projection = Orthographic{.height = 4.0f};
    cam.ambient.brightness = 0.0f;
    Frame f = frame_with(cam);
    StandardSurface lit;
    lit.perceptual_roughness = 1.0f;
    DrawItem d = item(make_mesh(two_bone_bar()), lit);
    const glm::mat4 there = glm::translate(glm::mat4(1), {10, 0, 0});
    d.joint_matrices = {there, there};
    f.items.push_back(d);
    PointLightItem lamp;
    lamp.position = {10, 1, 1};
    lamp.range = 2.0f;
    lamp.intensity = 4000.0f * 3.14159265f;
    f.point_lights = {lamp};
    const uint32_t x = 32, y = 24;  // world (10, 1.5)
    EXPECT_GT(px(render(f, target), x, y)[0], 100);
    EXPECT_EQ(renderer().stats().culled, 0u);

    // Carried out of sight by its joints, it is not drawn at all.
    const glm::mat4 away = glm::translate(glm::mat4(1), {-10, 0, 0});
    f.items[0].joint_matrices = {away, away};
    EXPECT_EQ(px(render(f, target), x, y)[0], 0);
    EXPECT_EQ(renderer().stats().culled, 1u);

    // Weights of one half, which do not blend: the bar is seen where it was, but shaded as
    // if at half its place (x = 5), outside anything its joints' matrices bound; a lamp there
    // lights it all the same.
    f.items[0] = item(make_mesh(two_bone_bar(0.5f)), lit);
    f.items[0].joint_matrices = {there, there};
    f.point_lights[0].position = {5, 0.75f, 1};
    EXPECT_GT(px(render(f, target), x, y)[0], 0);
}

TEST(Render, CamerasDrawInOrderIntoTheirViewports) {
    TextureId target = make_target(64, 32);
    MeshId q = make_mesh(quad({1, 1}));
    CameraView base = camera_at(target);
    base.clear_color = glm::vec4(1, 0, 0, 1);
    CameraView right = camera_at(target);
    right.order = 1;
    right.viewport = Viewport{{32, 0}, {32, 32}};
    right.clear_color = glm::vec4(0, 0, 1, 1);
    CameraView overlay = camera_at(target);
    overlay.order = 2;
    overlay.clear = false;
    overlay.projection = Orthographic{.height = 32.0f};
    overlay.layers = 2;
    Frame f;
    f.cameras = {overlay, right, base};  // the order field decides, not the list
    DrawItem green = item(q, unlit({0, 1, 0, 1}), glm::scale(glm::mat4(1), {8, 8, 1}));
    green.layers = 2;
    f.items.push_back(green);
    const Image im = render(f, target);
    EXPECT_EQ(px(im, 4, 16), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(im, 60, 16), (Px{0, 0, 255, 255}));
    EXPECT_EQ(px(im, 32, 16), (Px{0, 255, 0, 255}));
}

TEST(Render, LayersAndFrustumCulling) {
    TextureId target = make_target(16, 16);
    MeshId cube = make_mesh(cuboid({1, 1, 1}));
    Frame f = frame_with(camera_at(target));
    DrawItem other_layer = item(cube, unlit({1, 1, 1, 1}));
    other_layer.layers = 4;
    DrawItem behind = item(cube, unlit({1, 1, 1, 1}), glm::translate(glm::mat4(1), {0, 0, 10}));
    DrawItem behind_unculled = behind;
    behind_unculled.frustum_culling = false;
    f.items = {other_layer, behind, behind_unculled};
    const Image im = render(f, target);
    EXPECT_EQ(px(im, 8, 8), (Px{0, 0, 0, 255}));
    EXPECT_EQ(renderer().stats().draws, 1u);
    EXPECT_EQ(renderer().stats().culled, 1u);
}

TEST(Render, CaptureHoldsTheFrameRenderedAfterTheRequest) {
    TextureId target = make_target(8, 8);
    Frame f = frame_with(camera_at(target));
    auto frame_in = [&](glm::vec4 c) {
        f.cameras[0].clear_color = c;
        ASSERT_TRUE(renderer().render(f).ok());
    };
    frame_in({1, 0, 0, 1});
    const uint64_t first = renderer().request_capture(target);
    EXPECT_TRUE(renderer().poll_captures(true).empty());  // not before its frame is drawn
    frame_in({0, 1, 0, 1});
    const uint64_t second = renderer().request_capture(target);
    frame_in({0, 0, 1, 1});
    auto done = renderer().poll_captures(true);
    ASSERT_EQ(done.size(), 2u);
    std::sort(done.begin(), done.end(), [](auto& a, auto& b) { return a.id < b.id; });
    ASSERT_EQ(done[0].id, first);
    ASSERT_TRUE(done[0].pixels.ok());
    EXPECT_EQ(px(*done[0].pixels, 3, 3), (Px{0, 255, 0, 255}));
    ASSERT_EQ(done[1].id, second);
    EXPECT_EQ(px(*done[1].pixels, 3, 3), (Px{0, 0, 255, 255}));
    EXPECT_EQ(renderer().pending_captures(), 0u);

    // Captures copy at the end of the frame, after whatever was drawn over the cameras.
    const uint64_t third = renderer().request_capture(target);
    f.cameras[0].clear_color = {1, 1, 0, 1};
    ASSERT_TRUE(renderer().draw(f).ok());
    f.cameras[0].clear_color = {1, 0, 1, 1};  // stands for a pass drawn over the picture
    ASSERT_TRUE(renderer().draw(f).ok());
    renderer().end_frame();
    auto over = renderer().poll_captures(true);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].id, third);
    EXPECT_EQ(px(*over[0].pixels, 3, 3), (Px{255, 0, 255, 255}));

    // A capture of an image that is gone completes with an error.
    TextureId gone = make_target(4, 4);
    renderer().request_capture(gone);
    renderer().destroy_texture(gone);
    frame_in({0, 0, 0, 1});
    auto failed = renderer().poll_captures(true);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_FALSE(failed[0].pixels.ok());
}

TEST(Render, CustomMaterialAndFullScreenPass) {
    TextureId target = make_target(16, 16);
    MeshId q = make_mesh(quad({8, 8}));
    ShaderDesc desc;
    desc.label = "test_tint";
    desc.fragment = R"(
layout(std140) uniform Material { vec4 tint; };
uniform sampler2D tex;
void main() { out_color = tint * texture(tex, v_uv0); }
)";
    desc.textures = {"tex"};
    auto shader = renderer().create_shader(desc);
    ASSERT_TRUE(shader.ok()) << shader.error().text;
    CustomSurface m;
    m.shader = *shader;
    const float tint[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    m.uniforms.assign(reinterpret_cast<const uint8_t*>(tint),
                      reinterpret_cast<const uint8_t*>(tint) + sizeof tint);
    Frame f = frame_with(camera_at(target));
    f.items.push_back(item(q, m));
    EXPECT_PX_NEAR(px(render(f, target), 8, 8), (Px{srgb8(0.5f), srgb8(0.25f), 255, 255}), 1);

    // A pass writing uv.y to red: 0 at the top row, 1 at the bottom; green from its block.
    ShaderDesc pass;
    pass.label = "test_pass";
    pass.fullscreen = true;
    pass.fragment = R"(
layout(std140) uniform Params { vec4 green; };
void main() { out_color = vec4(uv.y, texture(screen, uv).g + green.g, 0.0, 1.0); }
)";
    auto pass_shader = renderer().create_shader(pass);
    ASSERT_TRUE(pass_shader.ok()) << pass_shader.error().text;
    const float green[4] = {0, 1, 0, 0};
    f.cameras[0].passes.push_back(
        {*pass_shader, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(green),
                                            reinterpret_cast<const uint8_t*>(green) + 16)});
    const Image passed = render(f, target);
    EXPECT_LT(px(passed, 8, 0)[0], srgb8(0.1f));
    EXPECT_GT(px(passed, 8, 15)[0], srgb8(0.9f));
    EXPECT_EQ(px(passed, 8, 8)[1], 255);
}

TEST(Render, ShaderErrorsReachTheHandler) {
    std::vector<std::string> seen;
    renderer().set_error_handler([&](const RenderError& e) {
        seen.push_back(e.text());
        return ErrorPolicy::Ignore;
    });
    ShaderDesc bad;
    bad.label = "test::Broken";
    bad.fragment = "void main() { out_color = vec4(1.0) }";
    auto s = renderer().create_shader(bad);
    EXPECT_FALSE(s.ok());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("test::Broken"), std::string::npos);
    EXPECT_NE(seen[0].find("compile"), std::string::npos);
    renderer().set_error_handler({});
}

TEST(Render, TonemappingCurvesOnAnHdrTarget) {
    TextureId target = make_target(8, 8);
    MeshId q = make_mesh(quad({8, 8}));
    struct Case {
        Tonemapping curve;
        float value;
        int expected;  // sRGB byte; -1: only in range and rising
    };
    const Case cases[] = {
        {Tonemapping::None, 3.0f, 255},
        {Tonemapping::Reinhard, 3.0f, srgb8(0.75f)},
        {Tonemapping::ReinhardLuminance, 1.0f, srgb8(0.5f)},
        {Tonemapping::AcesFitted, 1.0f, -1},
        {Tonemapping::AgX, 1.0f, -1},
        {Tonemapping::TonyMcMapface, 1.0f, -1},
        {Tonemapping::BlenderFilmic, 1.0f, -1},
        {Tonemapping::KhronosPbrNeutral, 0.5f, srgb8(0.5f - 0.04f)},
    };
    for (const Case& c : cases) {
        auto grey = [&](float v) {
            CameraView cam = camera_at(target);
            cam.hdr = true;
            cam.tonemapping = c.curve;
            Frame f = frame_with(cam);
            f.items.push_back(item(q, unlit({v, v, v, 1})));
            return px(render(f, target), 4, 4)[0];
        };
        const int mid = grey(c.value);
        if (c.expected >= 0) {
            EXPECT_NEAR(mid, c.expected, 2) << "curve " << int(c.curve);
        } else {
            EXPECT_GT(mid, 20) << "curve " << int(c.curve);
            EXPECT_LT(mid, 250) << "curve " << int(c.curve);
            EXPECT_LT(grey(0.05f), mid) << "curve " << int(c.curve);
            EXPECT_GT(grey(8.0f), mid) << "curve " << int(c.curve);
        }
    }
}

TEST(Render, MsaaAndFxaaSoftenEdges) {
    TextureId target = make_target(32, 32);
    MeshId q = make_mesh(quad({2, 2}));
    auto soft_pixels = [&](uint32_t msaa, bool fxaa) {
        CameraView cam = camera_at(target);
        cam.msaa = msaa;
        cam.fxaa = fxaa;
        Frame f = frame_with(cam);
        f.items.push_back(
            item(q, unlit({1, 1, 1, 1}), glm::rotate(glm::mat4(1), 0.5f, glm::vec3(0, 0, 1))));
        const Image im = render(f, target);
        int soft = 0;
        for (size_t i = 0; i < im.pixels.size(); i += 4)
            soft += im.pixels[i] > 10 && im.pixels[i] < 245;
        return soft;
    };
    EXPECT_EQ(soft_pixels(1, false), 0);
    EXPECT_GT(soft_pixels(2, false), 10);
    EXPECT_GT(soft_pixels(4, false), 10);
    EXPECT_GT(soft_pixels(1, true), 10);
    // A camera with a picture of its own: the passes after the scene average the samples.
    auto soft_hdr = [&](uint32_t msaa, bool bloom) {
        CameraView cam = camera_at(target);
        cam.msaa = msaa;
        cam.hdr = true;
        if (bloom) cam.bloom = Bloom{};
        Frame f = frame_with(cam);
        f.items.push_back(
            item(q, unlit({1, 1, 1, 1}), glm::rotate(glm::mat4(1), 0.5f, glm::vec3(0, 0, 1))));
        const Image im = render(f, target);
        int soft = 0;
        for (size_t i = 0; i < im.pixels.size(); i += 4)
            soft += im.pixels[i] > 10 && im.pixels[i] < 245;
        return soft;
    };
    EXPECT_EQ(soft_hdr(1, false), 0);
    EXPECT_GT(soft_hdr(2, false), 10);
    EXPECT_GT(soft_hdr(4, false), 10);
    EXPECT_GT(soft_hdr(4, true), 10);
}

// A shell around the camera that covers the whole view is drawn over every sample, so the
// picture needs no colour clear before it; one with a hole, one reaching past the far plane and
// one whose inner faces are culled leave the clear colour showing, not the last frame.
TEST(Render, ASkyAroundTheCameraCoversTheClearOnlyWhereItCoversTheView) {
    TextureId target = make_target(16, 16);
    MeshId box = make_mesh(cuboid({10, 10, 10}));
    MeshData holed = cuboid({10, 10, 10});
    std::vector<uint32_t> kept;  // without the face ahead of the camera
    for (size_t i = 0; i + 2 < holed.indices.size(); i += 3) {
        bool ahead = true;
        for (size_t k = 0; k < 3; ++k)
            ahead = ahead && holed.positions[holed.indices[i + k]].z < -4.9f;
        if (!ahead)
            kept.insert(kept.end(), holed.indices.begin() + i, holed.indices.begin() + i + 3);
    }
    ASSERT_LT(kept.size(), holed.indices.size());
    holed.indices = kept;
    MeshId open = make_mesh(holed);
    MeshId wall = make_mesh(quad({40, 40}));
    auto centre = [&](MeshId sky, bool double_sided, float far, uint32_t msaa) {
        CameraView cam = camera_at(target);
        cam.transform = glm::mat4(1.0f);  // at the centre, looking down -Z
        cam.projection = Perspective{1.0f, 0.1f, far};
        cam.hdr = true;
        cam.msaa = msaa;
        Frame before = frame_with(cam);  // leaves green in the camera's picture
        before.items.push_back(
            item(wall, unlit({0, 1, 0, 1}), glm::translate(glm::mat4(1), {0, 0, -3})));
        (void)render(before, target);
        StandardSurface blue = unlit({0, 0, 1, 1});
        blue.double_sided = double_sided;
        Frame f = frame_with(cam);
        f.items.push_back(item(sky, blue));
        return px(render(f, target), 8, 8);
    };
    for (uint32_t msaa : {1u, 4u}) {
        SCOPED_TRACE(msaa);
        EXPECT_PX_NEAR(centre(box, true, 100.0f, msaa), (Px{0, 0, 255, 255}), 1);
        EXPECT_PX_NEAR(centre(open, true, 100.0f, msaa), (Px{0, 0, 0, 255}), 1);
        EXPECT_PX_NEAR(centre(box, true, 4.0f, msaa), (Px{0, 0, 0, 255}), 1);
        EXPECT_PX_NEAR(centre(box, false, 100.0f, msaa), (Px{0, 0, 0, 255}), 1);
    }
}

// Under multisampling a sky around the camera is drawn first where everything else lies inside
// it: the picture is the one it gives drawn last, with soft edges against it, and what lies beyond
// it stays hidden (the sky is drawn last then). The camera is 1 m from the sky's near face, so a
// quad 6 m ahead lies inside it only by its corners.
TEST(Render, ASkyIsDrawnFirstOnlyWhereEverythingElseLiesInsideIt) {
    TextureId target = make_target(32, 32);
    const MeshData box = cuboid({10, 10, 10});
    MeshData inward = box;  // wound as a sky seen from inside may be
    for (size_t i = 0; i + 2 < inward.indices.size(); i += 3)
        std::swap(inward.indices[i + 1], inward.indices[i + 2]);
    MeshData dented = box;  // one corner pushed in: no longer convex
    for (glm::vec3& p : dented.positions)
        if (p == glm::vec3(5, 5, -5)) p = glm::vec3(2, 2, -2);
    MeshId sky = make_mesh(box);
    MeshId q = make_mesh(quad({2, 2}));
    MeshId wall = make_mesh(quad({40, 40}));
    auto draw = [&](std::optional<float> wall_at, uint32_t msaa) {
        CameraView cam = camera_at(target);
        cam.transform = glm::translate(glm::mat4(1), {0, 0, 4});
        cam.projection = Perspective{1.0f, 0.1f, 100.0f};
        cam.hdr = true;
        cam.msaa = msaa;
        Frame f = frame_with(cam);
        StandardSurface blue = unlit({0, 0, 1, 1});
        blue.double_sided = true;
        f.items.push_back(item(sky, blue));
        f.items.push_back(
            item(q, unlit({1, 0, 0, 1}),
                 glm::rotate(glm::translate(glm::mat4(1), {0, 0, -2}), 0.5f, glm::vec3(0, 0, 1))));
        if (wall_at)
            f.items.push_back(
                item(wall, unlit({0, 1, 0, 1}), glm::translate(glm::mat4(1), {0, 0, *wall_at})));
        const Image im = render(f, target);
        return std::pair(im, renderer().stats().backgrounds);
    };
    const auto [first, drawn_first] = draw(std::nullopt, 4);
    EXPECT_EQ(renderer().stats().draws, 2u);
    const auto [last, drawn_last] = draw(-8.0f, 4);  // beyond the sky's far face
    EXPECT_EQ(drawn_first, 1u);
    EXPECT_EQ(drawn_last, 0u);
    EXPECT_PX_NEAR(px(first, 16, 16), (Px{255, 0, 0, 255}), 1);
    EXPECT_PX_NEAR(px(first, 1, 1), (Px{0, 0, 255, 255}), 1);
    EXPECT_PX_NEAR(px(last, 1, 1), (Px{0, 0, 255, 255}), 1);
    int soft = 0, apart = 0;
    for (size_t i = 0; i < first.pixels.size(); ++i) {
        apart = std::max(apart, std::abs(int(first.pixels[i]) - int(last.pixels[i])));
        if (i % 4 == 0) soft += first.pixels[i] > 10 && first.pixels[i] < 245;
    }
    EXPECT_LE(apart, 1);
    EXPECT_GT(soft, 10);
    // A wall in front of the sky's far face that reaches out through its sides, and a picture
    // that is not multisampled: the sky is drawn last.
    EXPECT_EQ(draw(-4.0f, 4).second, 0u);
    EXPECT_EQ(draw(std::nullopt, 1).second, 0u);
    // So is it beside a skin whose weights do not blend, which has no bounds to tell.
    {
        CameraView cam = camera_at(target);
        cam.transform = glm::translate(glm::mat4(1), {0, 0, 4});
        cam.projection = Perspective{1.0f, 0.1f, 100.0f};
        cam.msaa = 4;
        Frame f = frame_with(cam);
        StandardSurface blue = unlit({0, 0, 1, 1});
        blue.double_sided = true;
        f.items.push_back(item(sky, blue));
        DrawItem bar = item(make_mesh(two_bone_bar(0.5f)), unlit({1, 0, 0, 1}));
        bar.joint_matrices = {glm::mat4(1), glm::mat4(1)};
        f.items.push_back(bar);
        (void)render(f, target);
        EXPECT_EQ(renderer().stats().backgrounds, 0u);
        f.items[1] = item(make_mesh(two_bone_bar()), unlit({1, 0, 0, 1}));
        f.items[1].joint_matrices = {glm::mat4(1), glm::mat4(1)};
        (void)render(f, target);
        EXPECT_EQ(renderer().stats().backgrounds, 1u);
    }
    // The same sky wound inwards is drawn first as well; one that is not convex is not.
    sky = make_mesh(inward);
    EXPECT_EQ(draw(std::nullopt, 4).second, 1u);
    sky = make_mesh(dented);
    EXPECT_EQ(draw(std::nullopt, 4).second, 0u);
}

// A convex shell keeps the planes of its faces, turned outwards whichever way it is wound, and
// holds the points inside them; a shell with a dent keeps none.
TEST(Render, AConvexShellHoldsThePointsInsideItsFaces) {
    using detail::inside_convex;
    using detail::shell_of;
    MeshData box = cuboid({2, 4, 6});
    MeshData inward = box;
    for (size_t i = 0; i + 2 < inward.indices.size(); i += 3)
        std::swap(inward.indices[i + 1], inward.indices[i + 2]);
    for (const MeshData* m : {&box, &inward}) {
        const auto shell = shell_of(*m);
        ASSERT_TRUE(shell);
        EXPECT_EQ(shell->planes.size(), 12u);
        EXPECT_TRUE(inside_convex(*shell, {0.9f, 1.9f, -2.9f}));
        EXPECT_FALSE(inside_convex(*shell, {1.1f, 0, 0}));
        EXPECT_FALSE(inside_convex(*shell, {0, -2.1f, 0}));
        EXPECT_FALSE(inside_convex(*shell, {0, 0, 3.1f}));
    }
    MeshData dented = box;
    for (glm::vec3& p : dented.positions)
        if (p == glm::vec3(1, 2, 3)) p = glm::vec3(0.5f, 1, 1.5f);
    const auto shell = shell_of(dented);
    ASSERT_TRUE(shell);
    EXPECT_TRUE(shell->planes.empty());
    EXPECT_FALSE(inside_convex(*shell, {0, 0, 0}));
}

// A camera with nothing on its layers shows only its clear colour: it is not multisampled, so it
// has no resolve to pay for.
TEST(Render, OnlyCamerasWithSomethingToDrawAreMultisampled) {
    TextureId target = make_target(16, 16);
    MeshId q = make_mesh(quad({2, 2}));
    renderer().set_gpu_timing(true);
    (void)renderer().gpu_timings();
    auto resolves = [&](std::optional<uint64_t> layers) {
        CameraView cam = camera_at(target);
        cam.msaa = 4;
        Frame f = frame_with(cam);
        if (layers) {
            f.items.push_back(item(q, unlit({1, 1, 1, 1})));
            f.items.back().layers = *layers;
        }
        for (int i = 0; i < 6; ++i) (void)render(f, target);
        size_t n = 0;
        for (const auto& timed : renderer().gpu_timings()) n += timed.count("msaa_resolve");
        return n;
    };
    EXPECT_EQ(resolves(std::nullopt), 0u);
    EXPECT_EQ(resolves(2), 0u);  // a draw on another layer
    EXPECT_GT(resolves(1), 0u);
    renderer().set_gpu_timing(false);
}

TEST(Render, BloomSpreadsBrightLight) {
    TextureId target = make_target(64, 64);
    MeshId q = make_mesh(quad({0.4f, 0.4f}));
    auto glow_beside = [&](bool bloom) {
        CameraView cam = camera_at(target);
        cam.hdr = true;
        if (bloom) cam.bloom = Bloom{};
        Frame f = frame_with(cam);
        f.items.push_back(item(q, unlit({20, 20, 20, 1})));
        return px(render(f, target), 32 + 10, 32)[0];
    };
    EXPECT_EQ(glow_beside(false), 0);
    EXPECT_GT(glow_beside(true), 5);
}

// Bloom worked out on the processor for a 16-texel picture: a quarter-size level (each texel the
// mean of a 4x4 block), a 2x2 level below it (4x4 boxes, edges repeated), that one's 3x3 tent
// (1, 2, 1 a texel apart, read between texels, edges repeated) added to the first with the
// chain's weight, the first read between its texels and added to the picture. With the boost
// off, the full chain's four levels fall three on the first level and one on the second: up
// weight 1/3, composite factor 3/4. Weights swapped, taps a texel off or the tent read at the
// texel centres move the glow by several levels.
TEST(Render, BloomMatchesItsWorkedOutChain) {
    constexpr int kSize = 16;
    TextureId target = make_target(kSize, kSize);
    MeshId q = make_mesh(quad({1.2f, 1.6f}));
    const glm::mat4 corner = glm::translate(glm::mat4(1), {-1.4f, 1.1f, 0});  // not symmetric
    auto picture = [&](bool bloom) {
        CameraView cam = camera_at(target);
        cam.hdr = true;
        if (bloom)
            cam.bloom = Bloom{.intensity = 1.0f,
                              .low_frequency_boost = 0.0f,
                              .composite = BloomComposite::Additive};
        Frame f = frame_with(cam);
        f.items.push_back(item(q, unlit({0.4f, 0.4f, 0.4f, 1}), corner));
        return render(f, target);
    };
    const Image plain = picture(false);
    std::vector<float> scene(kSize * kSize);
    int lit = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            scene[y * kSize + x] = px(plain, x, y)[0] > srgb8(0.2f) ? 0.4f : 0.0f;
            lit += scene[y * kSize + x] > 0.0f;
        }
    ASSERT_GT(lit, 4);
    ASSERT_LT(lit, kSize * kSize / 3);
    using Level = std::vector<float>;
    auto at = [](const Level& l, int n, int x, int y) {
        return l[std::clamp(y, 0, n - 1) * n + std::clamp(x, 0, n - 1)];
    };
    auto bilinear = [&](const Level& l, int n, glm::vec2 uv) {
        const glm::vec2 t = uv * float(n) - 0.5f;
        const glm::vec2 f = glm::floor(t), w = t - f;
        const int x = int(f.x), y = int(f.y);
        return glm::mix(glm::mix(at(l, n, x, y), at(l, n, x + 1, y), w.x),
                        glm::mix(at(l, n, x, y + 1), at(l, n, x + 1, y + 1), w.x), w.y);
    };
    Level first(16, 0.0f), second(4, 0.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    first[y * 4 + x] += at(scene, kSize, 4 * x + i, 4 * y + j) / 16.0f;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int j = -1; j < 3; ++j)
                for (int i = -1; i < 3; ++i)
                    second[y * 2 + x] += at(first, 4, 2 * x + i, 2 * y + j) / 16.0f;
    Level bloom = first;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const glm::vec2 uv = (glm::vec2(x, y) + 0.5f) / 4.0f;
            float tent = 0.0f;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    tent += float((2 - std::abs(i)) * (2 - std::abs(j))) / 16.0f *
                            bilinear(second, 2, uv + glm::vec2(i, j) / 2.0f);
            bloom[y * 4 + x] += tent / 3.0f;
        }
    const Image shown = picture(true);
    int worst = 0, glowing = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const glm::vec2 uv = (glm::vec2(x, y) + 0.5f) / float(kSize);
            const float out = scene[y * kSize + x] + 0.75f * bilinear(bloom, 4, uv);
            worst = std::max(worst, std::abs(px(shown, x, y)[1] - srgb8(out)));
            glowing += scene[y * kSize + x] == 0.0f && srgb8(out) > 40;
        }
    EXPECT_GT(glowing, 20);
    EXPECT_LE(worst, 2);
}

TEST(Render, FogAndPointLights) {
    TextureId target = make_target(16, 16);
    MeshId plane = make_mesh(quad({8, 8}));
    CameraView cam = camera_at(target);
    cam.ambient.brightness = 0.0f;
    Fog fog;
    fog.color = {0, 1, 0, 1};
    fog.start = 0.0f;
    fog.end = 1.0f;
    cam.fog = fog;
    Frame f = frame_with(cam);
    f.items.push_back(item(plane, unlit({1, 0, 0, 1})));
    EXPECT_EQ(px(render(f, target), 8, 8), (Px{0, 255, 0, 255}));
    std::get<StandardSurface>(f.items[0].material).fog_enabled = false;
    EXPECT_EQ(px(render(f, target), 8, 8), (Px{255, 0, 0, 255}));

    // A point light lights the plane within its range only.
    f.cameras[0].fog.reset();
    StandardSurface lit;
    lit.perceptual_roughness = 1.0f;
    f.items[0].material = lit;
    PointLightItem lamp;
    lamp.position = {0, 0, 1};
    lamp.range = 2.0f;
    lamp.intensity = 4000.0f * 3.14159265f;  // 1000 candela
    f.point_lights = {lamp};
    EXPECT_GT(px(render(f, target), 8, 8)[0], 100);
    f.point_lights[0].position = {0, 0, 2.5f};
    EXPECT_EQ(px(render(f, target), 8, 8)[0], 0);
}

// A draw that one lamp reaches is shaded by a program with that count built in; beside a second
// lamp that adds nothing, the same lamp goes through the loop over the lamps instead.
TEST(Render, OneLampShadesAsTheLoopOverLampsAndASecondAddsItsLight) {
    TextureId target = make_target(16, 16);
    CameraView cam = camera_at(target);
    cam.ambient.brightness = 0.0f;
    Frame f = frame_with(cam);
    StandardSurface lit;
    lit.perceptual_roughness = 0.6f;
    f.items.push_back(item(make_mesh(quad({8, 8})), lit));
    PointLightItem lamp;
    lamp.position = {0.5f, 0, 1};
    lamp.range = 3.0f;
    lamp.intensity = 600.0f;
    f.point_lights = {lamp};
    const Image one = render(f, target);
    ASSERT_GT(px(one, 8, 8)[0], 20);
    ASSERT_LT(px(one, 8, 8)[0], 200);
    PointLightItem dark = lamp;
    dark.intensity = 0.0f;
    f.point_lights.push_back(dark);
    EXPECT_EQ(render(f, target).pixels, one.pixels);
    f.point_lights[1] = lamp;
    EXPECT_GT(px(render(f, target), 8, 8)[0], px(one, 8, 8)[0] + 10);
}

TEST(Render, ResourcesRewrittenInPlaceAndBadOnesRefused) {
    TextureId target = make_target(16, 16);
    MeshId q = make_mesh(quad({8, 8}));
    TextureId tex = *renderer().create_texture(engine::image::solid(1, 1, 255, 0, 0));
    StandardSurface m = unlit({1, 1, 1, 1});
    m.base_color_texture.texture = tex;
    Frame f = frame_with(camera_at(target));
    f.items.push_back(item(q, m));
    EXPECT_EQ(px(render(f, target), 2, 8), (Px{255, 0, 0, 255}));

    ASSERT_TRUE(renderer().update_mesh(q, quad({0.5f, 0.5f})).ok());
    ASSERT_TRUE(renderer().update_texture(tex, engine::image::solid(2, 2, 0, 0, 255)).ok());
    const Image after = render(f, target);
    EXPECT_EQ(px(after, 2, 8), (Px{0, 0, 0, 255}));
    EXPECT_EQ(px(after, 8, 8), (Px{0, 0, 255, 255}));

    MeshData broken = quad({1, 1});
    broken.indices.push_back(99);
    EXPECT_FALSE(renderer().update_mesh(q, broken).ok());
    Image short_pixels = engine::image::solid(2, 2, 0, 0, 0);
    short_pixels.pixels.resize(3);
    EXPECT_FALSE(renderer().create_texture(short_pixels).ok());

    // A new target reads back as zero bytes; one larger than the GPU takes is refused.
    auto fresh = renderer().read_texture(make_target(4, 4));
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ(fresh->pixels, std::vector<uint8_t>(4 * 4 * 4, 0));
    auto huge = renderer().create_texture(engine::image::render_target(100000, 100000));
    ASSERT_FALSE(huge.ok());
    EXPECT_NE(huge.error().text.find("limit"), std::string::npos);
}

TEST(Render, PostEffectsOnTheTonemappedPicture) {
    TextureId target = make_target(32, 32);
    MeshId big = make_mesh(quad({20, 20}));
    MeshId half = make_mesh(quad({1, 2}));
    auto picture = [&](auto setup, MeshId mesh, glm::mat4 at = glm::mat4(1)) {
        CameraView cam = camera_at(target);
        cam.clear_color = glm::vec4(0.2f, 0.2f, 0.2f, 1.0f);
        setup(cam);
        Frame f = frame_with(cam);
        f.items.push_back(item(mesh, unlit({0.5f, 0.5f, 0.5f, 1}), at));
        return render(f, target);
    };
    // Vignette: the corners darken, the centre keeps its colour.
    const Image vig = picture([](CameraView& c) { c.vignette = Vignette{}; }, big);
    EXPECT_NEAR(px(vig, 16, 16)[0], srgb8(0.5f), 1);
    EXPECT_LT(px(vig, 0, 0)[0], srgb8(0.5f) - 40);

    // A grey edge left of the centre: sharpening pushes its two sides apart, chromatic
    // aberration gives it coloured fringes.
    const glm::mat4 left = glm::translate(glm::mat4(1), {-0.5f, 0, 0});
    const Image plain = picture([](CameraView&) {}, half, left);
    const Image sharp = picture(
        [](CameraView& c) { c.sharpening = ContrastAdaptiveSharpening{.sharpening_strength = 1}; },
        half, left);
    uint32_t edge = 0;  // the last lit column
    for (uint32_t x = 0; x < 32; ++x)
        if (px(plain, x, 16)[0] > srgb8(0.35f)) edge = x;
    ASSERT_GT(edge, 0u);
    ASSERT_LT(edge, 31u);
    EXPECT_GT(px(sharp, edge, 16)[0], px(plain, edge, 16)[0]);
    // After FXAA the sharpening runs as a pass of its own, with the same effect.
    const Image fxaa_only = picture([](CameraView& c) { c.fxaa = true; }, half, left);
    const Image fxaa_sharp = picture(
        [](CameraView& c) {
            c.fxaa = true;
            c.sharpening = ContrastAdaptiveSharpening{.sharpening_strength = 1};
        },
        half, left);
    EXPECT_GT(px(fxaa_sharp, edge, 16)[0], px(fxaa_only, edge, 16)[0]);
    const Image fringe = picture(
        [](CameraView& c) { c.chromatic_aberration = ChromaticAberration{.intensity = 0.3f}; },
        half, left);
    bool coloured = false;
    for (uint32_t x = 0; x < 32; ++x) {
        const Px p = px(fringe, x, 16);
        coloured = coloured || std::abs(p[0] - p[2]) > 15;
    }
    EXPECT_TRUE(coloured);

    // The morphological anti-aliasing choice softens edges like FXAA.
    const Image smaa = picture([](CameraView& c) { c.smaa = Smaa{}; }, half,
                               glm::rotate(glm::mat4(1), 0.5f, glm::vec3(0, 0, 1)));
    int soft = 0;
    for (size_t i = 0; i < smaa.pixels.size(); i += 4)
        soft += smaa.pixels[i] > srgb8(0.2f) + 8 && smaa.pixels[i] < srgb8(0.5f) - 8;
    EXPECT_GT(soft, 5);
}

// The sharpening in the edge blend's pass worked out on the processor from the picture before
// the blend and the blended one (each drawn on its own): each channel of a texel pulled away from
// its four neighbours (the edge repeated) by a weight of -amplitude / mix(8, 5, strength), the
// amplitude the square root of the headroom of the cross's extremes over its maximum, where the
// neighbour that is the other pixel of the texel's 2x2 quad comes blended and the far one not.
// Odd sizes put the last column and row in a quad with a pixel beyond the picture, which gives
// the edge's blended texel. The pass has the blended centre and partner in floats, the processor
// their 8-bit copies, which the sharpening scales by up to four: within 3 levels. A neighbour from
// the wrong side or picture, the edge not repeated or the strength's weight off moves edges by
// more.
TEST(Render, SharpeningInTheEdgeBlendMatchesItsWorkedOutPicture) {
    for (const glm::ivec2 size : {glm::ivec2(32, 32), glm::ivec2(31, 33)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        const int kW = size.x, kH = size.y;
        TextureId target = make_target(uint32_t(kW), uint32_t(kH));
        // Two tilted bars across the view, so that every edge of the picture has contrast.
        MeshId bar = make_mesh(quad({0.7f, 9.0f})), ground = make_mesh(quad({40, 40}));
        const glm::mat4 tilted =
            glm::rotate(glm::translate(glm::mat4(1), {-0.6f, 0.3f, 0}), 0.4f, glm::vec3(0, 0, 1));
        const glm::mat4 across =
            glm::rotate(glm::translate(glm::mat4(1), {0.2f, -0.5f, 0}), 1.9f, glm::vec3(0, 0, 1));
        auto picture = [&](bool fxaa, bool sharpen) {
            CameraView cam = camera_at(target);
            cam.fxaa = fxaa;
            if (sharpen) cam.sharpening = ContrastAdaptiveSharpening{.sharpening_strength = 0.6f};
            Frame f = frame_with(cam);
            f.items.push_back(item(ground, unlit({0.2f, 0.3f, 0.1f, 1}),
                                   glm::translate(glm::mat4(1), {0, 0, -1})));
            f.items.push_back(item(bar, unlit({0.7f, 0.4f, 0.5f, 1}), tilted));
            f.items.push_back(item(bar, unlit({0.1f, 0.6f, 0.9f, 1}), across));
            return render(f, target);
        };
        const Image before = picture(false, false), blended = picture(true, false);
        const Image shown = picture(true, true);
        auto texel = [&](const Image& im, int x, int y, int ch) {
            return linear(
                px(im, uint32_t(std::clamp(x, 0, kW - 1)), uint32_t(std::clamp(y, 0, kH - 1)))[ch]);
        };
        // The neighbour `along` (-1 or +1) of x on an axis: blended from the quad's other pixel.
        auto from_quad = [](int x, int along) { return (x % 2 == 0) == (along > 0); };
        int worst = 0, moved = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    auto side = [&](int dx, int dy) {
                        const bool quad = dx != 0 ? from_quad(x, dx) : from_quad(y, dy);
                        return texel(quad ? blended : before, x + dx, y + dy, ch);
                    };
                    const float c = texel(blended, x, y, ch);
                    const float a = side(-1, 0), b = side(0, -1), d = side(1, 0), e = side(0, 1);
                    const float lo = std::min({a, b, d, e, c}), hi = std::max({a, b, d, e, c});
                    const float amp = std::sqrt(
                        std::clamp(std::min(lo, 1 - hi) / std::max(hi, 1e-5f), 0.0f, 1.0f));
                    const float w = -amp / (8.0f - 3.0f * 0.6f);
                    const float out =
                        std::clamp((c + (a + b + d + e) * w) / (1 + 4 * w), 0.0f, 1.0f);
                    const int got = px(shown, uint32_t(x), uint32_t(y))[ch];
                    worst = std::max(worst, std::abs(got - srgb8(out)));
                    moved += std::abs(srgb8(out) - srgb8(c)) > 4;
                }
        EXPECT_GT(moved, 20);
        EXPECT_LE(worst, 3);
    }
}

// The last pass's grading of a flat picture worked out on the processor: the vignette's
// darkening by its distance to an off-centre point, stretched across by the roundness and 1 at
// the middle of a side, under a smoothstep from the radius over 1 / smoothness, times intensity
// and colour alpha, towards its colour, then the exposure; and the bloom of a flat picture (every
// level the picture itself) added times the intensity or mixed in by it. A stretch by the
// roundness's complement, the distance not scaled to the side, a ramp of width smoothness or the
// intensity left out of either composite moves pixels by many levels.
namespace {

// The vignette's darkening at a point of a picture of the given aspect, worked out as its
// description says: the distance to the centre stretched across by the roundness and 1 at the
// middle of a side's edge, a smooth rise over 1 / smoothness beyond the radius.
float vignette_shade(const Vignette& vig, glm::vec2 at, float aspect) {
    const float stretch = 1.0f + (aspect - 1.0f) * vig.roundness;
    const float dist = glm::length((at - vig.center) * glm::vec2(stretch, 1)) /
                       glm::length(glm::vec2(stretch, 1) * 0.5f);
    const float t = std::clamp((dist - vig.radius) * vig.smoothness, 0.0f, 1.0f);
    return vig.intensity * t * t * (3 - 2 * t) * vig.color.a;
}

// The flat pictures' colour and vignette, and the bloom's cases over them: the composite, its
// intensity and the flat picture's gain under it.
const glm::vec3 kFlatGrey(0.3f, 0.25f, 0.2f);
const Vignette kFlatVignette{.intensity = 0.7f,
                             .radius = 0.3f,
                             .smoothness = 2.0f,
                             .roundness = 0.25f,
                             .center = {0.4f, 0.6f},
                             .color = {0.5f, 0.1f, 0.0f, 0.9f}};
struct BloomCase {
    BloomComposite composite;
    float intensity;
    float gain;
};

// A flat picture of kFlatGrey times `gain` under kFlatVignette at +0.5 EV, of aspect 2, against
// its worked-out values: the largest difference of a channel (of 255), and how many pixels the
// vignette shades by more than a fifth.
std::pair<int, int> flat_vignette_error(const Image& shown, float gain) {
    int worst = 0, darkened = 0;
    for (uint32_t y = 0; y < shown.height; ++y)
        for (uint32_t x = 0; x < shown.width; ++x) {
            const glm::vec2 at = (glm::vec2(x, y) + 0.5f) / glm::vec2(shown.width, shown.height);
            const float shade = vignette_shade(kFlatVignette, at, 2.0f);
            const glm::vec3 out =
                glm::mix(kFlatGrey * gain, glm::vec3(0.5f, 0.1f, 0.0f), shade) * std::exp2(0.5f);
            const Px p = px(shown, x, y);
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(worst, std::abs(p[ch] - srgb8(out[ch])));
            darkened += shade > 0.2f;
        }
    return {worst, darkened};
}

}  // namespace

TEST(Render, GradingOfAFlatPictureMatchesItsWorkedOutVignetteAndBloom) {
    constexpr int kW = 48, kH = 24;  // aspect 2
    TextureId target = make_target(kW, kH);
    MeshId big = make_mesh(quad({40, 40}));
    const glm::vec3 grey = kFlatGrey;
    auto picture = [&](auto setup) {
        CameraView cam = camera_at(target);
        setup(cam);
        Frame f = frame_with(cam);
        f.items.push_back(item(big, unlit(glm::vec4(grey, 1.0f))));
        return render(f, target);
    };
    const Image shaded = picture([&](CameraView& c) {
        c.vignette = kFlatVignette;
        c.grading.exposure = 0.5f;
    });
    const auto [worst, darkened] = flat_vignette_error(shaded, 1.0f);
    EXPECT_GT(darkened, kW * kH / 4);
    EXPECT_LE(worst, 1);

    for (const BloomCase& c : {BloomCase{BloomComposite::Additive, 0.5f, 1.5f},
                               BloomCase{BloomComposite::Additive, 0.25f, 1.25f},
                               BloomCase{BloomComposite::EnergyConserving, 0.5f, 1.0f}}) {
        const Image bloomed = picture([&](CameraView& cam) {
            cam.hdr = true;
            cam.bloom = Bloom{
                .intensity = c.intensity, .low_frequency_boost = 0.0f, .composite = c.composite};
        });
        const Px p = px(bloomed, kW / 3, kH / 2);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(p[ch], srgb8(grey[ch] * c.gain), 1) << c.intensity << " " << ch;
    }
}

// The vignette over the bloom (both read from one small picture of them): on a flat picture the
// bloom adds a flat share, so every pixel is the bloomed grey mixed towards the vignette's
// colour by its shade. Pixels lie between the small picture's texels, where the shade is
// interpolated: within 2 levels of the exact value. A scale and added colour swapped, the shade
// left out of either or applied twice, or the bloom's share lost, move the shaded pixels by more.
TEST(Render, VignetteOverBloomMatchesItsWorkedOutPicture) {
    constexpr int kW = 128, kH = 64;  // the bloom's first level: 32x16
    TextureId target = make_target(kW, kH);
    MeshId big = make_mesh(quad({40, 40}));
    for (const BloomCase& c : {BloomCase{BloomComposite::Additive, 0.5f, 1.5f},
                               BloomCase{BloomComposite::EnergyConserving, 0.5f, 1.0f}}) {
        SCOPED_TRACE(int(c.composite));
        CameraView cam = camera_at(target);
        cam.hdr = true;
        cam.vignette = kFlatVignette;
        cam.grading.exposure = 0.5f;
        cam.bloom =
            Bloom{.intensity = c.intensity, .low_frequency_boost = 0.0f, .composite = c.composite};
        Frame f = frame_with(cam);
        f.items.push_back(item(big, unlit(glm::vec4(kFlatGrey, 1.0f))));
        const auto [worst, darkened] = flat_vignette_error(render(f, target), c.gain);
        EXPECT_GT(darkened, kW * kH / 4);
        EXPECT_LE(worst, 2);
    }
}

// Chromatic aberration with sharpening in the last pass, worked out on the processor from the
// scene's two colours: every texel the aberrated picture (taps along the line to the centre, one a
// texel of its length, at least two and at most eight, red weighted at the near end, blue at the
// far one), scaled by the sharpening of the scene's luminance from its four neighbours (the edge
// repeated): each pulled away from the centre by a weight of -amplitude / 5 at full strength, the
// amplitude the square root of the headroom of the cross's extremes over its maximum. Without the
// aberration it is the sharpened scene. A neighbour from the wrong side, the edge not repeated, the
// aberration applied twice or not at all, or always eight taps, moves the edges by several
// levels. Odd sizes put the last column and row in a 2x2 quad of pixels with one beyond the
// picture, where the neighbours are taken from the quad.
TEST(Render, AberrationAndSharpeningTogetherMatchTheirWorkedOutPicture) {
    for (const float intensity : {0.3f, 0.0f})
        for (const glm::ivec2 size : {glm::ivec2(32, 32), glm::ivec2(31, 33)}) {
            SCOPED_TRACE(testing::Message() << size.x << "x" << size.y << " at " << intensity);
            const int kW = size.x, kH = size.y;
            TextureId target = make_target(uint32_t(kW), uint32_t(kH));
            MeshId half = make_mesh(quad({1, 2}));
            const glm::mat4 left = glm::translate(glm::mat4(1), {-0.5f, 0.4f, 0});  // not symmetric
            auto picture = [&](bool effects) {
                CameraView cam = camera_at(target);
                cam.clear_color = glm::vec4(0.2f, 0.2f, 0.2f, 0.5f);  // the alpha is aberrated too
                if (effects) {
                    cam.sharpening = ContrastAdaptiveSharpening{.sharpening_strength = 1};
                    if (intensity > 0.0f)
                        cam.chromatic_aberration =
                            ChromaticAberration{.intensity = intensity, .max_samples = 8};
                }
                Frame f = frame_with(cam);
                f.items.push_back(item(half, unlit({0.5f, 0.5f, 0.5f, 1}), left));
                return render(f, target);
            };
            const Image plain = picture(false);
            std::vector<float> scene(
                size_t(kW * kH));  // linear grey of each texel: quad or background
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    scene[size_t(y * kW + x)] = px(plain, x, y)[0] > srgb8(0.35f) ? 0.5f : 0.2f;
            auto texel = [&](int x, int y) {
                const float grey =
                    scene[size_t(std::clamp(y, 0, kH - 1) * kW + std::clamp(x, 0, kW - 1))];
                return glm::vec2(grey, grey > 0.35f ? 1.0f : 0.5f);  // and its alpha
            };
            const glm::vec2 wide(size);
            auto bilinear = [&](glm::vec2 at) {
                const glm::vec2 t = at * wide - 0.5f;
                const glm::vec2 f = glm::floor(t), w = t - f;
                const int x = int(f.x), y = int(f.y);
                return glm::mix(glm::mix(texel(x, y), texel(x + 1, y), w.x),
                                glm::mix(texel(x, y + 1), texel(x + 1, y + 1), w.x), w.y);
            };
            auto aberrated = [&](int x, int y) {
                const glm::vec2 at = (glm::vec2(x, y) + 0.5f) / wide;
                const glm::vec2 dir = (at - 0.5f) * 2.0f * intensity;
                const int n = std::clamp(int(std::ceil(glm::length(dir * wide))), 2, 8);
                glm::vec4 sum(0), weight(0);
                for (int i = 0; i < n; ++i) {
                    const float t = (float(i) + 0.5f) / float(n);
                    const float green = 1 - std::abs(2 * t - 1);
                    const glm::vec4 ramp(1 - t, green, t, green);  // alpha weighted as green
                    const glm::vec2 tap = bilinear(at - dir * t);
                    sum += glm::vec4(tap.x, tap.x, tap.x, tap.y) * ramp;
                    weight += ramp;
                }
                return sum / weight;
            };
            // The scene is grey: a texel's luminance is its grey.
            auto neighbour = [&](int x, int y) { return std::clamp(texel(x, y).x, 0.0f, 1.0f); };
            const Image shown = picture(true);
            int worst = 0, fringed = 0, moved = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const glm::vec4 own = intensity > 0.0f
                                              ? aberrated(x, y)
                                              : glm::vec4(glm::vec3(texel(x, y).x), texel(x, y).y);
                    const glm::vec3 colour(own);
                    const float c = neighbour(x, y);
                    const float a = neighbour(x - 1, y), b = neighbour(x, y - 1);
                    const float d = neighbour(x + 1, y), e = neighbour(x, y + 1);
                    const float lo = std::min({a, b, d, e, c}), hi = std::max({a, b, d, e, c});
                    const float amp = std::sqrt(
                        std::clamp(std::min(lo, 1 - hi) / std::max(hi, 1e-5f), 0.0f, 1.0f));
                    const float w = -amp / 5.0f;
                    const float sharp =
                        std::clamp((c + (a + b + d + e) * w) / (1 + 4 * w), 0.0f, 1.0f);
                    const glm::vec3 out =
                        glm::clamp(colour * (sharp / std::max(c, 1e-5f)), 0.0f, 1.0f);
                    const Px p = px(shown, x, y);
                    for (int ch = 0; ch < 3; ++ch)
                        worst = std::max(worst, std::abs(p[ch] - srgb8(out[ch])));
                    worst = std::max(worst, std::abs(p[3] - int(std::lround(own.a * 255))));
                    fringed += std::abs(srgb8(out[0]) - srgb8(out[2])) > 15;
                    moved += std::abs(srgb8(out[1]) - srgb8(colour[1])) > 4;
                }
            if (intensity > 0.0f) {
                EXPECT_GT(fringed, 10);
            }
            EXPECT_GT(moved, 20);
            EXPECT_LE(worst, 3);
        }
}

// The window's sRGB encoding in the last pass, a quartic of the fourth root in place of the power
// 1 / 2.4, drawn from a float picture into a float one by the pass's program without a curve:
// every value within 5e-5 of 1.055 c^(1 / 2.4) - 0.055, or 12.92 c below 0.0031308 (a hundredth
// of an 8-bit level), both sides of that edge, and clipped to 0..1.
TEST(Render, LastPassSrgbEncodingFollowsTheExactCurve) {
    namespace d = engine::render::detail;
    (void)renderer();
    constexpr int kN = 520;
    std::vector<float> in(kN * 4, 1.0f), out(kN * 4, 0.0f);
    for (int i = 0; i < kN; ++i) {
        const float t = float(i) / float(kN - 9);
        float c = t * t;                                                         // dense near black
        if (i >= kN - 8) c = 0.0031308f * (1.0f + 0.01f * float(i - (kN - 4)));  // the edge
        if (i == 0) c = -0.5f;
        if (i == kN - 9) c = 2.0f;
        in[size_t(i) * 4 + 0] = c;
        in[size_t(i) * 4 + 1] = c * 0.5f;
        in[size_t(i) * 4 + 2] = c * 0.25f;
    }
    const std::string head = "#version 330 core\n";
    auto program = d::link_program(
        head + "#define VERTEX\n" + std::string(d::shader_file("fullscreen.vert")),
        head + "#define FRAGMENT\n#define SRGB_HELPER\n#define ENCODE_SRGB\n#define TONEMAP 0\n" +
            std::string(d::shader_file("fullscreen_inputs.glsl")) +
            std::string(d::shader_file("final.frag")));
    ASSERT_TRUE(program.ok()) << program.error().text;
    GLuint tex[2], fbo = 0, vao = 0;
    glGenTextures(2, tex);
    for (int k = 0; k < 2; ++k) {
        glBindTexture(GL_TEXTURE_2D, tex[k]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kN, 1, 0, GL_RGBA, GL_FLOAT,
                     k == 0 ? in.data() : nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex[1], 0);
    glViewport(0, 0, kN, 1);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glUseProgram(*program);
    glUniform1f(glGetUniformLocation(*program, "grading_exposure"), 1.0f);
    glUniform1f(glGetUniformLocation(*program, "saturation"), 1.0f);
    glUniform1f(glGetUniformLocation(*program, "flip_y"), 1.0f);
    glUniform1i(glGetUniformLocation(*program, "screen"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex[0]);
    glBindSampler(0, 0);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glReadPixels(0, 0, kN, 1, GL_RGBA, GL_FLOAT, out.data());
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteVertexArrays(1, &vao);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(2, tex);
    glDeleteProgram(*program);
    const auto encoded = [](float c) {
        c = std::clamp(c, 0.0f, 1.0f);
        return c < 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    };
    float worst = 0.0f;
    for (size_t i = 0; i < in.size(); ++i)
        if (i % 4 != 3) worst = std::max(worst, std::abs(out[i] - encoded(in[i])));
    EXPECT_LT(worst, 5e-5f);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[size_t(kN - 9) * 4], 1.0f);
}
