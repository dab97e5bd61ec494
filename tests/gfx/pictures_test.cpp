// The sample arena drawn with each preset and each anti-aliasing choice against the pictures the
// renderer drew before its passes were reworked for speed (pictures/*.png): a faster frame must
// not change what a player sees beyond a small mean difference. VORL_PICTURES_OUT names a folder
// that receives this build's pictures (to look at them, or to make new references). Also the
// screen-effect pass over a plain picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "col/col.hpp"
#include "engine/ecs.hpp"
#include "engine/image/image.hpp"
#include "engine/render/render.hpp"
#include "engine/time.hpp"
#include "game/game.hpp"
#include "gfx/gfx.hpp"
#include "level/level.hpp"
#include "light/light.hpp"
#include "map/map.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "props/props.hpp"
#include "support/sample_data.hpp"

using namespace vorl;
using namespace engine;
using namespace engine::render;

namespace {

constexpr uint32_t kWidth = 192, kHeight = 108;

// The match camera over the first spawn point, looking at the arena with its sky and props, drawn
// with `settings` after a few frames of fixed length.
Image arena_picture(const gfx::Settings& settings) {
    App app;
    app.add_plugins(RenderPlugin{}, level::LevelPlugin{phase::MatchStart{}},
                    props::PropsPlugin{phase::MatchStart{}}, light::LightPlugin{},
                    gfx::GfxPlugin{});
    World& w = app.world();
    const auto& sample = test_support::sample();
    const auto path = map::find_map(sample.index, "arena");
    auto loaded = map::load_map(sample.index, path.value_or(""));
    auto collision = col::load(sample.index, path.value_or(""));
    EXPECT_TRUE(loaded.ok() && collision.ok());
    if (!loaded.ok() || !collision.ok()) return {};
    w.insert_resource(level::Level{std::move(*loaded), sample.index});
    w.insert_resource(std::move(*collision));
    w.insert_resource(TimeUpdateStrategy{16'666'667});
    profile::Profile profile = profile::default_profile();
    profile.graphics = settings;
    w.insert_resource(profile);
    w.insert_resource(game::Settings{});
    auto target = w.resource_mut<Assets<Image>>()->add(image::render_target(kWidth, kHeight));
    const auto spawns = level::spawn_points(*w.resource<level::Level>());
    EXPECT_FALSE(spawns.empty());
    if (spawns.empty()) return {};
    const glm::vec3 at = spawns[0].position + glm::vec3(0, 1.7f, 0);
    const glm::vec3 dir = glm::normalize(spawns[0].direction + glm::vec3(0, -0.25f, 0));
    Camera3dBundle cam;
    cam.camera.target.image = target;
    cam.projection = Perspective{2.0f * std::atan(9.0f / 16.0f), 0.05f, 1000.0f};
    w.spawn(cam.marker, cam.camera, cam.projection, cam.tonemapping,
            Transform::from_translation(at).looking_at(at + dir));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(w.run_schedule(phase::MatchStart{}).ok());
    (void)testing::internal::GetCapturedStdout();
    w.flush_commands();
    for (int i = 0; i < 4; ++i) app.update();
    RenderState* rs = w.resource_mut<RenderState>();
    if (!rs || !rs->renderer) return {};
    (void)rs->context->make_current();
    auto picture = rs->renderer->read_texture(rs->texture(w, target.id()));
    return picture ? *picture : Image{};
}

std::optional<Image> reference(const std::string& name) {
    const std::string file = std::string(VORL_SOURCE_DIR) + "/tests/gfx/pictures/" + name + ".png";
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto decoded = image::decode(bytes, file);
    if (!decoded) return std::nullopt;
    return *decoded;
}

// The mean of the absolute differences of the colour channels, 0..255.
double mean_difference(const Image& a, const Image& b) {
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        if (i % 4 == 3) continue;
        sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    }
    return sum / (double(a.pixels.size()) * 0.75);
}

struct Look {
    std::string name;
    gfx::Settings settings;
};

