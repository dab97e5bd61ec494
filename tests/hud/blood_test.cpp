// Screen blood: splat counts and fading, the low-health corners, blood on the lens and the
// droplet images.
#include <gtest/gtest.h>

#include "hud/fx/fx.hpp"
#include "support/systems.hpp"

using namespace vorl;
using namespace vorl::hud::fx;
using engine::Entity;
using engine::Visibility;

namespace {

// A HUD root with the splat pool, the corners and the lens pool, and the local player.
struct Screen {
    engine::World w;
    test_support::Sys splat_sys, corner_sys, lens_sys;
    Entity player;
    Screen() {
        w.insert_resource(engine::Time<engine::Real>{});
        w.insert_resource(engine::Messages<combat::Wounded>{});
        w.insert_resource(engine::Assets<Image>{});
        w.insert_resource(Blood{});
        game::Settings settings;
        settings.screen_blood = true;
        settings.realistic_blood = false;
        w.insert_resource(settings);
        w.spawn(hud::Root{}, engine::ui::Node{});
        for (std::size_t i = 0; i < kSplats; ++i)
            w.spawn(Splat{}, engine::ui::Node{}, engine::ui::UiTransform{}, engine::ui::ImageNode{},
                    Visibility::Hidden);
        for (int c = 0; c < 4; ++c) w.spawn(Corner{}, engine::ui::ImageNode{}, Visibility::Hidden);
        player = w.spawn(game::Player{}, game::Vitals{});
        splat_sys = test_support::add_system(w, &splat);
        corner_sys = test_support::add_system(w, &low_blood);
        test_support::add_system(w, &spawn_lens).run();
        lens_sys = test_support::add_system(w, &lens);
    }
    void hit(float health, Entity victim = {}) {
        w.resource_mut<engine::Messages<combat::Wounded>>()->write(
            {victim.is_null() ? player : victim, Entity{}, health, 0});
    }
    void frame(float dt) {
        w.resource_mut<engine::Time<engine::Real>>()->advance_by(
            static_cast<std::int64_t>(dt * 1e9));
        splat_sys.run();
        corner_sys.run();
        lens_sys.run();
    }
    template <class Marker>
    int visible() {
        int n = 0;
        for (Visibility v : engine::Query<const Visibility&, engine::With<Marker>>(w))
            n += v != Visibility::Hidden;
        return n;
    }
    game::Settings& settings() { return *w.resource_mut<game::Settings>(); }
};

}  // namespace

TEST(ScreenBlood, OneSplatPerTwentyFiveHealthAndAtMostTwelve) {
    const struct {
        float health;
        int splats;
    } cases[] = {{10, 1}, {24.9f, 1}, {25, 2}, {100, 5}, {300, 12}, {0, 0}};
    for (auto [health, splats] : cases) {
        Screen s;
        s.hit(health);
        s.hit(health, s.w.spawn());  // another victim: nothing
        s.frame(0.01f);
        EXPECT_EQ(s.visible<Splat>(), splats) << health;
    }
}

TEST(ScreenBlood, ASplatFadesInOverAFewFramesAndIsGoneAtOnePointEight) {
    Screen s;
    s.hit(24);  // one splat at peak 1.0
    s.frame(0.0f);
    auto alpha = [&] {
        for (auto [sp, image] : engine::Query<const Splat&, const engine::ui::ImageNode&>(s.w))
            if (sp.age < kSplatLife) return image.color.a;
        return -1.0f;
    };
    EXPECT_FLOAT_EQ(alpha(), 0.0f);
    s.frame(0.08f);
    EXPECT_NEAR(alpha(), 1.0f - 0.08f / 1.8f, 1e-4f);
    s.frame(0.82f);
    EXPECT_NEAR(alpha(), 0.5f, 1e-4f);
    s.frame(0.81f);
    EXPECT_EQ(s.visible<Splat>(), 1);
    s.frame(0.1f);
    EXPECT_EQ(s.visible<Splat>(), 0);
}

