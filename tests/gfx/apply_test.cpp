// The settings in effect: the camera's features, the window's presentation, the samplers, the
// frame limiter, the save, and the presets' pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/game.hpp"
#include "gfx/systems.hpp"
#include "phase/launch.hpp"
#include "phase/phase.hpp"
#include "support/systems.hpp"

using namespace vorl;
using namespace vorl::gfx;
using namespace engine::render;
using test_support::add_system;

// Turns settings records into camera features as plain values, with no world or renderer. The
// second argument says whether the device can render to packed floats.
TEST(GfxApply, CameraFeaturesFollowTheRecord) {
    Settings plain;
    // Preset 0 is the plain picture: four samples per pixel and no optional effect, so each
    // feature below can be switched on alone.
    settings_from_preset(plain, 0);
    CameraFeatures f = camera_features(plain, true);
    EXPECT_FALSE(f.hdr);
    EXPECT_EQ(f.tonemapping, Tonemapping::None);
    EXPECT_EQ(f.msaa.samples, 4u);
    EXPECT_FALSE(f.fxaa || f.smaa || f.sharpening || f.bloom || f.vignette || f.aberration ||
                 f.fog);

    plain.sliders[kBloom] = 0.05f;  // bloom alone turns HDR on, the operator stays none
    f = camera_features(plain, true);
    EXPECT_TRUE(f.hdr);
    EXPECT_EQ(f.tonemapping, Tonemapping::None);
    ASSERT_TRUE(f.bloom);
    // The slider is scaled before it reaches the camera: 0.05 * 0.45 = 0.0225.
    EXPECT_FLOAT_EQ(f.bloom->intensity, 0.05f * 0.45f);
    EXPECT_EQ(f.bloom->composite, BloomComposite::Additive);
    EXPECT_FALSE(camera_features(plain, false).bloom);  // no packed floats: no bloom, HDR stays
    EXPECT_TRUE(camera_features(plain, false).hdr);

    // One anti-aliasing mode and what it must give. The modes exclude each other: either the
    // sample count goes above 1 or one of the two filters is on, never both.
    struct Case {
        std::uint8_t aa;
        std::uint32_t samples;
        bool fxaa, smaa;
    };
    for (const Case& c :
         {Case{kAaOff, 1, false, false}, Case{kFxaa, 1, true, false}, Case{kSmaa, 1, false, true},
          Case{kMsaa2, 2, false, false}, Case{kMsaa4, 4, false, false}}) {
        Settings s;
        s.aa = c.aa;
        f = camera_features(s, true);
        EXPECT_EQ(f.msaa.samples, c.samples) << int(c.aa);
        EXPECT_EQ(f.fxaa, c.fxaa) << int(c.aa);
        EXPECT_EQ(bool(f.smaa), c.smaa) << int(c.aa);
    }

    Settings s;  // the standard settings
    s.sliders[kAberration] = 0.0f;
    s.sliders[kHitFlash] = 0.3f;  // hit flash alone still needs the aberration, at intensity 0
    s.sliders[kFog] = 0.5f;
    s.tonemap = kReinhard;
    f = camera_features(s, true);
    EXPECT_EQ(f.tonemapping, Tonemapping::ReinhardLuminance);
    ASSERT_TRUE(f.aberration);
    // The feature has to be present although it shows nothing yet, as the test asks for a value of
    // 0 and not for a missing one.
    EXPECT_EQ(f.aberration->intensity, 0.0f);
    ASSERT_TRUE(f.sharpening);
    EXPECT_FLOAT_EQ(f.sharpening->sharpening_strength, 0.3f);
    ASSERT_TRUE(f.vignette);
    // Vignette and fog are scaled like bloom: 0.3 * 0.8 = 0.24 here, and 0.5 * 0.035 = 0.0175 for
    // the fog density. Sharpening, exposure and saturation pass through unchanged.
    EXPECT_FLOAT_EQ(f.vignette->intensity, 0.3f * 0.8f);
    ASSERT_TRUE(f.fog);
    EXPECT_EQ(f.fog->falloff, FogFalloff::Exponential);
    EXPECT_FLOAT_EQ(f.fog->density, 0.5f * 0.035f);
    EXPECT_FLOAT_EQ(f.grading.exposure, 0.2f);
    EXPECT_FLOAT_EQ(f.grading.saturation, 1.1f);
    s.sliders[kSharpen] = 0.0f;
    // A slider at 0 takes the feature away altogether instead of leaving it on the camera at
    // strength 0.
    EXPECT_FALSE(camera_features(s, true).sharpening);

    // The setting is the horizontal angle in degrees on a 16:9 picture, the result the vertical
    // one in radians. For 90 degrees that is 2 * atan(tan(45°) * 9 / 16) = 2 * atan(0.5625), about
    // 1.0248.
    EXPECT_NEAR(vertical_fov(70.0f), 0.7504f, 1e-4f);
    EXPECT_NEAR(vertical_fov(90.0f), 1.0247789f, 1e-6f);
    EXPECT_NEAR(vertical_fov(120.0f), 1.5447f, 1e-4f);
}

