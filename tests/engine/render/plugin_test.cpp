// The renderer driven by the ECS: extraction from entities, asset changes, screenshots.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <thread>

#include "engine/ecs.hpp"
#include "engine/render/batch.hpp"
#include "engine/render/render.hpp"

using namespace engine;
using namespace engine::render;
using Px = std::array<int, 4>;

namespace {

Px px(const Image& im, uint32_t x, uint32_t y) {
    const uint8_t* p = &im.pixels[(size_t(y) * im.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// An app with a camera at z = 5 drawing into a 32x32 image, and a unit quad of a material.
struct Scene {
    App app;
    Handle<Image> target;
    Entity camera;
    Entity quad;
    Handle<StandardMaterial> material;

    Scene() {
        app.add_plugins(RenderPlugin{});
        World& w = app.world();
        target = w.resource_mut<Assets<Image>>()->add(image::render_target(32, 32));
        Camera3dBundle cam;
        cam.camera.target.image = target;
        cam.camera.clear_color = {ClearColorMode::Custom, {0, 0, 0, 1}};
        camera = w.spawn(cam.marker, cam.camera, cam.projection, cam.tonemapping, Msaa{1},
                         Transform::from_xyz(0, 0, 5));
        StandardMaterial red;
        red.base_color = {1, 0, 0, 1};
        red.unlit = true;
        material = w.resource_mut<Assets<StandardMaterial>>()->add(red);
        auto mesh = w.resource_mut<Assets<Mesh>>()->add(render::quad({1, 1}));
        quad = w.spawn(Mesh3d{mesh}, MeshMaterial3d<StandardMaterial>{material}, Transform{});
    }
    Image picture() {
        RenderState* rs = app.world().resource_mut<RenderState>();
        (void)rs->context->make_current();
        return *rs->renderer->read_texture(rs->texture(app.world(), target.id()));
    }
};

}  // namespace

TEST(RenderPlugin, DrawsEntitiesAndFollowsAssetAndVisibilityChanges) {
    Scene s;
    ASSERT_TRUE(s.app.world().resource<RenderState>()->renderer);
    s.app.update();
    EXPECT_EQ(px(s.picture(), 16, 16), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(s.picture(), 1, 1), (Px{0, 0, 0, 255}));

    // Edited in place: drawn with the new colour in the next frame.
    s.app.world().resource_mut<Assets<StandardMaterial>>()->get_mut(s.material)->base_color = {
        0, 0, 1, 1};
    s.app.update();
    EXPECT_EQ(px(s.picture(), 16, 16), (Px{0, 0, 255, 255}));

    // A texture replaced behind the same handle.
    auto* images = s.app.world().resource_mut<Assets<Image>>();
    Handle<Image> tex = images->add(image::solid(1, 1, 0, 255, 0));
    auto* mat = s.app.world().resource_mut<Assets<StandardMaterial>>()->get_mut(s.material);
    mat->base_color = {1, 1, 1, 1};
    mat->base_color_texture = tex;
    s.app.update();
    EXPECT_EQ(px(s.picture(), 16, 16), (Px{0, 255, 0, 255}));
    images->insert(tex.id(), image::solid(1, 1, 255, 255, 0));
    s.app.update();
    EXPECT_EQ(px(s.picture(), 16, 16), (Px{255, 255, 0, 255}));

    s.app.world().insert(s.quad, Visibility::Hidden);
    s.app.update();
    EXPECT_EQ(px(s.picture(), 16, 16), (Px{0, 0, 0, 255}));
}

TEST(RenderPlugin, CaptureIsOfTheFrameItWasRequestedIn) {
    Scene s;
    // The clear colour follows the frame number; frame 3 asks for a capture.
    std::vector<std::pair<uint64_t, Image>> got;
    s.app.add_systems(Update, [&](Res<FrameCount> frames, Query<Camera&> cams, Commands cmd) {
        for (Mut<Camera> c : cams) c->clear_color.color = {0, float(frames->value) / 10.0f, 0, 1};
        if (frames->value == 3)
            cmd.spawn(Screenshot{
                s.target, [&, n = frames->value](const Image& im) { got.emplace_back(n, im); }});
    });
    s.app.world().despawn(s.quad);
    Entity request;
    for (int i = 0; i < 4; ++i) s.app.update();  // frames 0..3; the request is made in frame 3
    {
        Query<Entity, const Screenshot&> q(s.app.world());
        for (auto [e, shot] : q) request = e;
    }
    EXPECT_TRUE(got.empty()) << "handed over before the frame's pixels are back";
    for (int i = 0; i < 3 && got.empty(); ++i) {
        s.app.update();
        if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(got.size(), 1u);
    const int expected = int(std::lround(255.0 * 1.055 * std::pow(0.3, 1 / 2.4) - 255.0 * 0.055));
    EXPECT_NEAR(px(got[0].second, 5, 5)[1], expected, 1);
    EXPECT_FALSE(s.app.world().alive(request));
}

TEST(RenderPlugin, ScreenshotsSaveAsRgbByExtension) {
    const auto dir = std::filesystem::temp_directory_path() / "vorl_render_shot";
    std::filesystem::create_directories(dir);
    Image im = image::solid(4, 2, 10, 20, 30, 0);
    const std::string png = (dir / "a.png").string();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(save_screenshot(im, png).ok());
    EXPECT_FALSE(save_screenshot(im, (dir / "a.webp").string()).ok());
    EXPECT_FALSE(save_screenshot(im, (dir / "none" / "a.png").string()).ok());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Screenshot saved to " + png), std::string::npos);
    EXPECT_NE(log.find("Cannot save screenshot, requested format not recognized: "),
              std::string::npos);
    EXPECT_NE(log.find("Cannot save screenshot, IO error: "), std::string::npos);

    std::ifstream f(png, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    auto back = image::decode(bytes, png);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(px(*back, 3, 1), (Px{10, 20, 30, 255}));  // alpha dropped
    std::filesystem::remove_all(dir);
}

TEST(RenderPlugin, SkinnedMeshFollowsItsJointEntities) {
    Scene s;
    World& w = s.app.world();
    w.despawn(s.quad);
    w.get_mut<Transform>(s.camera)->translation = {0, 1, 5};
    *w.get_mut<Projection>(s.camera) = Orthographic{.height = 4.0f};
    Mesh bar;
    for (float y : {0.0f, 1.0f, 2.0f})
        for (float x : {-0.2f, 0.2f}) {
            bar.positions.push_back({x, y, 0});
            bar.joints.push_back({y < 0.5f ? 0 : 1, 0, 0, 0});
            bar.weights.push_back({1, 0, 0, 0});
        }
    bar.indices = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
    Entity root = w.spawn(Transform{});
    Entity elbow = w.spawn(Transform::from_xyz(0, 1, 0));
    set_parent(w, elbow, root);
    auto poses = w.resource_mut<Assets<SkinnedMeshInverseBindposes>>()->add(
        {{glm::mat4(1), glm::translate(glm::mat4(1), {0, -1, 0})}});
    w.spawn(Mesh3d{w.resource_mut<Assets<Mesh>>()->add(bar)},
            MeshMaterial3d<StandardMaterial>{s.material}, Transform{},
            SkinnedMesh{poses, {root, elbow}});
    auto at = [&](float x, float y) {
        return px(s.picture(), uint32_t(16 + x * 8), uint32_t(16 - (y - 1) * 8))[0];
    };
    s.app.update();
    EXPECT_EQ(at(0, 1.6f), 255);
    EXPECT_EQ(at(0.6f, 1.0f), 0);
    w.get_mut<Transform>(elbow)->rotation =
        glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 0, 1));
    s.app.update();
    EXPECT_EQ(at(0, 1.6f), 0);
    EXPECT_EQ(at(0.6f, 1.0f), 255);
}

namespace {

struct Tint {
    glm::vec4 color{1.0f};
    static ShaderDesc shader() {
        return {"test::Tint",
                "layout(std140) uniform Material { vec4 color; };\n"
                "void main() { out_color = color; }\n",
                {}};
    }
    std::vector<uint8_t> uniforms() const {
        const auto* p = reinterpret_cast<const uint8_t*>(&color);
        return {p, p + sizeof color};
    }
    std::vector<MaterialTexture> textures() const { return {}; }
};

struct Invert {
    float amount = 1.0f;
};

}  // namespace

TEST(RenderPlugin, CustomMaterialsPassesAndTheErrorHook) {
    Scene s;
    s.app.add_plugins(MaterialPlugin<Tint>{});
    World& w = s.app.world();
    auto tint = w.resource_mut<Assets<Tint>>()->add(Tint{{0, 1, 0, 1}});
    w.remove<MeshMaterial3d<StandardMaterial>>(s.quad);
    w.insert(s.quad, MeshMaterial3d<Tint>{tint});
    add_fullscreen_pass<Invert>(s.app,
                                {"test::Invert",
                                 "layout(std140) uniform Params { float amount; };\n"
                                 "void main() { vec4 c = texture(screen, uv); "
                                 "out_color = vec4(mix(c.rgb, 1.0 - c.rgb, amount), 1.0); }\n",
                                 {}});
    s.app.update();
    EXPECT_EQ(px(s.picture(), 16, 16), (Px{0, 255, 0, 255}));
    w.insert(s.camera, Invert{});
    s.app.update();
    EXPECT_EQ(px(s.picture(), 16, 16), (Px{255, 0, 255, 255}));
    EXPECT_EQ(px(s.picture(), 1, 1), (Px{255, 255, 255, 255}));

    std::vector<std::string> errors;
    set_render_error_hook(w, [&](World&, const RenderError& e) {
        errors.push_back(e.text());
        return ErrorPolicy::Ignore;
    });
    struct Broken {
        float x;
    };
    add_fullscreen_pass<Broken>(s.app, {"test::Broken", "void main() { nope(); }", {}});
    w.insert(s.camera, Broken{});
    s.app.update();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("test::Broken"), std::string::npos);
    s.app.update();  // reported once, not every frame
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(px(s.picture(), 16, 16), (Px{255, 0, 255, 255}));  // the rest still draws
}

// A first pass that reads samples itself gets the multisampled picture in place (its SAMPLES
// variant runs, no resolve before it) and sees what the resolve would have given it: the same
// picture as a pass on the resolved scene, the quad's edge texels averaged alike. Without
// multisampling it gets the plain picture.
TEST(RenderPlugin, AFirstPassThatReadsSamplesTakesTheSceneUnresolved) {
    struct Plain {
        float x;
    };
    struct Samples {
        float x;
    };
    const std::string invert =
        "layout(std140) uniform Params { float x; };\n"
        "void main() {\n"
        "#ifdef SAMPLES\n"
        "    ivec2 p = ivec2(floor(uv * vec2(textureSize(screen))));\n"
        "    vec4 c = vec4(0.0);\n"
        "    for (int i = 0; i < SAMPLES; ++i) c += texelFetch(screen, p, i);\n"
        "    c /= float(SAMPLES);\n"
        "#else\n"
        "    vec4 c = texture(screen, uv);\n"
        "#endif\n"
        "    out_color = vec4(1.0 - c.rgb, 1.0);\n"
        "}\n";
    const std::string marked =
        "layout(std140) uniform Params { float x; };\n"
        "void main() {\n"
        "#ifdef SAMPLES\n"
        "    out_color = vec4(0.0, 0.0, 1.0, 1.0);\n"
        "#else\n"
        "    out_color = vec4(texture(screen, uv).rgb, 1.0);\n"
        "#endif\n"
        "}\n";
    auto picture = [&](std::uint32_t samples, const std::string& fragment, bool reads,
                       float aberration = 0.0f) {
        Scene s;
        World& w = s.app.world();
        w.insert(s.camera, Msaa{samples});
        if (aberration > 0.0f) w.insert(s.camera, ChromaticAberration{aberration, 8});
        w.get_mut<Transform>(s.quad)->rotation = glm::angleAxis(0.4f, glm::vec3(0, 0, 1));
        ShaderDesc desc{"test::Pass", fragment, {}};
        desc.reads_samples = reads;
        if (reads) {
            add_fullscreen_pass<Samples>(s.app, desc);
            w.insert(s.camera, Samples{});
        } else {
            add_fullscreen_pass<Plain>(s.app, desc);
            w.insert(s.camera, Plain{});
        }
        s.app.update();
        return s.picture();
    };
    const Image resolved = picture(4, invert, false);
    const Image in_place = picture(4, invert, true);
    ASSERT_EQ(in_place.pixels.size(), resolved.pixels.size());
    int worst = 0, edges = 0;
    for (std::size_t i = 0; i < resolved.pixels.size(); ++i) {
        worst = std::max(worst, std::abs(int(in_place.pixels[i]) - int(resolved.pixels[i])));
        if (i % 4 == 0 && resolved.pixels[i] != 0 && resolved.pixels[i] != 255) ++edges;
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(edges, 0);  // the edges are averaged, not all or nothing
    EXPECT_EQ(px(in_place, 16, 16), (Px{0, 255, 255, 255}));
    EXPECT_EQ(px(picture(4, marked, true), 16, 16), (Px{0, 0, 255, 255}));
    EXPECT_EQ(px(picture(1, marked, true), 16, 16), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(picture(4, marked, false), 16, 16), (Px{255, 0, 0, 255}));
    // The aberration reads the pass's picture, not the scene: the pass still reads in place.
    EXPECT_EQ(px(picture(4, marked, true, 0.5f), 16, 16), (Px{0, 0, 255, 255}));
}

// A folded pass runs inside the camera's last pass, after the passes drawn on their own whatever
// the order they were added in, with its block: on a multisampled scene it gets each texel's
// samples averaged, the picture a pass of its own gets from the resolve, with the quad's edges
// averaged alike. A broken one is refused under its own label and the picture draws without it.
TEST(RenderPlugin, AFoldedPassRunsInTheLastPassAfterThePassesOfTheirOwn) {
    struct Folded {
        float amount = 1.0f;
    };
    struct Alone {
        float amount = 1.0f;
    };
    struct Half {
        float x;
    };
    const std::string invert_folded =
        "layout(std140) uniform Params { float amount; };\n"
        "vec3 fragment(vec2 at, vec3 col) { return mix(col, 1.0 - col, amount); }\n";
    const std::string invert_alone =
        "layout(std140) uniform Params { float amount; };\n"
        "void main() { vec4 c = texture(screen, uv); "
        "out_color = vec4(mix(c.rgb, 1.0 - c.rgb, amount), 1.0); }\n";
    const std::string half =
        "void main() { out_color = vec4(texture(screen, uv).rgb * 0.5, 1.0); }\n";
    auto picture = [&](std::uint32_t samples, bool folded, bool halved, float amount = 1.0f) {
        Scene s;
        World& w = s.app.world();
        w.insert(s.camera, Msaa{samples});
        w.get_mut<Transform>(s.quad)->rotation = glm::angleAxis(0.4f, glm::vec3(0, 0, 1));
        ShaderDesc desc{"test::Invert", folded ? invert_folded : invert_alone, {}};
        desc.folded = folded;
        if (folded) {
            add_fullscreen_pass<Folded>(s.app, desc);
            w.insert(s.camera, Folded{amount});
        } else {
            add_fullscreen_pass<Alone>(s.app, desc);
            w.insert(s.camera, Alone{amount});
        }
        if (halved) {
            add_fullscreen_pass<Half>(s.app, {"test::Half", half, {}});
            w.insert(s.camera, Half{});
        }
        s.app.update();
        return s.picture();
    };
    const Image resolved = picture(4, false, false);
    const Image folded = picture(4, true, false);
    ASSERT_EQ(folded.pixels.size(), resolved.pixels.size());
    int worst = 0, edges = 0;
    for (std::size_t i = 0; i < resolved.pixels.size(); ++i) {
        worst = std::max(worst, std::abs(int(folded.pixels[i]) - int(resolved.pixels[i])));
        if (i % 4 == 0 && resolved.pixels[i] != 0 && resolved.pixels[i] != 255) ++edges;
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(edges, 0);
    EXPECT_EQ(px(folded, 16, 16), (Px{0, 255, 255, 255}));
    EXPECT_EQ(px(picture(1, true, false), 16, 16), (Px{0, 255, 255, 255}));
    EXPECT_EQ(px(picture(1, true, false, 0.0f), 16, 16), (Px{255, 0, 0, 255}));  // its block
    // Halved first, then inverted: red 1 becomes 0.5, then 0.5; the other way it would be 0.
    const Px after = px(picture(1, true, true), 16, 16);
    EXPECT_NEAR(after[0], 188, 1);  // 0.5 in sRGB
    EXPECT_EQ(after[1], 255);

    Scene s;
    World& w = s.app.world();
    std::vector<std::string> errors;
    set_render_error_hook(w, [&](World&, const RenderError& e) {
        errors.push_back(e.text());
        return ErrorPolicy::Ignore;
    });
    ShaderDesc broken{"test::Broken", "vec3 fragment(vec2 at, vec3 col) { return nope; }\n", {}};
    broken.folded = true;
    add_fullscreen_pass<Folded>(s.app, broken);
    w.insert(s.camera, Folded{});
    s.app.update();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("test::Broken", 0), 0u) << errors[0];
    EXPECT_EQ(px(s.picture(), 16, 16), (Px{255, 0, 0, 255}));
}

// Bloom's first step reads the picture with the folded pass's effect: a flat grey doubled by the
// fold blooms as a flat picture of twice the grey, the bloom adding half of it (1.5 times 0.4);
// a bloom of the grey before the fold would give 0.4 + 0.1.
TEST(RenderPlugin, BloomSeesTheFoldedPassesEffect) {
    struct Doubled {
        float gain = 2.0f;
    };
    auto centre = [&](float grey, bool folded) {
        Scene s;
        World& w = s.app.world();
        w.despawn(s.quad);
        w.get_mut<Camera>(s.camera)->clear_color = {ClearColorMode::Custom, {grey, grey, grey, 1}};
        w.get_mut<Camera>(s.camera)->hdr = true;
        w.insert(s.camera, Bloom{.intensity = 0.5f,
                                 .low_frequency_boost = 0.0f,
                                 .composite = BloomComposite::Additive});
        if (folded) {
            ShaderDesc desc{"test::Doubled",
                            "layout(std140) uniform Params { float gain; };\n"
                            "vec3 fragment(vec2 at, vec3 col) { return col * gain; }\n",
                            {}};
            desc.folded = true;
            add_fullscreen_pass<Doubled>(s.app, desc);
            w.insert(s.camera, Doubled{});
        }
        s.app.update();
        return px(s.picture(), 16, 16);
    };
    const Px want = centre(0.4f, false), got = centre(0.2f, true);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(got[ch], want[ch], 1) << ch;
    EXPECT_GT(want[0], 196);  // 0.6 linear (203), not 0.5 (188): the bloom counted
}

// A pass's program variant follows its component's shader_defs() frame by frame.
TEST(RenderPlugin, AFullScreenPassDrawsTheVariantItsValuesAskFor) {
    struct Tint {
        float red = 0.0f;
        float green = 0.0f;
        std::vector<std::string> shader_defs() const {
            std::vector<std::string> out;
            if (red > 0.0f) out.emplace_back("RED");
            if (green > 0.0f) out.emplace_back("GREEN");
            return out;
        }
    };
    const std::string tint =
        "layout(std140) uniform Params { float red; float green; };\n"
        "void main() {\n"
        "    vec3 c = texture(screen, uv).rgb * 0.0;\n"
        "#ifdef RED\n"
        "    c.r = red;\n"
        "#endif\n"
        "#ifdef GREEN\n"
        "    c.g = green;\n"
        "#endif\n"
        "    out_color = vec4(c, 1.0);\n"
        "}\n";
    Scene s;
    World& w = s.app.world();
    add_fullscreen_pass<Tint>(s.app, {"test::Tint", tint, {}});
    const struct {
        Tint values;
        Px want;
    } cases[] = {
        {{1.0f, 0.0f}, {255, 0, 0, 255}},   {{0.0f, 1.0f}, {0, 255, 0, 255}},
        {{1.0f, 1.0f}, {255, 255, 0, 255}}, {{0.0f, 0.0f}, {0, 0, 0, 255}},
        {{1.0f, 0.0f}, {255, 0, 0, 255}},  // a variant built before, used again
    };
    for (const auto& c : cases) {
        w.insert(s.camera, c.values);
        s.app.update();
        EXPECT_EQ(px(s.picture(), 16, 16), c.want) << c.values.red << " " << c.values.green;
    }
}

// Batched copies of one mesh and material: one draw for all, where each copy stands, following
// their moves; a copy of another material is a batch of its own.
TEST(RenderPlugin, BatchedCopiesDrawOnceWhereEachStands) {
    Scene s;
    World& w = s.app.world();
    w.despawn(s.quad);
    auto small = w.resource_mut<Assets<Mesh>>()->add(render::quad({0.5f, 0.5f}));
    StandardMaterial green;
    green.base_color = {0, 1, 0, 1};
    green.unlit = true;
    auto other = w.resource_mut<Assets<StandardMaterial>>()->add(green);
    std::vector<Entity> copies;
    for (float x : {-1.5f, 0.0f, 1.5f})
        copies.push_back(w.spawn(Mesh3d{small}, MeshMaterial3d<StandardMaterial>{s.material},
                                 Transform::from_xyz(x, 0, 0), Batched{}));
    w.spawn(Mesh3d{small}, MeshMaterial3d<StandardMaterial>{other}, Transform::from_xyz(0, 1.5f, 0),
            Batched{});
    s.app.update();
    EXPECT_EQ(w.resource<RenderState>()->last_stats.draws, 2u);
    Image p = s.picture();
    EXPECT_EQ(px(p, 16, 16), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(p, 4, 16), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(p, 27, 16), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(p, 16, 4), (Px{0, 255, 0, 255}));
    EXPECT_EQ(px(p, 10, 16), (Px{0, 0, 0, 255}));  // between two copies

    // Moved and thinned out: the one batch follows.
    w.get_mut<Transform>(copies[0])->translation = {0, -1.5f, 0};
    w.despawn(copies[2]);
    s.app.update();
    p = s.picture();
    EXPECT_EQ(px(p, 16, 27), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(p, 4, 16), (Px{0, 0, 0, 255}));
    EXPECT_EQ(px(p, 27, 16), (Px{0, 0, 0, 255}));
    EXPECT_EQ(w.resource<RenderState>()->last_stats.draws, 2u);
}

TEST(RenderPlugin, ViewVisibilitySaysWhetherACameraDrewTheMesh) {
    Scene s;
    World& w = s.app.world();
    auto mesh = w.resource_mut<Assets<Mesh>>()->add(render::quad({1, 1}));
    const MeshMaterial3d<StandardMaterial> red{s.material};
    const Entity aside = w.spawn(Mesh3d{mesh}, red, Transform::from_xyz(40, 0, 0));
    const Entity hidden = w.spawn(Mesh3d{mesh}, red, Transform{}, Visibility::Hidden);
    const Entity elsewhere = w.spawn(Mesh3d{mesh}, red, Transform{}, RenderLayers::layer(3));
    // A batched copy counts as drawn when its batch is: the second is alone in its own.
    const Entity batched = w.spawn(Mesh3d{mesh}, red, Transform::from_xyz(0, 1, 0), Batched{});
    const MeshMaterial3d<StandardMaterial> other{
        w.resource_mut<Assets<StandardMaterial>>()->add(StandardMaterial{})};
    const Entity batched_aside =
        w.spawn(Mesh3d{mesh}, other, Transform::from_xyz(0, -40, 0), Batched{});
    s.app.update();
    auto seen = [&](Entity e) {
        const auto* v = w.get<ViewVisibility>(e);
        EXPECT_TRUE(v) << e;
        return v && v->visible;
    };
    EXPECT_TRUE(seen(s.quad));
    EXPECT_TRUE(seen(batched));
    for (const Entity e : {aside, hidden, elsewhere, batched_aside}) EXPECT_FALSE(seen(e)) << e;

    // Moved into view and out of it: the next frame says so.
    w.get_mut<Transform>(aside)->translation = {0, 0, 0};
    w.get_mut<Transform>(s.quad)->translation = {0, 0, 10};  // behind the camera
    s.app.update();
    EXPECT_TRUE(seen(aside));
    EXPECT_FALSE(seen(s.quad));
}

namespace {

// A bar of two joints standing at x, a little nearer the camera the farther right: its lower
// vertices on joint slot `lower`, the upper ones on `upper` (a slot may lie past the skin's list).
Mesh skinned_bar(float x, uint16_t lower, uint16_t upper, bool normals = true) {
    Mesh bar;
    for (float y : {0.0f, 1.0f, 2.0f})
        for (float dx : {-0.2f, 0.2f}) {
            bar.positions.push_back({x + dx, y, 0.1f * x});
            if (normals) bar.normals.push_back({0, 0, 1});
            bar.joints.push_back({y < 0.5f ? lower : upper, 0, 0, 0});
            bar.weights.push_back({1, 0, 0, 0});
        }
    bar.indices = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
    return bar;
}

int differing(const Image& a, const Image& b) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.pixels.size() && i + 3 < b.pixels.size(); i += 4)
        n += !std::equal(&a.pixels[i], &a.pixels[i + 4], &b.pixels[i]);
    return n + int(a.pixels.size() != b.pixels.size());
}

}  // namespace

// Parts of one skeleton whose materials are equal share a draw and draw what they draw alone:
// parts that list their joints in other orders, with other bind poses of the same joint, with
// fewer bind poses than joints and a joint index past their list; beside them a part of another
// material, one without normals, one without weights and two transparent ones; the joints moved
// and a part hidden.
TEST(RenderPlugin, SkinGroupsDrawEqualMaterialsOnceWithThePictureOfTheParts) {
    Scene s;
    World& w = s.app.world();
    w.despawn(s.quad);
    w.get_mut<Transform>(s.camera)->translation = {0, 1, 5};
    *w.get_mut<Projection>(s.camera) = Orthographic{.height = 4.0f};
    Entity root = w.spawn(Transform::from_xyz(0, 0.5f, 0));
    Entity elbow = w.spawn(Transform::from_xyz(0, 0.5f, 0));
    set_parent(w, elbow, root);
    auto* materials = w.resource_mut<Assets<StandardMaterial>>();
    StandardMaterial red = *materials->get(s.material), green = red, glass = red;
    green.base_color = {0, 1, 0, 1};
    glass.alpha_mode = AlphaMode::Blend;
    glass.base_color.a = 0.5f;
    const Handle<StandardMaterial> looks[] = {s.material, materials->add(red),
                                              materials->add(green), materials->add(glass)};
    auto down = [](float y) { return glm::translate(glm::mat4(1), {0, -y, 0}); };
    auto* poses = w.resource_mut<Assets<SkinnedMeshInverseBindposes>>();
    const auto straight = poses->add({{down(0.5f), down(1)}});
    const auto short_list = poses->add({{down(1.2f)}});
    auto* meshes = w.resource_mut<Assets<Mesh>>();
    auto part = [&](Mesh mesh, int look, Handle<SkinnedMeshInverseBindposes> pose,
                    std::vector<Entity> joints) {
        return w.spawn(Mesh3d{meshes->add(std::move(mesh))},
                       MeshMaterial3d<StandardMaterial>{looks[look]}, Transform{},
                       SkinnedMesh{pose, std::move(joints)});
    };
    Mesh rigid = skinned_bar(-1.2f, 0, 0);
    rigid.joints.clear();
    rigid.weights.clear();
    std::vector<Entity> parts = {
        part(skinned_bar(-1.6f, 0, 1), 0, straight, {root, elbow}),
        // The same red: its elbow bound higher, no bind pose for its root, its top on the first
        // slot past its list.
        part(skinned_bar(0.0f, 1, 2), 1, short_list, {elbow, root}),
        part(skinned_bar(-0.8f, 0, 1), 2, straight, {root, elbow}),
        part(skinned_bar(0.8f, 0, 1, false), 0, straight, {root, elbow}),
        part(skinned_bar(1.6f, 0, 1), 3, straight, {root, elbow}),
        part(skinned_bar(1.2f, 0, 1), 3, straight, {root, elbow}),
        part(std::move(rigid), 0, straight, {root, elbow}),  // no weights: drawn rigid
    };
    auto turn = [&](float degrees) {
        w.get_mut<Transform>(elbow)->rotation =
            glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
    };
    auto draws = [&] { return w.resource<RenderState>()->last_stats.draws; };
    auto drawn = [&] {
        s.app.update();
        return s.picture();
    };

    // Drawn one by one: what the groups must show.
    const Image rest = drawn();
    EXPECT_EQ(draws(), 7u);
    EXPECT_EQ(px(rest, 16 + int(-1.6f * 8), 12), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(rest, 16 + int(-0.8f * 8), 12), (Px{0, 255, 0, 255}));
    turn(-60);
    const Image turned = drawn();
    w.insert(parts[1], Visibility::Hidden);
    const Image hidden = drawn();
    w.insert(parts[1], Visibility::Inherited);
    EXPECT_GT(differing(rest, turned), 20);
    EXPECT_GT(differing(turned, hidden), 5);

    for (Entity e : parts) w.insert(e, SkinGroup{root});
    const Image merged_turned = drawn();
    EXPECT_EQ(draws(), 6u);  // the two skinned reds with normals together; the rest one by one
    EXPECT_EQ(differing(merged_turned, turned), 0);
    // Each part of a merged draw counts as drawn, not only the one the draw is made from.
    auto seen = [&](Entity e) {
        const auto* v = w.get<ViewVisibility>(e);
        return v && v->visible;
    };
    for (size_t i = 0; i < parts.size(); ++i) EXPECT_TRUE(seen(parts[i])) << i;
    turn(0);
    EXPECT_EQ(differing(drawn(), rest), 0);
    turn(-60);
    w.insert(parts[1], Visibility::Hidden);
    EXPECT_EQ(differing(drawn(), hidden), 0);
    EXPECT_EQ(draws(), 6u);
    EXPECT_FALSE(seen(parts[1]));
    EXPECT_TRUE(seen(parts[0]));
}

// Under RedrawOnChange a window frame is drawn and shown only when something in it changed, and
// the runner is told to wait; a capped rate holds a change back until its time.
TEST(RenderPlugin, RedrawOnChangeDrawsOnlyChangedFrames) {
    Scene s;
    World& w = s.app.world();
    int shown = 0;
    w.insert_resource(WindowSurface{0, 0, [&] { ++shown; }});
    auto frame = [&] {
        s.app.update();
        return shown;
    };
    auto wait = [&] { return w.resource<WindowSurface>()->wait; };
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(frame(), 2);  // every frame without it
    w.insert_resource(RedrawOnChange{});
    EXPECT_EQ(frame(), 3);  // the first frame under it
    EXPECT_EQ(frame(), 3);
    EXPECT_NEAR(wait(), 1.0f / 60.0f, 1e-4f);

    // A texture to replace behind its handle.
    auto* images = w.resource_mut<Assets<Image>>();
    const auto tex = images->add(image::solid(1, 1, 0, 255, 0));
    auto* material = w.resource_mut<Assets<StandardMaterial>>()->get_mut(s.material);
    material->base_color = {1, 1, 1, 1};
    material->base_color_texture = tex;
    frame();

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"moved", [&] { w.get_mut<Transform>(s.quad)->translation.x = 0.5f; }},
        {"recoloured",
         [&] {
             w.resource_mut<Assets<StandardMaterial>>()->get_mut(s.material)->base_color.g = 0.5f;
         }},
        {"its texture replaced",
         [&] { images->insert(tex.id(), image::solid(1, 1, 255, 255, 0)); }},
        {"hidden", [&] { w.insert(s.quad, Visibility::Hidden); }},
        {"a screenshot",
         [&] {
             w.spawn(Screenshot{s.target, [](const Image&) {}});
         }},
        {"damaged", [&] { w.resource_mut<WindowSurface>()->damaged = true; }},
    };
    for (const Case& c : cases) {
        const int before = frame();
        c.change();
        EXPECT_EQ(frame(), before + 1) << c.what;
        EXPECT_EQ(wait(), 0.0f) << c.what;
        EXPECT_EQ(frame(), before + 1) << c.what << ": drawn again unchanged";
    }
    EXPECT_EQ(px(s.picture(), 16, 16), (Px{0, 0, 0, 255}));  // the last drawn: the quad hidden

    // At most four a second: a change soon after a drawn frame waits for its quarter second.
    w.resource_mut<RedrawOnChange>()->max_rate = 4.0f;
    w.resource_mut<Assets<StandardMaterial>>()->get_mut(s.material)->base_color.g = 1.0f;
    w.insert(s.quad, Visibility::Inherited);
    std::this_thread::sleep_for(std::chrono::milliseconds(260));
    const int drawn = frame();
    w.get_mut<Transform>(s.quad)->translation.x = 0.0f;
    EXPECT_EQ(frame(), drawn);
    EXPECT_GT(wait(), 0.0f);
    EXPECT_LE(wait(), 0.25f);
    std::this_thread::sleep_for(std::chrono::milliseconds(260));
    EXPECT_EQ(frame(), drawn + 1);
    EXPECT_EQ(px(s.picture(), 16, 16), (Px{255, 255, 0, 255}));
    EXPECT_EQ(frame(), drawn + 1);
    EXPECT_NEAR(wait(), 0.25f, 1e-4f);
}