std::vector<Look> looks() {
    std::vector<Look> out;
    for (uint8_t preset = 0; preset < 3; ++preset) {
        gfx::Settings s;
        gfx::settings_from_preset(s, preset);
        out.push_back({std::string(gfx::PRESET_NAMES[preset]), s});
    }
    // The standard settings with each anti-aliasing choice of their own.
    for (const gfx::Choice& aa : gfx::AA_MODES) {
        if (aa.value == gfx::kMsaa4) continue;  // the standard settings: ENHANCED above
        gfx::Settings s;
        s.aa = uint8_t(aa.value);
        out.push_back({"ENHANCED-" + std::string(aa.key), s});
    }
    return out;
}

}  // namespace

TEST(GfxPictures, EveryPresetAndAntiAliasingChoiceLooksAsBefore) {
    const char* out = std::getenv("VORL_PICTURES_OUT");
    for (const Look& look : looks()) {
        const Image now = arena_picture(look.settings);
        ASSERT_EQ(now.width, kWidth) << look.name;
        if (out) (void)image::save_rgb(now, std::string(out) + "/" + look.name + ".png");
        const auto before = reference(look.name);
        ASSERT_TRUE(before) << look.name << ": no reference picture";
        ASSERT_EQ(before->width, now.width);
        ASSERT_EQ(before->height, now.height);
        EXPECT_LT(mean_difference(now, *before), 1.5) << look.name;
    }
}

namespace {

// A plain picture of one clear colour (linear) with the screen-effect pass's values on the
// camera, as the pass draws it, shown `ev` stops brighter or darker.
Image effect_picture(glm::vec3 colour, std::optional<gfx::Fx> fx, float ev = 0.0f) {
    App app;
    app.add_plugins(RenderPlugin{}, gfx::GfxPlugin{});
    World& w = app.world();
    w.insert_resource(TimeUpdateStrategy{16'666'667});
    auto target = w.resource_mut<Assets<Image>>()->add(image::render_target(64, 36));
    Camera3dBundle cam;
    cam.camera.target.image = target;
    cam.camera.hdr = true;
    cam.camera.clear_color = {ClearColorMode::Custom, {colour, 1}};
    const Entity e =
        w.spawn(cam.marker, cam.camera, cam.projection, cam.tonemapping, Msaa{1}, Transform{});
    if (fx) w.insert(e, *fx);
    if (ev != 0.0f) w.insert(e, ColorGrading{ev, 1.0f});
    for (int i = 0; i < 2; ++i) app.update();
    RenderState* rs = w.resource_mut<RenderState>();
    if (!rs || !rs->renderer) return {};
    (void)rs->context->make_current();
    auto picture = rs->renderer->read_texture(rs->texture(w, target.id()));
    return picture ? *picture : Image{};
}

std::array<int, 3> pixel(const Image& img, uint32_t x, uint32_t y) {
    const size_t i = (size_t(y) * img.width + x) * 4;
    return {img.pixels[i], img.pixels[i + 1], img.pixels[i + 2]};
}

}  // namespace

TEST(GfxPictures, TheScreenEffectPassLeavesAnIdlePictureAndGreysRedsAndDarkens) {
    const glm::vec3 colour{0.5f, 0.2f, 0.05f};
    const Image plain = effect_picture(colour, std::nullopt);
    ASSERT_EQ(plain.width, 64u);
    // All strengths 0, contrast 1, no blur: the picture as it was.
    const Image idle = effect_picture(colour, gfx::Fx{});
    EXPECT_LT(mean_difference(idle, plain), 0.5);
    // Full grey: equal channels everywhere.
    gfx::Fx grey;
    grey.gray = 1.0f;
    const auto g = pixel(effect_picture(colour, grey), 32, 18);
    EXPECT_NEAR(g[0], g[1], 1);
    EXPECT_NEAR(g[1], g[2], 1);
    // A hit: red, stronger in the corners than in the centre.
    gfx::Fx hit;
    hit.hurt = 1.0f;
    const Image red = effect_picture(colour, hit);
    EXPECT_GT(pixel(red, 32, 18)[0], pixel(plain, 32, 18)[0]);
    EXPECT_GT(pixel(red, 0, 0)[0], pixel(red, 32, 18)[0]);
    // Low health: the corners darker than the centre.
    gfx::Fx low;
    low.low = 1.0f;
    const Image dark = effect_picture(colour, low);
    EXPECT_LT(pixel(dark, 0, 0)[1], pixel(dark, 32, 18)[1]);
    // The heartbeat: the corners darker, the centre as it was.
    gfx::Fx beat;
    beat.pulse = 1.0f;
    const Image pulsed = effect_picture(colour, beat);
    EXPECT_LT(pixel(pulsed, 0, 0)[0] + 10, pixel(plain, 0, 0)[0]);
    EXPECT_NEAR(pixel(pulsed, 32, 18)[0], pixel(plain, 32, 18)[0], 1);
}