// Runs the apply system by hand on one world. The system remembers between runs what it has
// applied, so the steps build on each other and their order matters.
TEST(GfxApply, AppliesOncePerChangeToTheOneCameraAndTheWindow) {
    engine::App app;
    engine::World& w = app.world();
    w.insert_resource(profile::Profile{});
    w.insert_resource(engine::window::Window{});
    Camera3dBundle b;
    // The camera starts with only these four components. Msaa, Bloom and Fxaa, looked up further
    // down, are put on by the system.
    const engine::Entity cam = w.spawn(b.marker, b.camera, b.projection, b.tonemapping);
    auto sys = add_system(w, &apply);
    sys.run();
    EXPECT_NEAR(std::get<Perspective>(*w.get<Projection>(cam)).fov_y, 1.0247789f, 1e-6f);
    EXPECT_EQ(*w.get<Tonemapping>(cam), Tonemapping::TonyMcMapface);
    EXPECT_EQ(w.get<Msaa>(cam)->samples, 4u);
    EXPECT_TRUE(w.get<Camera>(cam)->hdr);
    EXPECT_TRUE(w.has<Bloom>(cam));

    // Nothing happens in a frame without change: a feature taken off by hand stays off.
    w.remove<Bloom>(cam);
    sys.run();
    EXPECT_FALSE(w.has<Bloom>(cam));

    auto& g = w.resource_mut<profile::Profile>()->graphics;
    g.aa = kFxaa;
    g.vsync = 0;
    sys.run();
    EXPECT_EQ(w.get<Msaa>(cam)->samples, 1u);
    EXPECT_TRUE(w.has<Fxaa>(cam));
    // Only anti-aliasing and vsync were changed, yet the bloom removed by hand is back: a change
    // applies the whole record again, not just the fields that differ.
    EXPECT_TRUE(w.has<Bloom>(cam));
    EXPECT_EQ(w.resource<engine::window::Window>()->present_mode,
              engine::window::PresentMode::Immediate);
    w.resource_mut<profile::Profile>()->graphics.aa = kMsaa2;
    sys.run();
    // Switching modes has to take the old filter off as well as set the new sample count.
    EXPECT_FALSE(w.has<Fxaa>(cam));
    EXPECT_EQ(w.get<Msaa>(cam)->samples, 2u);

    // With VORL_NOVSYNC the window keeps its presentation.
    ::setenv("VORL_NOVSYNC", "1", 1);
    // The window is still at Immediate from the step with vsync 0. Asking for vsync would change
    // it, so an unchanged value shows that the variable was obeyed.
    w.resource_mut<profile::Profile>()->graphics.vsync = 1;
    sys.run();
    ::unsetenv("VORL_NOVSYNC");
    EXPECT_EQ(w.resource<engine::window::Window>()->present_mode,
              engine::window::PresentMode::Immediate);

    // Two 3-D cameras: nothing is applied until one is gone.
    const engine::Entity second = w.spawn(b.marker, b.camera, b.projection, b.tonemapping);
    w.resource_mut<profile::Profile>()->graphics.aa = kAaOff;
    sys.run();
    // Still the two samples of kMsaa2, although the record now says off.
    EXPECT_EQ(w.get<Msaa>(cam)->samples, 2u);
    w.despawn(second);
    sys.run();
    // The record was not touched again after the second camera went. The change made in the
    // meantime must therefore stay pending, and not be marked as applied by the run that skipped
    // it.
    EXPECT_EQ(w.get<Msaa>(cam)->samples, 1u);
}

