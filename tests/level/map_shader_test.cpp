// The map shader on the GPU: a facing quad drawn into an sRGB image shows the stored texel
// values back, so the gamma-space product, the clamp, the alpha cut-off, the additive path,
// the point lights and the fog can be read off one pixel.
#include <gtest/gtest.h>

#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "level/map_material.hpp"

using namespace vorl;
using namespace engine;
using namespace engine::render;

namespace {

struct ShaderScene {
    App app;
    Handle<Image> target;
    Entity camera;
    Entity quad;

    ShaderScene() {
        app.add_plugins(RenderPlugin{}, MaterialPlugin<level::MapMaterial>{});
        level::register_map_shader();
        World& w = app.world();
        target = w.resource_mut<Assets<Image>>()->add(image::render_target(16, 16));
        Camera3dBundle cam;
        cam.camera.target.image = target;
        cam.camera.clear_color = {ClearColorMode::Custom, {0, 0, 0, 1}};
        camera = w.spawn(cam.marker, cam.camera, cam.projection, cam.tonemapping, Msaa{1},
                         Transform::from_xyz(0, 0, 2));
        Mesh m = render::quad({4, 4});
        m.uv1 = m.uv0;
        quad = w.spawn(Mesh3d{w.resource_mut<Assets<Mesh>>()->add(std::move(m))}, Transform{});
    }
    Handle<Image> raw(std::uint8_t v, std::uint8_t a = 255) {
        Image im = image::solid(1, 1, v, v, v, a);
        im.srgb = false;
        return app.world().resource_mut<Assets<Image>>()->add(std::move(im));
    }
    // The centre pixel (red channel and alpha) with this material.
    std::pair<int, int> draw(level::MapMaterial m) {
        World& w = app.world();
        w.insert(quad, MeshMaterial3d<level::MapMaterial>{
                           w.resource_mut<Assets<level::MapMaterial>>()->add(std::move(m))});
        app.update();
        RenderState* rs = w.resource_mut<RenderState>();
        (void)rs->context->make_current();
        auto picture = rs->renderer->read_texture(rs->texture(w, target.id()));
        EXPECT_TRUE(picture.ok());
        const std::uint8_t* p = &picture->pixels[(8 * 16 + 8) * 4];
        return {p[0], p[3]};
    }
    level::MapMaterial material(std::uint8_t diffuse, std::uint8_t lightmap, float scale,
                                map::Material flags = {}, std::uint8_t alpha = 255) {
        level::MapMaterial m = level::make_map_material(flags, scale);
        m.diffuse_texture = raw(diffuse, alpha);
        m.lightmap_texture = raw(lightmap);
        return m;
    }
};

map::Material with(bool alpha_test, bool additive, bool opacity = false) {
    map::Material m;
    m.use_alpha_test = alpha_test;
    m.additive = additive;
    m.use_opacity = opacity;
    return m;
}

}  // namespace

TEST(MapShader, GammaSpaceProductCutOffAndAdditive) {
    ShaderScene s;
    ASSERT_TRUE(s.app.world().resource<RenderState>()->renderer);
    struct Case {
        const char* what;
        std::uint8_t diffuse, lightmap;
        float scale;
        map::Material flags;
        std::uint8_t alpha;
        int red;  // -1: discarded, the black background shows
    };
    const Case cases[] = {
        {"a quarter lightmap at scale 4 keeps the texel", 128, 64, 4.0f, {}, 255, 128},
        {"a half lightmap doubles it", 100, 128, 4.0f, {}, 255, 201},
        {"the product clamps before decoding", 200, 128, 4.0f, {}, 255, 255},
        {"no lightmap: white at scale 1", 90, 255, 1.0f, {}, 255, 90},
        {"alpha equal to the cut-off is drawn", 128, 64, 4.0f, with(true, false), 128, 128},
        {"alpha just below it is discarded", 128, 64, 4.0f, with(true, false), 127, -1},
        {"no cut-off: nothing is discarded", 128, 64, 4.0f, with(false, false), 0, 128},
        {"additive ignores the lightmap", 128, 0, 4.0f, with(false, true), 255, 128},
        {"alpha-tested additive discards first", 128, 0, 4.0f, with(true, true), 100, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [red, alpha] = s.draw(s.material(c.diffuse, c.lightmap, c.scale, c.flags, c.alpha));
        if (c.red < 0) {
            EXPECT_EQ(red, 0);
        } else {
            EXPECT_NEAR(red, c.red, 2);
        }
    }
}

// Lit by a white lightmap at scale 1, a surface's decoded texel is encoded again by the sRGB
// target: every stored value comes back, the dark ones on the straight part of the curve and
// the others through its power, so a decode off by a fraction of a level anywhere shows.
TEST(MapShader, EveryTexelValueDecodesToItsOwnLight) {
    ShaderScene s;
    ASSERT_TRUE(s.app.world().resource<RenderState>()->renderer);
    int worst = 0, worst_at = -1;
    for (int v = 0; v < 256; ++v) {
        const int red = s.draw(s.material(std::uint8_t(v), 255, 1.0f)).first;
        if (std::abs(red - v) > worst) {
            worst = std::abs(red - v);
            worst_at = v;
        }
    }
    EXPECT_EQ(worst, 0) << "at " << worst_at;
}

TEST(MapShader, OnlyLightmapLightsAndCameraFogReachTheMap) {
    ShaderScene s;
    ASSERT_TRUE(s.app.world().resource<RenderState>()->renderer);
    const int plain = s.draw(s.material(100, 64, 4.0f)).first;

    World& w = s.app.world();
    PointLight light;
    light.intensity = 200000.0f;
    light.range = 5.0f;
    light.affects_lightmapped_meshes = false;
    Entity lamp = w.spawn(light, Transform::from_xyz(0, 0, 1));
    EXPECT_NEAR(s.draw(s.material(100, 64, 4.0f)).first, plain, 1) << "a fill light";

    w.get_mut<PointLight>(lamp)->affects_lightmapped_meshes = true;
    const int flashed = s.draw(s.material(100, 64, 4.0f)).first;
    EXPECT_GT(flashed, plain + 20) << "a flash";

    // A light behind the surface adds nothing; one beyond its range neither.
    w.get_mut<Transform>(lamp)->translation = {0, 0, -1};
    EXPECT_NEAR(s.draw(s.material(100, 64, 4.0f)).first, plain, 1);
    w.get_mut<Transform>(lamp)->translation = {0, 0, 6};
    EXPECT_NEAR(s.draw(s.material(100, 64, 4.0f)).first, plain, 1);
    w.despawn(lamp);

    Fog fog;
    fog.color = {1, 1, 1, 1};
    fog.start = 0.0f;
    fog.end = 2.0f;
    w.insert(s.camera, fog);
    EXPECT_GT(s.draw(s.material(100, 64, 4.0f)).first, 250) << "fogged";
    EXPECT_NEAR(s.draw(s.material(100, 0, 4.0f, with(false, true))).first, 100, 2)
        << "additive surfaces take no fog";
}