// The contrast curve of the pass, exactly: the colour to the power 1/2.2, pushed away from a half
// by the contrast, and back to the power 2.2. 0.5 at contrast 1.1: 0.5^(1/2.2) = 0.72974, then
// (0.72974 - 0.5) * 1.1 + 0.5 = 0.75272, to the power 2.2 is 0.53528.
float contrasted(float c, float contrast) {
    const float g = std::pow(std::max(c, 0.0f), 1.0f / 2.2f);
    return std::pow(std::max((g - 0.5f) * contrast + 0.5f, 0.0f), 2.2f);
}

// Colours from near black to far over white (the scene is unbounded before tonemapping), each
// with a contrast of the slider's range: the pass's picture is the one of the exactly curved
// colour, within a level, also shown 6 stops darker for the colours over white. Above 1 the
// pass takes the curve as c (k + (0.5 - 0.5 k) c^(-1/2.2))^2.2 for contrast k: 0.5 at 1.1 is
// 0.5 x (1.1 - 0.05 x 1.37035)^2.2 = 0.5 x 1.03148^2.2 = 0.53528 again; at 1.5 everything up to
// (1/6)^2.2 = 0.019412 goes black, 0.025 is 0.025 x (1.5 - 0.25 x 5.34822)^2.2 = 0.025 x
// 0.16295^2.2 = 0.00046178 and 0.05 is 0.05 x 0.52430^2.2 = 0.012079 (cases on both sides of
// that edge). Under 1 black turns grey: 0 at 0.85 is 0.075^2.2.
TEST(GfxPictures, TheContrastCurvesEachChannelAsItsPowersDo) {
    EXPECT_NEAR(contrasted(0.5f, 1.1f), 0.53528f, 1e-4f);
    EXPECT_NEAR(contrasted(0.025f, 1.5f), 0.00046178f, 1e-7f);
    EXPECT_NEAR(contrasted(0.05f, 1.5f), 0.012079f, 1e-6f);
    EXPECT_EQ(contrasted(0.0194f, 1.5f), 0.0f);
    struct Case {
        glm::vec3 colour;
        float contrast;
    };
    const Case cases[] = {
        {{0.5f, 0.2f, 0.05f}, 1.1f},        {{0.003f, 0.02f, 0.9f}, 1.05f},
        {{1.7f, 3.0f, 0.12f}, 1.5f},        {{0.35f, 0.0625f, 6.0f}, 0.7f},
        {{0.0f, 0.75f, 0.01f}, 1.25f},      {{0.0194f, 0.025f, 0.05f}, 1.5f},
        {{0.0003f, 0.0009f, 40.0f}, 1.05f}, {{0.0f, 0.008f, 12.0f}, 0.85f},
    };
    gfx::Fx none;
    for (const Case& c : cases) {
        gfx::Fx fx;
        fx.contrast = c.contrast;
        const glm::vec3 want{contrasted(c.colour.r, c.contrast), contrasted(c.colour.g, c.contrast),
                             contrasted(c.colour.b, c.contrast)};
        for (float ev : {0.0f, -6.0f}) {
            const auto got = pixel(effect_picture(c.colour, fx, ev), 32, 18);
            const auto exact = pixel(effect_picture(want, none, ev), 32, 18);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(got[i], exact[i], 1)
                    << "channel " << i << " of case " << (&c - cases) << " at " << ev << " EV";
        }
    }
}