TEST(ScreenBlood, CornersPulseBelowThirtyPercentWhileAlive) {
    const struct {
        float hp;
        bool dead, realistic;
        int shown;
    } cases[] = {{30, false, false, 0},
                 {29, false, false, 4},
                 {29, true, false, 0},
                 {29, false, true, 0},
                 {0, false, false, 4}};
    for (auto [hp, dead, realistic, shown] : cases) {
        Screen s;
        s.w.get_mut<game::Vitals>(s.player)->hp = hp;
        if (dead) s.w.insert(s.player, game::Dead{});
        s.settings().realistic_blood = realistic;
        s.frame(0.1f);
        EXPECT_EQ(s.visible<Corner>(), shown) << hp;
    }
    // At 15 of 100 the pulse is at half strength, 1 - 0.15 / 0.3.
    Screen s;
    s.w.get_mut<game::Vitals>(s.player)->hp = 15;
    s.w.get_mut<game::Vitals>(s.player)->max_hp = 100;
    s.frame(0.1f);
    for (const engine::ui::ImageNode& image :
         engine::Query<const engine::ui::ImageNode&, engine::With<Corner>>(s.w))
        EXPECT_NEAR(image.color.a, corner_opacity(0.5f, 0.1f), 1e-5f);
    EXPECT_NEAR(corner_opacity(1.0f, 0.0f), 0.9f * 0.85f, 1e-6f);
    EXPECT_NEAR(corner_opacity(0.0f, 3.14159265f / 4.0f), 0.4f, 1e-5f);
}

TEST(LensBlood, DropsAndBlotsByHealthLost) {
    const struct {
        float health;
        int drops, blots;
    } cases[] = {{5, 3, 0}, {8, 4, 1}, {30, 8, 2}, {54, 12, 2}, {200, 12, 7}};
    for (auto [health, drops, blots] : cases) {
        Screen s;
        s.settings().realistic_blood = true;
        s.hit(health);
        s.frame(0.0f);
        EXPECT_EQ(s.visible<Lens>(), drops) << health;
        const LensArt& art = *s.w.resource<LensArt>();
        int blot_images = 0;
        for (auto [l, image] : engine::Query<const Lens&, const engine::ui::ImageNode&>(s.w))
            for (const auto& h : art.blots)
                blot_images += l.age < l.life && image.image == h.id().value;
        EXPECT_EQ(blot_images, blots) << health;
        for (const Lens& l : engine::Query<const Lens&>(s.w)) {
            if (!(l.age < l.life)) continue;
            EXPECT_GE(l.x, 0.02f);
            EXPECT_LE(l.x, 0.98f);
            EXPECT_LE(l.trickle_len, 170.0f);
            if (l.size <= 30.0f) EXPECT_EQ(l.trickle_at, std::numeric_limits<float>::max());
            // A blot lives 4 to 7 s at 0.8, a small drop 6 to 9 s at 0.95.
            const bool blot = l.peak == 0.8f;
            EXPECT_TRUE(blot || l.peak == 0.95f) << l.peak;
            EXPECT_GE(l.life, blot ? 4.0f : 6.0f) << health;
            EXPECT_LT(l.life, blot ? 7.0f : 9.0f) << health;
        }
    }
}

TEST(LensBlood, TheVignetteRisesWithAHitAndIsGoneASecondLater) {
    Screen s;
    s.settings().realistic_blood = true;
    s.hit(24);
    s.frame(0.0f);
    EXPECT_FLOAT_EQ(s.w.resource<Blood>()->lens_level, 0.8f);
    EXPECT_EQ(s.visible<Vignette>(), 1);
    s.frame(1.0f);
    EXPECT_EQ(s.visible<Vignette>(), 0);
    // Switched off: live drops hide in the next frame.
    s.hit(24);
    s.frame(0.0f);
    ASSERT_GT(s.visible<Lens>(), 0);
    s.settings().screen_blood = false;
    s.frame(0.01f);
    EXPECT_EQ(s.visible<Lens>(), 0);
}

