// The screen effects: the eased levels of hits, low health, death, speed and a dash, the turn
// blur, the field of view, when the pass is on the camera, and the values it carries.
#include <gtest/gtest.h>

#include <cmath>

#include "game/game.hpp"
#include "gfx/systems.hpp"
#include "support/systems.hpp"

using namespace vorl;
using namespace vorl::gfx;
using engine::render::Perspective;

namespace {

// Feeds hand-built inputs to effects() at 60 frames a second and compares the eased levels and the
// returned pass values with figures worked out in closed form. Live carries the levels from one
// call to the next, so a case that must start from rest gets a fresh one, while the fades and
// turns call effects() repeatedly on the same one. An empty result means that no pass is wanted.
// The later tests run drive in a World to see the pass put on and taken off the camera, then check
// the aspect ratio and the list of shader defines.
constexpr float kDt = 1.0f / 60.0f;

// Preset 0 wants no pass while idle, unlike a default Settings, whose contrast of 1.05 keeps the
// pass on.
Settings original() {
    Settings s;
    settings_from_preset(s, 0);
    return s;
}

// The maximum is 100, so the argument reads as a percentage: alive(8.0f) is a player at 8 %
// health.
FxInputs alive(float health = 100.0f) {
    FxInputs in;
    in.dt = kDt;
    in.player = FxPlayer{health, 100.0f, game::Motor{}, false};
    return in;
}

}  // namespace

TEST(GfxFx, HitsFlashByTheStrongestAndFadeInFourTenths) {
    // The peak is the strongest hit over 50, held between 0.4 and 1: 10 gives 0.4 rather than 0.2,
    // 25 gives 0.5, 80 gives 1. Two hits of 10 still give 0.4, so they do not add up, and zero or
    // negative hits flash nothing. The fall of 2.5 per second, about 0.0417 a frame, already
    // applies in the frame of the hit.
    struct Case {
        std::vector<float> hits;
        float hurt;  // after the frame's fall
    } cases[] = {
        {{10}, 0.4f - 2.5f * kDt},     {{50}, 1.0f - 2.5f * kDt},    {{80}, 1.0f - 2.5f * kDt},
        {{10, 10}, 0.4f - 2.5f * kDt}, {{25, 5}, 0.5f - 2.5f * kDt}, {{0, -5}, 0.0f},
    };
    for (const Case& c : cases) {
        Live live;
        FxInputs in = alive();
        in.hits = c.hits;
        effects(live, Settings{}, in);
        EXPECT_NEAR(live.hurt, c.hurt, 1e-6f) << c.hits.front();
    }
    Live live;
    FxInputs in = alive();
    in.hits = {50};
    effects(live, Settings{}, in);
    in.hits.clear();
    // One call is done, so 22 more make 23 frames: 1 - 23/24 leaves about 0.0417, just over the
    // bound.
    for (int i = 1; i < 23; ++i) effects(live, Settings{}, in);
    EXPECT_GT(live.hurt, 0.04f);
    effects(live, Settings{}, in);
    EXPECT_NEAR(live.hurt, 0.0f, 1e-5f);  // 24 frames: 0.4 s
    effects(live, Settings{}, in);
    // The 24 subtractions may leave a rounding remainder, hence the tolerance before; one more
    // frame has to stop at exactly zero and not go below it.
    EXPECT_EQ(live.hurt, 0.0f);
}