// Three images differ only in their samplers: fully linear, nearest when magnified, and none of
// its own. Only the first may take a higher level.
TEST(GfxFiltering, AnisotropyReachesExplicitLinearSamplersWhenSomethingChanged) {
    engine::App app;
    engine::World& w = app.world();
    w.insert_resource(profile::Profile{});
    auto& images = w.init_resource<engine::Assets<Image>>();
    engine::image::Sampler linear;
    Image with_sampler = engine::image::solid(2, 2, 255, 0, 0);
    with_sampler.sampler = linear;
    Image nearest = with_sampler;
    nearest.sampler->mag = engine::image::Filter::Nearest;
    const auto a = images.add(with_sampler);
    const auto n = images.add(nearest);
    const auto d = images.add(engine::image::solid(2, 2, 0, 0, 255));  // the default sampler
    auto& materials = w.init_resource<engine::Assets<StandardMaterial>>();
    // Images are reached through the materials that use them, so each one needs a material here.
    for (const auto& image : {a, n, d}) {
        StandardMaterial m;
        m.base_color_texture = image;
        materials.add(m);
    }
    auto sys = add_system(w, &filtering);
    // Gives 0 for an image without a sampler, which keeps that case apart from a sampler at level
    // 1.
    auto aniso = [&](const engine::Handle<Image>& h) {
        const Image* im = w.resource<engine::Assets<Image>>()->get(h);
        return im->sampler ? im->sampler->anisotropy : std::uint16_t(0);
    };
    w.resource_mut<profile::Profile>()->graphics.aniso = 1;
    sys.run();  // level 1 on the first run: nothing queued
    EXPECT_EQ(aniso(a), 1);
    w.resource_mut<profile::Profile>()->graphics.aniso = 16;
    sys.run();
    EXPECT_EQ(aniso(a), 16);
    EXPECT_EQ(aniso(n), 1);  // not fully linear
    EXPECT_EQ(aniso(d), 0);  // no sampler of its own
    // Going down must work like going up, otherwise images would keep the highest level ever
    // chosen.
    w.resource_mut<profile::Profile>()->graphics.aniso = 1;
    sys.run();
    EXPECT_EQ(aniso(a), 1);
}

