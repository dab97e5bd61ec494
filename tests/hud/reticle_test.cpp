// The reticle over frames: the gap with fire and weapons, the damage numbers' slots and texts,
// the kill marker's one start a frame, and the attacker arcs' direction and strength.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "hud/reticle/reticle.hpp"
#include "support/systems.hpp"

using namespace vorl;
using namespace vorl::hud::reticle;
using engine::Entity;

namespace {

constexpr std::uint32_t kRifle = 1, kKatana = 2;

struct ReticleFrame : ::testing::Test {
    engine::World w;
    Entity me, bot;
    test_support::Sys sys;

    void SetUp() override {
        w.insert_resource(engine::Time<engine::Real>{});
        actor::ActorData data;
        actor::ItemDef rifle;
        rifle.type = "range";
        rifle.weapon = actor::WeaponDef{};
        data.catalogue.items[kRifle] = rifle;
        actor::ItemDef katana;
        katana.type = "melee";
        katana.weapon = actor::WeaponDef{};
        data.catalogue.items[kKatana] = katana;
        w.insert_resource(std::move(data));
        w.insert_resource(game::Settings{});
        w.insert_resource(Reticle{});
        w.insert_resource(engine::Messages<game::Fire>{});
        w.insert_resource(engine::Messages<game::Damage>{});
        w.insert_resource(engine::Messages<game::Killed>{});
        game::Loadout loadout;
        loadout.weapons = {{kKatana, 0, 0}, {kRifle, 30, 90}};
        loadout.current = 1;
        me = w.spawn(game::Player{}, engine::GlobalTransform{}, loadout);
        bot = w.spawn(engine::GlobalTransform{});
        sys = test_support::add_system(w, &update);
        run(0.016f);  // the first frame's jump of the movement factor from the origin is spent
    }
    void run(float dt) {
        w.resource_mut<engine::Time<engine::Real>>()->advance_by(
            static_cast<std::int64_t>(dt * 1e9));
        sys.run();
    }
    template <class M>
    void send(M m) {
        w.resource_mut<engine::Messages<M>>()->write(std::move(m));
    }
    game::Damage hit(float amount, float height = 0.5f) {
        game::Damage d;
        d.target = bot;
        d.attacker = me;
        d.amount = amount;
        d.weapon = kRifle;
        d.point = {0, height, 0};
        return d;
    }
    const Reticle& state() { return *w.resource<Reticle>(); }
};

}  // namespace

TEST_F(ReticleFrame, ShotsKickTheGapOnlyWithAGunAndWithoutFixedSpread) {
    for (int i = 0; i < 4; ++i) {
        send(game::Fire{me});
        run(0.05f);
    }
    EXPECT_FLOAT_EQ(state().kick, 14.0f);  // 5, 10, then held at 14
    run(0.2f);
    EXPECT_FLOAT_EQ(state().kick, 0.0f);  // 0.18 s without a shot drops it at once

    w.get_mut<game::Loadout>(me)->current = 0;  // the katana
    send(game::Fire{me});
    run(0.05f);
    EXPECT_FLOAT_EQ(state().kick, 0.0f);
    w.get_mut<game::Loadout>(me)->current = 1;
    w.resource_mut<game::Settings>()->static_spread = true;
    send(game::Fire{me});
    run(0.05f);
    EXPECT_FLOAT_EQ(state().kick, 0.0f);

    EXPECT_FLOAT_EQ(arm_gap(true, 1.0f, 100.0f, 14.0f), 7.0f);
    EXPECT_FLOAT_EQ(arm_gap(false, 0.5f, 1.5f, 5.0f), 7.0f + 3.5f + 2.0f + 5.0f);
}