TEST(GfxFx, TheUniformForATableOfSettings) {
    // One frame from rest: the levels after one easing step, scaled by their sliders.
    const float e5 = 1 - std::exp(-5 * kDt), e8 = 1 - std::exp(-8 * kDt),
                e6 = 1 - std::exp(-6 * kDt);
    struct Case {
        const char* name;
        Settings settings;
        FxInputs in;
        std::optional<Fx> want;
    };
    // Each of these three moves a single slider of the idle preset, so that slider alone accounts
    // for the pass.
    Settings grain = original();
    grain.sliders[kGrain] = 0.5f;
    Settings contrast = original();
    contrast.sliders[kContrast] = 1.2f;
    Settings flash = original();
    flash.sliders[kHitFlash] = 1.0f;
    FxInputs low = alive(8.0f);
    // The edge of low health: 35 % must still give a level of 0, while 8 % eases towards the full
    // level.
    FxInputs edge = alive(35.0f);
    FxInputs dead = alive(0.0f);
    dead.player->dead = true;
    FxInputs falling = alive();
    falling.player->motor->velocity.y = -21.0f;
    FxInputs dashing = alive();
    dashing.player->motor->dash = 0.0f;
    FxInputs late_dash = alive();
    late_dash.player->motor->dash = 0.35f;
    // The player stays empty here although a hit is present. The enhanced row shows that the hit
    // is then ignored, as the flash slider there is not zero.
    FxInputs no_player;
    no_player.dt = kDt;
    no_player.hits = {50};
    FxInputs hit = alive();
    hit.hits = {50};
    // Starts from the contrast that default Settings give, so an enhanced row states just what
    // differs from idle. Rows on the original preset build their Fx directly and keep its default
    // contrast.
    const auto fx = [](auto edit) {
        Fx f;
        f.contrast = 1.05f;
        edit(f);
        return std::optional<Fx>(f);
    };
    const Case cases[] = {
        {"original, idle", original(), alive(), std::nullopt},
        {"original, idle, no player", original(), no_player, std::nullopt},
        {"original, grain", grain, alive(),
         [] {
             Fx f;
             f.grain = 0.5f;
             return std::optional<Fx>(f);
         }()},
        {"original, contrast", contrast, alive(),
         [] {
             Fx f;
             f.contrast = 1.2f;
             return std::optional<Fx>(f);
         }()},
        {"enhanced, idle", Settings{}, alive(), fx([](Fx&) {})},
        {"enhanced, 35 % health", Settings{}, edge, fx([](Fx&) {})},
        {"enhanced, 8 % health", Settings{}, low, fx([&](Fx& f) { f.low = e5 * 0.8f; })},
        {"enhanced, dead", Settings{}, dead, fx([&](Fx& f) {
             f.low = e5 * 0.8f;
             // The grey has no slider factor: one step at rate 6 gives 1 - exp(-0.1), about 0.095.
             f.gray = e6;
         })},
        {"enhanced, falling 21 m/s", Settings{}, falling,
         fx([&](Fx& f) { f.speed = e8 * 0.5f * 0.6f; })},
        {"enhanced, dash start", Settings{}, dashing, fx([&](Fx& f) {
             // The speed eases towards 0.8 and is scaled by the 0.6 slider: 0.1248 x 0.8 x 0.6 is
             // about 0.06 after one frame. The kick is not eased; it stands at its full 0.6 at
             // once and is gone by 0.35 s, when the speed target still holds.
             f.speed = e8 * 0.8f * 0.6f;
             f.kick = 0.6f;
         })},
        {"enhanced, dash at 0.35 s", Settings{}, late_dash,
         fx([&](Fx& f) { f.speed = e8 * 0.8f * 0.6f; })},
        {"enhanced, hit", Settings{}, hit, fx([&](Fx& f) { f.hurt = (1 - 2.5f * kDt) * 0.6f; })},
        {"enhanced, hit without a player", Settings{}, no_player, fx([](Fx&) {})},
        {"original with the hit flash, hit", flash, hit,
         [] {
             Fx f;
             f.hurt = 1 - 2.5f * kDt;
             return std::optional<Fx>(f);
         }()},
    };
    for (const Case& c : cases) {
        Live live;
        const std::optional<Fx> got = effects(live, c.settings, c.in);
        // A mismatch has to end the test here, because the lines below read both optionals.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (!got) continue;
        EXPECT_NEAR(got->hurt, c.want->hurt, 1e-6f) << c.name;
        EXPECT_NEAR(got->low, c.want->low, 1e-6f) << c.name;
        EXPECT_NEAR(got->speed, c.want->speed, 1e-6f) << c.name;
        EXPECT_NEAR(got->kick, c.want->kick, 1e-6f) << c.name;
        EXPECT_NEAR(got->gray, c.want->gray, 1e-6f) << c.name;
        EXPECT_EQ(got->grain, c.want->grain) << c.name;
        EXPECT_EQ(got->contrast, c.want->contrast) << c.name;
        EXPECT_EQ(got->pulse, 0.0f) << c.name;  // time 0: the heartbeat is at its zero
        EXPECT_EQ(got->blur, glm::vec2(0.0f)) << c.name;
    }
}