// Materials over images, shared in a scattered order by map and standard materials: every image
// is changed once, in the order of its id, and one already at the level is not. Ids added in
// order come in a few ascending runs, ids all over the 64 bits in many short ones.
TEST(GfxFiltering, AnisotropyChangesEachSharedImageOnceInIdOrder) {
    // One mix of images and materials. With more materials than images, as in 300 over 40, each
    // image is shared many times; with 7 over 14 some images are named by no material and must
    // stay unchanged.
    struct Case {
        int images, materials;
        bool scattered;  // ids all over the 64 bits
    };
    for (const Case c :
         {Case{40, 300, false}, Case{14, 7, false}, Case{30, 15, false}, Case{90, 200, true}}) {
        SCOPED_TRACE(c.images);
        engine::World w;
        auto& images = w.init_resource<engine::Assets<Image>>();
        Image linear = engine::image::solid(1, 1, 9, 9, 9);
        linear.sampler = engine::image::Sampler{};
        std::vector<engine::Handle<Image>> handles;
        std::uint64_t x = 88172645463325252ull;
        for (int i = 0; i < c.images; ++i) {
            if (!c.scattered) {
                handles.push_back(images.add(linear));
                continue;
            }
            // A xorshift generator from a fixed start: the ids look random over 64 bits but are
            // the same in every run. Its state never becomes 0 when it starts from another value.
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            const auto id = engine::AssetId<Image>::fixed(x);
            images.insert(id, linear);
            // Inserting under a chosen id is separate from getting a handle, so a strong one is
            // asked for here to use in the materials.
            handles.push_back(images.strong(id));
        }
        images.get_mut(handles[3])->sampler->anisotropy = 4;  // at the level already
        auto& standard = w.init_resource<engine::Assets<StandardMaterial>>();
        auto& maps = w.init_resource<engine::Assets<level::MapMaterial>>();
        // The first half of the images goes to standard materials, the second to map materials, so
        // no image is shared between the two kinds.
        const int half = c.images / 2;
        for (int k = 0; k < c.materials; ++k) {
            StandardMaterial m;
            // The factor 17 makes neighbouring materials jump between images. With half = 20, k =
            // 0, 1, 2, 3 picks images 0, 17, 14 and 11.
            if (k % 5 != 4) m.base_color_texture = handles[(k * 17) % half];  // every fifth: none
            standard.add(m);
            level::MapMaterial map;
            // The same kind of jump within the second half: with 40 images, k = 0 gives 20 + 5 =
            // 25 and k = 1 gives 20 + 28 % 20 = 28.
            map.diffuse_texture = handles[half + (k * 23 + 5) % (c.images - half)];
            maps.add(map);
        }
        std::vector<engine::AssetEvent<Image>> events;
        images.track(events);
        // Adding the images and setting the level of one of them raised events too. They are
        // collected and thrown away, so that what is tracked next comes from the call under test.
        events.clear();

        set_anisotropy(w, 4);
        images.track(events);
        // Kept in the order of the events, without sorting, because that order is part of what is
        // tested.
        std::vector<std::uint64_t> changed;
        for (const auto& e : events) {
            EXPECT_EQ(e.kind, engine::AssetEventKind::Modified);
            changed.push_back(e.id.value);
        }
        std::vector<std::uint64_t> expected;
        // The ids the materials name, each once, less the one at the level.
        for (int k = 0; k < c.materials; ++k) {
            if (k % 5 != 4) expected.push_back(handles[(k * 17) % half].id().value);
            expected.push_back(handles[half + (k * 23 + 5) % (c.images - half)].id().value);
        }
        std::sort(expected.begin(), expected.end());
        // The materials share images, so ids occur repeatedly. unique only drops neighbours that
        // are equal, which is why the sort comes first.
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        // With 40 images there is nothing to erase: index 3 comes up only at k = 19, 39 and so on,
        // and those materials have no texture.
        std::erase(expected, handles[3].id().value);
        // Comparing the full lists finds a missing image, one changed twice and a wrong order
        // alike.
        EXPECT_EQ(changed, expected);
        for (const std::uint64_t id : expected)
            EXPECT_EQ(images.get(engine::AssetId<Image>{id})->sampler->anisotropy, 4);
    }
}