TEST_F(ReticleFrame, NumbersTakeFreeSlotsThenTheOldestAndRoundTheirAmounts) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float amounts[] = {12.5f, -3.2f, nan, 1, 2, 3, 4};
    for (float a : amounts) send(hit(a));
    run(0.016f);
    // Seven hits in one frame: six slots, and the last slot (all of equal age) taken twice.
    const struct {
        std::uint32_t slot;
        const char* text;
    } shown[] = {{0, "13"}, {1, "-3"}, {2, "0"}, {3, "1"}, {4, "2"}, {5, "4"}};
    for (const Number& n : state().numbers) EXPECT_EQ(n.phase, Number::Phase::Fresh);
    for (auto [slot, text] : shown) EXPECT_EQ(state().numbers[slot].amount, std::stoi(text));
    EXPECT_FLOAT_EQ(state().hit_timer, 0.3f);
    for (const Number& n : state().numbers) {
        EXPECT_GE(n.drift, -10.0f);
        EXPECT_LT(n.drift, 50.0f);
    }

    // One free slot among older ones is taken first; with none free the oldest goes.
    std::array<Number, 6> slots{};
    for (std::size_t i = 0; i < 6; ++i) slots[i] = {Number::Phase::Shown, 0.1f * i, 0, 0, false};
    EXPECT_EQ(pick_slot(slots), 5u);
    slots[1].age = 0.9f;
    EXPECT_EQ(pick_slot(slots), 1u);
    slots[3] = Number{};
    EXPECT_EQ(pick_slot(slots), 3u);
}

TEST_F(ReticleFrame, HeadshotsSelfDamageAndTheNumbersText) {
    const Entity text =
        w.spawn(Num{0}, engine::ui::UiTransform{}, engine::ui::Text{}, engine::ui::TextFont{},
                engine::ui::TextColor{}, engine::ui::TextShadow{});
    send(hit(40, 1.6f));
    run(0.016f);
    EXPECT_TRUE(state().numbers[0].headshot);
    EXPECT_EQ(w.get<engine::ui::Text>(text)->text, "40");
    EXPECT_FLOAT_EQ(w.get<engine::ui::TextFont>(text)->font_size, 30.0f);
    EXPECT_NEAR(w.get<engine::ui::TextColor>(text)->color.g, 0.478f, 1e-3f);

    game::Damage self = hit(10);
    self.target = me;
    send(self);
    game::Damage blade = hit(10, 1.9f);
    blade.weapon = kKatana;
    send(blade);
    run(0.016f);
    EXPECT_FALSE(state().numbers[1].headshot);                 // a melee blow is never a headshot
    EXPECT_EQ(state().numbers[2].phase, Number::Phase::Free);  // self-damage shows nothing

    // Half-way through its 0.75 s life (age 0.5 after the first frame's 0.016 s): e = 0.875.
    run(0.375f - 0.016f);
    const float e = 1.0f - 0.125f;
    const Number& first = state().numbers[0];
    EXPECT_NEAR(first.age, 0.5f, 1e-5f);
    const engine::ui::UiTransform& t = *w.get<engine::ui::UiTransform>(text);
    EXPECT_NEAR(t.translation_x.value, first.drift * e, 1e-4f);
    EXPECT_NEAR(t.translation_y.value, -60.0f * e, 1e-4f);
    EXPECT_NEAR(t.scale.x, 1.3f - 0.4f * e, 1e-5f);
    EXPECT_NEAR(w.get<engine::ui::TextColor>(text)->color.a, 1.0f - e, 1e-5f);
    EXPECT_NEAR(w.get<engine::ui::TextShadow>(text)->color.a, 0.6f * (1.0f - e), 1e-5f);

    run(0.8f);  // past the 0.75 s life: free again, and the text turns transparent
    EXPECT_EQ(state().numbers[0].phase, Number::Phase::Free);
    EXPECT_EQ(w.get<engine::ui::TextColor>(text)->color, glm::vec4(0.0f));
}

