// The vitals panel: its rules over frames (trail, keys, low health) and its texts.
#include <gtest/gtest.h>

#include "hud/vitals/vitals.hpp"
#include "support/systems.hpp"

using namespace vorl;
using namespace vorl::hud::vitals;
using engine::Entity;

namespace {

struct Fixture {
    engine::World w;
    test_support::Sys spawn_sys, update_sys;
    Entity player;
    Fixture() {
        w.insert_resource(engine::Time<engine::Real>{});
        w.insert_resource(engine::Assets<Image>{});
        w.insert_resource(Shown{});
        w.spawn(hud::Root{}, engine::ui::Node{});
        player = w.spawn(game::Player{}, game::Vitals{100, 50, 100, 50}, engine::Name{"Éowyn"});
        spawn_sys = test_support::add_system(w, &spawn);
        update_sys = test_support::add_system(w, &update);
        spawn_sys.run();
    }
    void frame(float dt) {
        w.resource_mut<engine::Time<engine::Real>>()->advance_by(
            static_cast<std::int64_t>(dt * 1e9));
        update_sys.run();
    }
    game::Vitals& vitals() { return *w.get_mut<game::Vitals>(player); }
    const Shown& shown() { return *w.resource<Shown>(); }
    std::string text(Line kind) {
        for (auto [txt, t] : engine::Query<const Txt&, const engine::ui::Text&>(w))
            if (txt.kind == kind) return t.text;
        return "?";
    }
    engine::Visibility badge() {
        for (engine::Visibility v : engine::Query<const engine::Visibility&, engine::With<Tag>>(w))
            return v;
        return engine::Visibility::Visible;
    }
};

}  // namespace

// Frames of 0.1 s; a hit from full health to 40 %: the trail holds at 560 image pixels for
// 0.35 s, then eases down to 224 within 0.6 s; a second hit restarts the hold from where the
// trail stood.
TEST(VitalsPanel, TheTrailHoldsThenEasesAndASecondHitHoldsAgain) {
    Fixture p;
    p.frame(0.1f);
    EXPECT_EQ(p.shown().health_key.trail, 560);
    p.vitals().hp = 40;
    const struct {
        float after;
        int trail;
    } frames[] = {{0.1f, 560}, {0.2f, 560}, {0.3f, 560}};
    for (auto [after, trail] : frames) {
        p.frame(0.1f);
        EXPECT_EQ(p.shown().health_key.trail, trail) << after;
    }
    p.vitals().hp = 30;  // 0.3 s after the first hit, still held at 560
    for (int i = 0; i < 3; ++i) {
        p.frame(0.1f);
        EXPECT_EQ(p.shown().health_key.trail, 560) << i;
    }
    for (int i = 0; i < 7; ++i) p.frame(0.1f);
    EXPECT_EQ(p.shown().health_key.trail, 168);  // 0.3 of 560
    // The main fill closes min(dt / 0.12, 1) of the gap: a frame of 0.12 s lands on it.
    p.vitals().hp = 80;
    p.frame(0.12f);
    EXPECT_NEAR(p.shown().health_key.main, 448, 1);
}

TEST(VitalsPanel, LowBelowThirtyPercentWhileAliveTurnsTheNumberRedAndShowsTheBadge) {
    Fixture p;
    const struct {
        float hp;
        bool dead, low;
    } cases[] = {{30, false, false}, {29, false, true}, {29, true, false}, {100, false, false}};
    for (auto [hp, dead, low] : cases) {
        p.vitals().hp = hp;
        if (dead)
            p.w.insert(p.player, game::Dead{});
        else
            p.w.remove<game::Dead>(p.player);
        p.frame(0.1f);
        EXPECT_EQ(p.shown().health_key.low, low) << hp << " dead " << dead;
        EXPECT_EQ(p.badge(), low ? engine::Visibility::Inherited : engine::Visibility::Hidden);
        for (auto [txt, color] : engine::Query<const Txt&, const engine::ui::TextColor&>(p.w))
            if (txt.kind == Line::Health) EXPECT_EQ(color.color.g, low ? kBarRed.g : 1.0f) << hp;
    }
}

TEST(VitalsPanel, NumbersRoundUpAndTheNameGivesTheInitial) {
    Fixture p;
    p.vitals().hp = 99.2f;
    p.vitals().ap = 0.4f;
    p.frame(0.1f);
    EXPECT_EQ(p.text(Line::Health), "100");
    EXPECT_EQ(p.text(Line::Armour), "1");
    EXPECT_EQ(p.text(Line::Name), "Éowyn");
    EXPECT_EQ(p.text(Line::Initial), "É");
    EXPECT_EQ(p.text(Line::Level), "");  // no profile, no level
    p.vitals().hp = 0;
    p.frame(0.1f);
    EXPECT_EQ(p.text(Line::Health), "0");
}

TEST(VitalsPanel, LevelsAndStatusLines) {
    const struct {
        std::uint64_t xp;
        std::uint32_t level;
    } levels[] = {{0, 1}, {100, 2}, {299, 2}, {300, 3}, {485100, 99}, {10'000'000, 99}};
    for (auto [xp, level] : levels) EXPECT_EQ(level_of(xp), level) << xp;

    game::Status s;
    s.stun_left = 1.26f;
    s.burn_rate = 5;
    s.burn_left = 3;
    EXPECT_EQ(status_line(s), "STUNNED 1.3s\nBURNING 5/s 3.0s");
    game::Status slow;
    slow.slow = 0.6f;
    slow.slow_left = 2;
    EXPECT_EQ(status_line(slow), "SLOWED 40% 2.0s");
    EXPECT_EQ(status_line(game::Status{}), "");
}

TEST(VitalsPanel, ArmourFillsCellByCell) {
    Fixture p;
    p.vitals().ap = 25;  // half: cells 0 and 1 full, cell 2 half
    p.frame(0.1f);
    EXPECT_EQ(p.shown().armour_key.main, 281);
    // The image behind the armour node is the half-filled one.
    for (auto [bar, node] : engine::Query<const Bar&, const engine::ui::ImageNode&>(p.w)) {
        if (bar.kind != hud::Meter::Armour) continue;
        const Image* shown =
            p.w.resource<engine::Assets<Image>>()->get(engine::AssetId<Image>{node.image});
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->pixels, armour_image({1, 1, 0.5f, 0, 0}, kArmourColor).pixels);
    }
}