// Runs that find every image at the level change nothing; one image short of it, wherever its
// material lies among the others, is still found and changed alone.
TEST(GfxFiltering, AnisotropyAgainAtTheLevelTouchesOnlyWhatLacksIt) {
    // The position of the one image that is short of the level: first, in the middle and last.
    // Image 0 belongs to a standard material, 57 and 119 to map materials, so both kinds are
    // covered.
    for (const int odd : {0, 57, 119}) {
        SCOPED_TRACE(odd);
        engine::World w;
        auto& images = w.init_resource<engine::Assets<Image>>();
        Image linear = engine::image::solid(1, 1, 9, 9, 9);
        linear.sampler = engine::image::Sampler{};
        linear.sampler->anisotropy = 8;
        std::vector<engine::Handle<Image>> handles;
        for (int i = 0; i < 120; ++i) handles.push_back(images.add(linear));
        images.get_mut(handles[static_cast<std::size_t>(odd)])->sampler->anisotropy = 2;
        auto& maps = w.init_resource<engine::Assets<level::MapMaterial>>();
        auto& standard = w.init_resource<engine::Assets<StandardMaterial>>();
        for (int i = 0; i < 120; ++i) {
            StandardMaterial m;
            m.base_color_texture = handles[static_cast<std::size_t>(i)];
            // Images alternate between the two kinds of material, so that the search has to go
            // through both stores.
            if (i % 2 == 0) {
                standard.add(m);
            } else {
                level::MapMaterial map;
                map.diffuse_texture = m.base_color_texture;
                maps.add(map);
            }
            standard.add(StandardMaterial{});  // untextured, as effects make them
        }
        std::vector<engine::AssetEvent<Image>> events;
        images.track(events);
        events.clear();
        set_anisotropy(w, 8);
        images.track(events);
        // Stops the test here if the count is wrong, since the first event is read next.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, handles[static_cast<std::size_t>(odd)].id());
        EXPECT_EQ(images.get(handles[static_cast<std::size_t>(odd)])->sampler->anisotropy, 8);
        events.clear();
        // The image just raised is now at the level as well, so the same call again must raise no
        // event at all.
        set_anisotropy(w, 8);
        images.track(events);
        EXPECT_TRUE(events.empty());
    }
}

TEST(GfxLimit, FramePeriodAndNoSleepInScreenshots) {
    // Periods are whole nanoseconds, rounded to the nearest: 1000000000 / 60 = 16666666.67 goes up
    // to 16666667, and / 144 = 6944444.44 goes down.
    EXPECT_EQ(frame_period(60).count(), 16'666'667);
    EXPECT_EQ(frame_period(144).count(), 6'944'444);
    engine::App app;
    engine::World& w = app.world();
    profile::Profile p;
    p.graphics.fps = 30;
    w.insert_resource(p);
    auto sys = add_system(w, &limit);
    const auto start = Clock::now();
    sys.run();  // the first frame sets the schedule
    sys.run();
    sys.run();
    // Only a lower bound is checked, because a sleep may last longer than asked on a busy machine.
    // 66 is just below the exact 66.7 ms.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(66));  // two periods of 33.3 ms
    w.insert_resource(view::Shot{});
    const auto shot = Clock::now();
    for (int i = 0; i < 5; ++i) sys.run();
    // At 30 frames a second, five waits would take about 167 ms, so staying under 30 shows that no
    // run slept for its period.
    EXPECT_LT(Clock::now() - shot, std::chrono::milliseconds(30));
}

// Follows one slider change through the persist system: nothing is written while the left mouse
// button is held, one save comes after the release, and none after that.
TEST(GfxPersist, SavesOnceAChangeIsLetGo) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vorl-gfx-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    engine::App app;
    engine::World& w = app.world();
    profile::Profile p;
    // The profile needs a path, or there would be no file to look for.
    p.path = dir / "profile.txt";
    w.insert_resource(p);
    w.insert_resource(engine::ButtonInput<engine::MouseButton>{});
    auto sys = add_system(w, &persist);
    sys.run();  // the first run only remembers
    EXPECT_FALSE(fs::exists(dir / "profile.txt"));
    // The change and the press both come before the next run, so the system first sees the new
    // value with the button already down.
    w.resource_mut<profile::Profile>()->graphics.sliders[kBloom] = 0.5f;
    w.resource_mut<engine::ButtonInput<engine::MouseButton>>()->press(engine::MouseButton::Left);
    sys.run();
    sys.run();
    EXPECT_FALSE(fs::exists(dir / "profile.txt"));  // a slider being dragged
    w.resource_mut<engine::ButtonInput<engine::MouseButton>>()->release(engine::MouseButton::Left);
    sys.run();
    ASSERT_TRUE(fs::exists(dir / "profile.txt"));
    std::ifstream f(dir / "profile.txt");
    const std::string text((std::istreambuf_iterator<char>(f)), {});
    // The line break belongs to the search, so that a longer number such as 0.55 does not match.
    EXPECT_NE(text.find("gfx_bloom=0.5\n"), std::string::npos);
    // With the file deleted, a second save would show as the file coming back.
    fs::remove(dir / "profile.txt");
    sys.run();  // saved already: not again
    EXPECT_FALSE(fs::exists(dir / "profile.txt"));
    fs::remove_all(dir);
}