// The head counts from 1.5 m above the victim's feet, wherever the victim stands; a gun's body
// hit below that, an unknown item or a victim already gone is no headshot.
TEST_F(ReticleFrame, AHeadshotIsAGunsHitFromOnePointFiveMetresAboveTheVictim) {
    w.insert(bot, engine::GlobalTransform{glm::translate(glm::mat4(1.0f), {0, 2, 0})});
    const Entity gone = w.spawn();
    struct Case {
        const char* what;
        float height;
        std::uint32_t item;
        Entity victim;
        bool headshot;
    };
    const Case cases[] = {
        {"body, just below the head", 3.49f, kRifle, bot, false},
        {"the head's lowest point", 3.5f, kRifle, bot, true},
        {"1.6 m over the ground, 0.4 m below the victim's feet", 1.6f, kRifle, bot, false},
        {"an item not in the table", 3.9f, 77, bot, false},
        {"a victim without a place", 3.9f, kRifle, gone, false},
    };
    for (const Case& c : cases) {
        game::Damage d = hit(10, c.height);
        d.weapon = c.item;
        d.target = c.victim;
        send(d);
        run(0.016f);
        EXPECT_EQ(state().numbers[0].headshot, c.headshot) << c.what;
        EXPECT_EQ(state().numbers[0].phase, Number::Phase::Fresh) << c.what;
        run(0.8f);  // the slot is free again for the next case
    }
}

// The markers pulse from their peak size back to rest with the cubic ease-out: the hit marker
// from 1.5 to 1.0 over 0.3 s, the kill marker from 1.95 to 1.3 over 0.5 s, fading as they go.
TEST_F(ReticleFrame, MarkerScalesAndFadeFollowTheirTimers) {
    const Entity hit_group = w.spawn(Burst{false}, engine::ui::UiTransform{});
    const Entity kill_group = w.spawn(Burst{true}, engine::ui::UiTransform{});
    const Entity hit_spoke = w.spawn(Spoke{false}, engine::ui::BackgroundColor{});
    const Entity kill_spoke = w.spawn(Spoke{true}, engine::ui::BackgroundColor{});
    auto scale = [&](Entity e) { return w.get<engine::ui::UiTransform>(e)->scale; };
    auto color = [&](Entity e) { return w.get<engine::ui::BackgroundColor>(e)->color; };
    run(0.016f);
    EXPECT_EQ(scale(hit_group), glm::vec2(1.0f));
    EXPECT_NEAR(scale(kill_group).x, 1.3f, 1e-6f);
    EXPECT_EQ(color(hit_spoke).a, 0.0f);

    send(hit(10));
    send(game::Killed{bot, me, kRifle, false});
    run(0.016f);
    EXPECT_NEAR(scale(hit_group).x, 1.5f, 1e-6f);
    EXPECT_NEAR(scale(kill_group).x, 1.95f, 1e-6f);
    EXPECT_NEAR(scale(kill_group).y, 1.95f, 1e-6f);
    EXPECT_NEAR(color(hit_spoke).a, 1.0f, 1e-6f);

    run(0.1f);
    // Hit: timer 0.2, t = 1/3, e = 1 - (2/3)^3 = 0.7037. Kill: timer 0.4, t = 0.2, e = 0.488.
    EXPECT_NEAR(scale(hit_group).x, 1.5f - 0.5f * 0.7037037f, 1e-5f);
    EXPECT_NEAR(scale(kill_group).x, (1.5f - 0.5f * 0.488f) * 1.3f, 1e-5f);
    EXPECT_NEAR(color(hit_spoke).a, 1.0f - 0.7037037f, 1e-5f);
    EXPECT_NEAR(color(kill_spoke).a, 1.0f - 0.488f, 1e-5f);
    EXPECT_EQ(color(kill_spoke).with_alpha(1), engine::ui::Color::srgb(1.0f, 0.302f, 0.239f, 1));
    EXPECT_EQ(color(hit_spoke).with_alpha(1), engine::ui::kWhite);

    run(0.25f);  // the hit marker is over, the kill marker not yet
    EXPECT_EQ(color(hit_spoke).a, 0.0f);
    EXPECT_NEAR(scale(hit_group).x, 1.0f, 1e-6f);
    EXPECT_GT(color(kill_spoke).a, 0.0f);
}

