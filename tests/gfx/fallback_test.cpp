// The device fallback: which feature a render error switches off, what the player is told, and
// when the program gives up.
#include <gtest/gtest.h>

#include "game/game.hpp"
#include "gfx/systems.hpp"

using namespace vorl;
using namespace vorl::gfx;

namespace {

struct Fallback {
    engine::App app;
    Fallback() {
        app.add_message<game::Notice>();
        app.insert_resource(game::Settings{});
        app.insert_resource(profile::Profile{});
    }
    Settings& record() { return app.world().resource_mut<profile::Profile>()->graphics; }
    std::vector<std::string> notices() {
        std::vector<std::string> out;
        std::uint64_t cursor = 0;
        app.world().resource<engine::Messages<game::Notice>>()->read_from(
            cursor, [&](const game::Notice& n) { out.push_back(n.text); });
        app.world().resource_mut<engine::Messages<game::Notice>>()->clear();
        return out;
    }
    bool fail(const std::string& text) { return handle_render_error(app.world(), text); }
    std::uint32_t counted() { return app.world().init_resource<RenderFailures>().count; }
};

}  // namespace

TEST(GfxFallback, EachMarkSwitchesOffItsFeature) {
    struct Case {
        std::string error;
        std::string off;
        bool (*done)(const Settings&);
    };
    const Case cases[] = {
        {"bloom_downsample: fragment shader does not compile", "bloom",
         [](const Settings& s) { return s.sliders[kBloom] == 0.0f; }},
        {"tonemapping: link", "tonemapping",
         [](const Settings& s) {
             return s.tonemap == kNone && s.sliders[kExposure] == 0.0f &&
                    s.sliders[kSaturation] == 1.0f;
         }},
        {"contrast_adaptive_sharpening: x", "sharpening",
         [](const Settings& s) { return s.sliders[kSharpen] == 0.0f; }},
        {"vorl::gfx::Fx: x", "the screen effects",
         [](const Settings& s) {
             return s.sliders[kContrast] == 1.0f && s.sliders[kSpeedFx] == 0.0f &&
                    s.sliders[kLowHealth] == 0.0f && s.sliders[kHitFlash] == 0.0f;
         }},
        {"postprocessing: x", "vignette and aberration",
         [](const Settings& s) {
             return s.sliders[kVignette] == 0.0f && s.sliders[kHitFlash] == 0.0f;
         }},
        {"pbr_standard: x", "character lighting",
         [](const Settings& s) {
             return s.sliders[kLightActors] == 0.0f && s.sliders[kLightDynamic] == 0.0f &&
                    s.sliders[kLightShadow] == 0.0f;
         }},
        // Not a mark of its own in the table it comes from: without it a device that cannot
        // multisample fails on every frame.
        {"msaa: framebuffer incomplete (0x8d56) for 1280x720 with 4 samples", "multisampling",
         [](const Settings& s) { return s.aa == kAaOff; }},
    };
    for (const Case& c : cases) {
        Fallback f;
        EXPECT_TRUE(f.fail(c.error));
        EXPECT_TRUE(c.done(f.record())) << c.error;
        EXPECT_EQ(f.notices(), std::vector<std::string>{"This device cannot show " + c.off});
        EXPECT_EQ(f.counted(), 0u);
    }
}

TEST(GfxFallback, FirstMarkDecidesAndAFeatureAlreadyOffIsCounted) {
    Fallback f;
    EXPECT_TRUE(f.fail("tonemapping+bloom: x"));
    EXPECT_EQ(f.record().sliders[kBloom], 0.0f);
    EXPECT_EQ(f.record().tonemap, kTony);  // bloom only
    EXPECT_EQ(f.notices().size(), 1u);
    const Settings after = f.record();
    EXPECT_TRUE(f.fail("bloom_upsample: x"));  // already off: nothing changes, nothing said
    EXPECT_EQ(f.record(), after);
    EXPECT_TRUE(f.notices().empty());
    EXPECT_EQ(f.counted(), 1u);

    // FXAA failing while anti-aliasing is already MSAA 4X: counted, not noticed.
    EXPECT_TRUE(f.fail("fxaa: x"));
    EXPECT_TRUE(f.notices().empty());
    EXPECT_EQ(f.counted(), 2u);
}

TEST(GfxFallback, AnUnknownErrorFallsBackToOriginalThenEndsTheProgram) {
    Fallback f;
    f.record().sliders[kFov] = 100.0f;
    f.record().fps = 60;
    EXPECT_TRUE(f.fail("main_pass: something else"));
    Settings original;
    original.sliders[kFov] = 100.0f;
    original.fps = 60;
    settings_from_preset(original, 0);
    EXPECT_EQ(f.record(), original);
    EXPECT_EQ(f.notices(), std::vector<std::string>{
                               "This device cannot show these graphics: switched to ORIGINAL"});
    // Already ORIGINAL: tolerated thirty times, then the hook asks to exit with code 1.
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(f.fail("main_pass: something else"));
    EXPECT_EQ(f.counted(), 30u);
    EXPECT_EQ(render_error_hook(f.app.world(), {"main_pass", "something else"}),
              engine::render::ErrorPolicy::StopRendering);
    EXPECT_EQ(f.app.should_exit(), std::optional<int>(1));

    // Without a match (no game::Settings) nothing is switched off: every error is counted.
    Fallback menu;
    menu.app.world().remove_resource<game::Settings>();
    EXPECT_TRUE(menu.fail("bloom_downsample: x"));
    EXPECT_EQ(menu.record().sliders[kBloom], 0.3f);
    EXPECT_EQ(menu.counted(), 1u);
}

// A failure no mark names switches the record to ORIGINAL once a run; ORIGINAL's multisampling
// failing in turn is switched off again, and the unnamed failure then counts to the end instead
// of going round the two switches for ever.
TEST(GfxFallback, TwoAlternatingFailuresEndTheRun) {
    Fallback f;
    f.record().aa = kFxaa;  // no preset's record
    int handled = 0;
    for (int frame = 0; frame < 200 && f.fail(frame % 2 ? "msaa: incomplete" : "main_pass: x");
         ++frame)
        ++handled;
    EXPECT_LT(handled, 200);
    EXPECT_EQ(f.record().aa, kAaOff);
}