// A streaked drop waits for its start, then runs towards its length at 0.3 of the rest a second,
// moving its node down and stretching its streak; its tint darkens as it dries.
TEST(LensBlood, AStreakedDropRunsDownAtThreeTenthsOfTheRestASecond) {
    Screen s;
    s.settings().realistic_blood = true;
    Entity drop;
    for (auto [e, l] : engine::Query<Entity, Lens&>(s.w)) {
        *l = Lens{0.1f, 0.1f, 0.2f, 9.0f, 0.95f, 40.0f, 0.5f, 0.0f, 100.0f};
        drop = e;
        break;
    }
    *s.w.get_mut<Visibility>(drop) = Visibility::Inherited;
    const Entity streak = s.w.get<engine::Children>(drop)->list.at(0);
    auto lens = [&] { return *s.w.get<Lens>(drop); };
    s.frame(0.2f);  // age 0.4: not yet running
    EXPECT_EQ(lens().trickle, 0.0f);
    s.frame(0.5f);  // age 0.9: 100 x 0.3 x 0.5 = 15
    EXPECT_NEAR(lens().trickle, 15.0f, 1e-4f);
    EXPECT_NEAR(s.w.get<engine::ui::Node>(drop)->margin.top.value, 15.0f - 20.0f, 1e-4f);
    EXPECT_NEAR(s.w.get<engine::ui::Node>(streak)->height.value, 15.0f, 1e-4f);
    s.frame(0.5f);  // age 1.4: 15 + 85 x 0.15 = 27.75
    EXPECT_NEAR(lens().trickle, 27.75f, 1e-4f);
    EXPECT_NEAR(s.w.get<engine::ui::Node>(drop)->margin.top.value, 7.75f, 1e-4f);
    // Far from the middle, past the fade-in and before the fade-out: dry = smoothstep(1.4 / 6).
    const float dry = 0.2333333f * 0.2333333f * (3.0f - 2.0f * 0.2333333f);
    const engine::ui::Color want =
        engine::ui::Color::srgb(1.0f - 0.35f * dry, 0.7f + 0.3f * dry, 0.7f + 0.3f * dry, 0.95f);
    const engine::ui::Color tint = s.w.get<engine::ui::ImageNode>(drop)->color;
    for (auto [got, expect] : {std::pair{tint.r, want.r}, {tint.g, want.g}, {tint.a, want.a}})
        EXPECT_NEAR(got, expect, 1e-5f);
    EXPECT_EQ(s.w.get<engine::ui::ImageNode>(streak)->color, tint);

    // One at the middle of the screen is clear; 0.2 heights below it (past 0.12) it shows at
    // smoothstep((0.2 - 0.12) / 0.18) = 0.4444^2 (3 - 0.8889) = 0.41701.
    for (auto [at, want] : {std::pair{0.5f, 0.0f}, {0.7f, 0.4170096f}}) {
        *s.w.get_mut<Lens>(drop) = Lens{0.5f, at, 1.0f, 9.0f, 1.0f, 20.0f};
        s.frame(0.1f);
        EXPECT_NEAR(s.w.get<engine::ui::ImageNode>(drop)->color.a, want, 1e-4f) << at;
    }
}

// The vignette goes the moment the player dies, though its level is still above 0, and comes back
// with the player.
TEST(LensBlood, TheVignetteHidesAtDeathWhileItsLevelLasts) {
    Screen s;
    s.settings().realistic_blood = true;
    s.hit(24);
    s.frame(0.0f);
    ASSERT_EQ(s.visible<Vignette>(), 1);
    s.w.insert(s.player, game::Dead{});
    s.frame(0.1f);
    EXPECT_NEAR(s.w.resource<Blood>()->lens_level, 0.72f, 1e-5f);
    EXPECT_EQ(s.visible<Vignette>(), 0);
    for (const engine::ui::ImageNode& image :
         engine::Query<const engine::ui::ImageNode&, engine::With<Vignette>>(s.w))
        EXPECT_EQ(image.color.a, 0.0f);
    s.w.remove<game::Dead>(s.player);
    s.frame(0.1f);
    EXPECT_EQ(s.visible<Vignette>(), 1);
    for (const engine::ui::ImageNode& image :
         engine::Query<const engine::ui::ImageNode&, engine::With<Vignette>>(s.w))
        EXPECT_NEAR(image.color.a, 0.64f, 1e-5f);
}

TEST(LensDroplets, WorkedOutPixelsAndTheSeed) {
    auto px = [](const Image& image, std::uint32_t i, std::uint32_t j) {
        const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(j) * 96 + i) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // Next to the centre of a plain blob (image point (-0.01, -0.01)): no depth, highlight or rim,
    // so the base red (0.6, 0.07, 0.05) at opacity 0.32. The streaked blob sits at (0, 0.3).
    const Image plain = droplet_image(0x1E451001u, false);
    const Image streaked = droplet_image(0x1E452001u, true);
    EXPECT_EQ(px(plain, 47, 47), (std::array<int, 4>{153, 18, 13, 82}));
    EXPECT_EQ(px(streaked, 47, 61), (std::array<int, 4>{153, 18, 13, 82}));
    // Corners lie outside every blob, satellite and streak.
    for (const Image* image : {&plain, &streaked})
        for (auto [i, j] : {std::pair{0u, 0u}, {95u, 0u}, {0u, 95u}, {95u, 95u}})
            EXPECT_EQ(px(*image, i, j)[3], 0);
    // The streak narrows to nothing at the top: row 2 is clear away from the middle.
    for (std::uint32_t i = 0; i < 96; i += 8)
        if (i < 40 || i > 56) EXPECT_EQ(px(streaked, i, 2)[3], 0) << i;
    EXPECT_EQ(droplet_image(0x1E451000u, false).pixels, plain.pixels);  // the low bit is forced
    EXPECT_NE(droplet_image(0x1E451002u, false).pixels, plain.pixels);
}