// The preset of the command line, applied at match entry, reaches the camera: the three
// presets give three different pictures of one scene.
TEST(GfxApply, PresetsGiveDifferentPictures) {
    // Renders the same small scene in a fresh app for each preset and returns the pixels. Nothing
    // is shared between the calls, so a difference between the pictures can only come from the
    // preset.
    auto picture = [](phase::Preset preset) {
        engine::App app;
        app.add_plugins(RenderPlugin{}, GfxPlugin{});
        engine::World& w = app.world();
        w.insert_resource(profile::Profile{});
        w.insert_resource(game::Settings{});
        phase::Launch launch;
        launch.preset = preset;
        // Calls the steps registered for entering a match directly, which brings the preset into
        // the record without loading a map.
        for (auto& step : w.resource<phase::EnterSteps>()->steps) step(w, launch);
        auto target =
            w.resource_mut<engine::Assets<Image>>()->add(engine::image::render_target(64, 36));
        Camera3dBundle b;
        // The camera draws into this image instead of a window, so that it can be read back below.
        b.camera.target.image = target;
        w.spawn(b.marker, b.camera, b.projection, b.tonemapping,
                engine::Transform::from_xyz(0, 0, 4));
        // A light brighter than white over a dark ground: clipped without tonemapping, rolled
        // off, graded and glowing with it.
        auto mesh = w.resource_mut<engine::Assets<Mesh>>()->add(quad({4, 2}));
        // At a distance of 5 and a 90 degree view the picture spans about 10 by 5.6 units. The 4
        // by 2 quad leaves dark ground around it, where a glow can be seen.
        StandardMaterial bright;
        bright.base_color = {3.0f, 1.5f, 0.5f, 1};
        // The scene has no lights, and an unlit material shows its colour without them.
        bright.unlit = true;
        auto mat = w.resource_mut<engine::Assets<StandardMaterial>>()->add(bright);
        w.spawn(Mesh3d{mesh}, MeshMaterial3d<StandardMaterial>{mat},
                engine::Transform::from_xyz(0, 0, -1));
        w.insert_resource(ClearColor{{0.02f, 0.03f, 0.05f, 1.0f}});
        for (int i = 0; i < 3; ++i) app.update();
        RenderState* rs = w.resource_mut<RenderState>();
        // The image is returned by value, since the app and its renderer end with this call.
        return *rs->renderer->read_texture(rs->texture(w, target.id()));
    };
    const Image original = picture(phase::Preset::Original);
    const Image enhanced = picture(phase::Preset::Enhanced);
    const Image ultra = picture(phase::Preset::Ultra);
    auto mean_difference = [](const Image& a, const Image& b) {
        double sum = 0;
        // The absolute value keeps brighter and darker places from cancelling each other out.
        for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(a.pixels[i] - b.pixels[i]);
        return sum / double(a.pixels.size());
    };
    // All three pairs are compared, since two presets could each differ from the third and still
    // look the same. Enhanced and ultra lie closer together and get the lower bound.
    EXPECT_GT(mean_difference(original, enhanced), 8.0);
    EXPECT_GT(mean_difference(enhanced, ultra), 2.0);
    EXPECT_GT(mean_difference(original, ultra), 8.0);
}