TEST(GfxFx, DeathGreysWithinHalfASecondAndThePassLeavesOnceItFades) {
    Live live;
    FxInputs in = alive(0.0f);
    in.player->dead = true;
    for (int i = 0; i < 30; ++i) effects(live, original(), in);
    // Thirty steps of exp(-6/60) multiply to exp(-3), so the grey reaches about 0.95 whatever the
    // frame rate that fills the half second.
    EXPECT_NEAR(live.gray, 1 - std::exp(-3.0f), 1e-4f);
    in.time = 0.25f / 1.3f;  // the heartbeat's top: still no pulse while dead
    EXPECT_EQ(effects(live, original(), in)->pulse, 0.0f);
    // Alive at full health again: the pass stays only while the grey is above 0.005.
    in = alive();
    // The loop ends on the first empty result. If the grey falls at the rate it rose, going from
    // about 0.955 to 0.005 takes some 53 frames, well over the 30 asked for.
    int frames = 0;
    while (effects(live, original(), in)) ++frames;
    EXPECT_LE(live.gray, 0.005f);
    EXPECT_GT(frames, 30);
    // While paused (dt 0) nothing eases.
    in = alive(8.0f);
    // At 8 % health a running frame would move the low level; with dt 0 the easing step is 1 -
    // exp(0) = 0.
    in.dt = 0;
    const float held = live.low;
    effects(live, Settings{}, in);
    EXPECT_EQ(live.low, held);
}

TEST(GfxFx, FieldOfViewWidensWithTheKickAndTurnsBlur) {
    Settings s;
    s.sliders[kSpeedFx] = 1.0f;
    s.sliders[kMotionBlur] = 1.0f;
    Perspective p;
    Live live;
    FxInputs in = alive();
    in.player->motor->dash = 0.0f;
    in.perspective = &p;
    effects(live, s, in);
    // The base is the vertical angle in radians for 90 degrees across at 16:9, 2 x atan(9/16). A
    // full kick widens it by 14 %, written through the perspective pointer.
    EXPECT_NEAR(p.fov_y, 1.0247789f * 1.14f, 1e-5f);
    in.player->motor->dash.reset();
    effects(live, s, in);
    // The angle has to be worked out from the setting on each call; scaling the previous value
    // would leave it widened after the dash.
    EXPECT_NEAR(p.fov_y, 1.0247789f, 1e-6f);

    // A small turn to the left blurs along x, a larger one is capped; beyond about 78.5 degrees
    // there is none.
    const auto turned = [&](float degrees) {
        Live l;
        FxInputs i = alive();
        i.perspective = &p;
        // The first call gives Live a view to compare with; the blur comes from the change of
        // rotation between the two calls.
        effects(l, s, i);
        i.rotation = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
        return effects(l, s, i).value_or(Fx{}).blur;
    };
    const glm::vec2 small = turned(0.5f);
    // The old view centre now lies to the right, in texture units, over the 1/240 s shutter.
    const float x = std::tan(glm::radians(0.5f)) / (16.0f / 9.0f * 0.5625f) * 0.5f;
    // Half the tangent of 0.5 degrees is 0.00436 of the width per frame; a 1/240 s shutter sees a
    // quarter of a 1/60 s frame, so about 0.00109.
    EXPECT_NEAR(small.x, x / kDt / 240.0f, 1e-6f);
    EXPECT_NEAR(small.y, 0.0f, 1e-6f);
    // Uncapped, 20 degrees would give 0.364 x 0.5 / 4, about 0.0455, so the cap of 0.03 applies.
    EXPECT_NEAR(glm::length(turned(20.0f)), 0.03f, 1e-5f);
    EXPECT_EQ(turned(80.0f), glm::vec2(0.0f));
}