TEST_F(ReticleFrame, OneKillMarkerStartAFrameAndNoneForASelfKill) {
    send(game::Killed{me, me, kRifle, false});
    run(0.016f);
    EXPECT_FLOAT_EQ(state().kill_timer, 0.0f);
    send(game::Killed{bot, me, kRifle, false});
    send(game::Killed{w.spawn(), me, kRifle, false});
    run(0.1f);
    EXPECT_FLOAT_EQ(state().kill_timer, 0.5f);
    run(0.1f);  // the second kill restarts the marker on the next frame
    EXPECT_FLOAT_EQ(state().kill_timer, 0.5f);
    run(0.1f);
    EXPECT_NEAR(state().kill_timer, 0.4f, 1e-5f);
}

TEST(Arcs, PointAtTheAttackersAndFade) {
    engine::GlobalTransform camera;  // at the origin looking along -Z
    const struct {
        glm::vec3 source;
        float angle;
    } sources[] = {{{0, 0, -5}, 0.0f}, {{5, 3, 0}, 1.5707964f}, {{-5, 0, 0}, -1.5707964f}};
    for (auto [source, angle] : sources) EXPECT_NEAR(arc_angle(camera, source), angle, 1e-5f);
    EXPECT_NEAR(std::abs(arc_angle(camera, {0, 0, 5})), 3.14159265f, 1e-5f);

    engine::World w;
    w.spawn(engine::render::Camera3d{}, camera);
    hud::Hurt hurt;
    const Entity gone = w.spawn();
    w.despawn(gone);
    hurt.records = {{gone, 1.5f, {5, 0, 0}}, {gone, 0.375f, {0, 0, -5}}, {gone, 1.0f, {0, 0, 5}}};
    w.insert_resource(hurt);
    std::vector<Entity> arcs, segments;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const Entity root =
            w.spawn(Indicator{i}, engine::ui::UiTransform{}, engine::Visibility::Hidden);
        for (int k = 0; k < 9; ++k) {
            const Entity s = w.spawn(engine::ui::BackgroundColor{},
                                     engine::ui::BoxShadow{{engine::ui::ShadowStyle{}}});
            engine::set_parent(w, s, root);
            if (i < 2) segments.push_back(s);
        }
        arcs.push_back(root);
    }
    auto sys = test_support::add_system(w, &indicators);
    sys.run();
    EXPECT_NEAR(w.get<engine::ui::UiTransform>(arcs[0])->rotation, 1.5707964f, 1e-5f);
    EXPECT_EQ(*w.get<engine::Visibility>(arcs[0]), engine::Visibility::Inherited);
    auto alpha = [&](std::size_t i) {
        return w.get<engine::ui::BackgroundColor>(segments[i])->color.a;
    };
    EXPECT_NEAR(alpha(4), 0.95f, 1e-5f);  // the middle segment at full strength
    EXPECT_NEAR(alpha(0), 0.47f, 1e-5f);  // an end segment
    EXPECT_NEAR(w.get<engine::ui::BoxShadow>(segments[4])->shadows[0].color.a, 0.5f, 1e-5f);
    EXPECT_NEAR(alpha(9 + 4), 0.95f * 0.5f, 1e-5f);  // 0.375 s left: half strength

    w.resource_mut<hud::Hurt>()->records.resize(1);
    sys.run();
    EXPECT_EQ(*w.get<engine::Visibility>(arcs[1]), engine::Visibility::Hidden);
    EXPECT_EQ(*w.get<engine::Visibility>(arcs[2]), engine::Visibility::Hidden);
}