TEST(GfxFx, TheOneCameraCarriesThePassOnlyWhileAnEffectIsOn) {
    engine::World w;
    w.insert_resource(engine::Time<engine::Virtual>{});
    w.insert_resource(engine::Time<engine::Real>{});
    w.insert_resource(engine::Messages<game::Damage>{});
    w.insert_resource(Live{});
    profile::Profile profile = profile::default_profile();
    settings_from_preset(profile.graphics, 0);
    w.insert_resource(profile);
    engine::render::Camera3dBundle b;
    const engine::Entity cam = w.spawn(b.marker, b.camera, b.projection, engine::Transform{},
                                       engine::render::ChromaticAberration{0.0f, 8});
    const engine::Entity player = w.spawn(game::Player{}, game::Vitals{});
    const engine::Entity other = w.spawn(game::Vitals{});
    w.resource_mut<profile::Profile>()->graphics.sliders[kHitFlash] = 1.0f;
    w.resource_mut<engine::Messages<game::Damage>>()->write(game::Damage{{}, other, player, 50});
    auto sys = test_support::add_system(w, &drive);
    sys.run();
    // Component changes queued as commands reach the world at the flush, so each check follows
    // both the run and the flush.
    w.flush_commands();
    EXPECT_FALSE(w.has<Fx>(cam));  // a hit on another character
    w.resource_mut<profile::Profile>()->graphics.sliders[kHitFlash] = 0.0f;
    w.resource_mut<profile::Profile>()->graphics.sliders[kGrain] = 0.3f;
    w.resource_mut<profile::Profile>()->graphics.sliders[kAberration] = 0.5f;
    sys.run();
    w.flush_commands();
    ASSERT_TRUE(w.has<Fx>(cam));
    EXPECT_EQ(w.get<Fx>(cam)->grain, 0.3f);
    EXPECT_FLOAT_EQ(w.get<engine::render::ChromaticAberration>(cam)->intensity, 0.006f);
    w.resource_mut<profile::Profile>()->graphics.sliders[kGrain] = 0.0f;
    sys.run();
    w.flush_commands();
    // The aberration slider is still at 0.5, so that effect, which has its own component, does not
    // hold the pass on the camera.
    EXPECT_FALSE(w.has<Fx>(cam));
    // Two 3-D cameras: nothing changes.
    w.resource_mut<profile::Profile>()->graphics.sliders[kGrain] = 0.3f;
    w.spawn(b.marker, b.camera, b.projection, engine::Transform{});
    sys.run();
    w.flush_commands();
    EXPECT_FALSE(w.has<Fx>(cam));
}

TEST(GfxFx, TheAspectIsThatOfWhatTheCameraDrawsInto) {
    engine::Assets<engine::render::Image> images;
    // Image 3:1, window 2:1 and viewport 4:3 all differ from each other and from the 16:9
    // fallback, so each result tells which source was used.
    const auto image = images.add(engine::image::solid(300, 100, 0, 0, 0));
    engine::window::Window window;
    window.physical_width = 1000;
    window.physical_height = 500;
    engine::render::Camera on_viewport, on_image, on_window;
    on_viewport.viewport = engine::render::Viewport{{0, 0}, {800, 600}};
    on_image.target.image = image;
    EXPECT_FLOAT_EQ(camera_aspect(on_viewport, &images, &window), 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(camera_aspect(on_image, &images, &window), 3.0f);
    EXPECT_FLOAT_EQ(camera_aspect(on_window, &images, &window), 2.0f);
    EXPECT_FLOAT_EQ(camera_aspect(on_window, &images, nullptr), 16.0f / 9.0f);
    // A zero height must lead to the fallback and never be divided by.
    window.physical_height = 0;  // minimised
    EXPECT_FLOAT_EQ(camera_aspect(on_window, &images, &window), 16.0f / 9.0f);
    // Another projection than a perspective one: 16:9 in the pass.
    Live live;
    FxInputs in = alive();
    in.aspect = 3.0f;
    EXPECT_FLOAT_EQ(effects(live, Settings{}, in)->aspect, 16.0f / 9.0f);
    Perspective p;
    in.perspective = &p;
    EXPECT_FLOAT_EQ(effects(live, Settings{}, in)->aspect, 3.0f);
}

// The pass's program keeps every effect some pixel shows: the turn's smear, or the speed's at
// the corners (half a diagonal out: 0.7071 x 0.14 x speed), over 0.0004; grey over 0.005;
// contrast off 1 (and its general form under 1); speed + 1.5 kick over 0.01; any grain. The flash,
// drain and heartbeat are always in it.
TEST(GfxFx, TheProgramKeepsTheEffectsSomePixelShows) {
    using Defs = std::vector<std::string>;
    auto fx = [](auto&& set) {
        Fx f;
        set(f);
        return f;
    };
    const struct {
        const char* what;
        Fx values;
        // Compared as a whole vector, so the order of the names counts as well as their presence.
        Defs want;
    } cases[] = {
        {"idle", Fx{}, {}},
        {"grain", fx([](Fx& f) { f.grain = 0.2f; }), {"GRAIN"}},
        {"contrast", fx([](Fx& f) { f.contrast = 1.05f; }), {"CONTRAST"}},
        {"softer contrast", fx([](Fx& f) { f.contrast = 0.95f; }), {"CONTRAST", "CONTRAST_BELOW"}},
        {"faint grey", fx([](Fx& f) { f.gray = 0.004f; }), {}},
        {"grey", fx([](Fx& f) { f.gray = 0.006f; }), {"GRAY"}},
        {"small turn",
         fx([](Fx& f) {
             f.blur = {0.0003f, 0.0f};
         }),
         {}},
        {"turn",
         fx([](Fx& f) {
             // The length of the blur decides, not its sign or axis: 0.0005 passes the 0.0004
             // bound, 0.0003 above does not.
             f.blur = {0.0f, -0.0005f};
         }),
         {"SMEAR"}},
        // 0.000495 at the corners, no speed lines below 0.01.
        {"slow run", fx([](Fx& f) { f.speed = 0.005f; }), {"SMEAR"}},
        {"slower run", fx([](Fx& f) { f.speed = 0.002f; }), {}},
        {"kick", fx([](Fx& f) { f.kick = 0.008f; }), {"SMEAR", "RUSH"}},
        {"hurt", fx([](Fx& f) { f.hurt = 0.01f; }), {"HURT"}},
        {"low", fx([](Fx& f) { f.low = 0.01f; }), {"LOW"}},
        {"pulse", fx([](Fx& f) { f.pulse = 0.01f; }), {"PULSE"}},
        {"all",
         fx([](Fx& f) {
             // At the corners 0.7071 x 0.14 x 0.02 is about 0.002, enough for the smear, and 0.02
             // also passes the 0.01 bound of the speed lines.
             f.speed = 0.02f;
             f.gray = 1.0f;
             f.contrast = 0.9f;
             f.grain = 0.1f;
             f.hurt = f.low = f.pulse = 1.0f;
         }),
         {"SMEAR", "GRAY", "CONTRAST", "CONTRAST_BELOW", "RUSH", "HURT", "LOW", "PULSE", "GRAIN"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.values.shader_defs(), c.want) << c.what;
}
