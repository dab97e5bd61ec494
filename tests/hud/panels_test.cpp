// The HUD root on the camera, the notice banner over frames and the earnings line.
#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "hud/panels/panels.hpp"
#include "support/systems.hpp"

using namespace vorl;
using namespace vorl::hud::panels;
using engine::Entity;

TEST(HudRoot, SpawnsOnTheOneCameraWithItsEars) {
    engine::World w;
    // The same system runs three times on one world, so the runs without exactly one camera must
    // leave nothing behind that would stop the later one from building the root.
    auto sys = test_support::add_system(w, &spawn_ui);
    sys.run();  // no camera yet
    EXPECT_EQ((engine::Query<Entity, engine::With<hud::Root>>(w).count()), 0u);
    const Entity a = w.spawn(engine::render::Camera3d{});
    const Entity b = w.spawn(engine::render::Camera3d{});
    sys.run();  // two cameras: none either
    EXPECT_EQ((engine::Query<Entity, engine::With<hud::Root>>(w).count()), 0u);
    w.despawn(b);
    sys.run();
    auto root =
        engine::Query<const engine::ui::UiTargetCamera&, engine::With<hud::Root>>(w).single();
    ASSERT_TRUE(root);
    EXPECT_EQ((*root).camera, a);
    ASSERT_NE(w.get<engine::audio::SpatialListener>(a), nullptr);
    EXPECT_FLOAT_EQ(w.get<engine::audio::SpatialListener>(a)->right_ear.x, 0.1f);
    // One banner and one earnings line in the whole world show that the two earlier runs built no
    // stray widgets.
    EXPECT_EQ((engine::Query<Entity, engine::With<Banner>>(w).count()), 1u);
    EXPECT_EQ((engine::Query<Entity, engine::With<Earned>>(w).count()), 1u);
}

// Frames of 0.06 s after a notice: 1.3 times its size shrinking to 1 within 0.18 s, opaque until
// the last 0.35 s of its 1.5 s, then fading; a notice in the next frame changes the text only.
TEST(HudBanner, PopsShrinksAndFades) {
    engine::World w;
    w.insert_resource(engine::Time<engine::Real>{});
    w.insert_resource(hud::Marks{});
    w.insert_resource(Smooth{});
    const Entity text =
        w.spawn(engine::ui::Text{}, engine::ui::TextColor{}, engine::ui::UiTransform{}, Banner{});
    auto sys = test_support::add_system(w, &banner);
    // Sets both inputs by hand: the real clock's step drives the shrinking, while the time left
    // drives the fade and, by rising, marks a new notice. They need not agree, so a case can jump
    // close to the notice's end.
    auto frame = [&](float dt, float left) {
        w.resource_mut<engine::Time<engine::Real>>()->advance_by(
            static_cast<std::int64_t>(dt * 1e9));
        w.resource_mut<hud::Marks>()->time_left = left;
        sys.run();
    };
    w.resource_mut<hud::Marks>()->text = "MOUSE 1.2";
    const struct {
        float left, scale, alpha;
    } frames[] = {
        {1.5f, 1.2f, 1.0f}, {1.44f, 1.1f, 1.0f}, {1.38f, 1.0f, 1.0f}, {0.175f, 1.0f, 0.5f}};
    // The clock advances before the system runs, so the first frame is already 0.06 s into the
    // pop: 1.3 - 0.3 x 0.06 / 0.18 = 1.2, then 1.1, then 1.0, where it stays. In the last frame
    // 0.175 s of the 0.35 s fade is left, hence alpha 0.5.
    for (auto [left, scale, alpha] : frames) {
        frame(0.06f, left);
        EXPECT_EQ(w.get<engine::ui::Text>(text)->text, "MOUSE 1.2");
        EXPECT_NEAR(w.get<engine::ui::UiTransform>(text)->scale.x, scale, 1e-4f) << left;
        EXPECT_NEAR(w.get<engine::ui::TextColor>(text)->color.a, alpha, 1e-4f) << left;
    }
    w.resource_mut<hud::Marks>()->text = "NEXT";
    frame(0.06f, 0.1f);  // the time left did not rise: no new pop
    EXPECT_EQ(w.get<engine::ui::Text>(text)->text, "NEXT");
    EXPECT_NEAR(w.get<engine::ui::UiTransform>(text)->scale.x, 1.0f, 1e-4f);
    // With no time left the shown text is emptied, although the resource still holds "NEXT".
    frame(0.06f, 0.0f);
    EXPECT_EQ(w.get<engine::ui::Text>(text)->text, "");
}

TEST(HudEarnings, LevelOrLevelUpWithTheRank) {
    std::vector<std::string> ten;
    for (int i = 1; i <= 10; ++i) ten.push_back("R" + std::to_string(i));
    const struct {
        std::uint32_t level;
        std::size_t rank;
    } ranks[] = {{1, 0}, {11, 0}, {12, 1}, {89, 8}, {98, 8}, {99, 9}};
    // The expected ranks agree with (level - 1) x 9 / 98 rounded down: level 11 gives 90 / 98 = 0,
    // level 12 gives 99 / 98 = 1, and level 98 gives 873 / 98 = 8, so the last rank needs level
    // 99.
    for (auto [level, rank] : ranks) EXPECT_EQ(rank_index(level, 10), rank) << level;
    EXPECT_EQ(rank_index(50, 0), 0u);

    // The gain's 3 is the level before the match. A current level equal to it gives the plain line
    // with the rank, a higher one the level-up line without it.
    profile::MatchGain gain{120, 300, 3, true};
    EXPECT_EQ(earnings_line(3, gain, 20300, ten),
              "Level 3 [R1]   +120 XP   +300 bounty   (bounty 20300)");
    EXPECT_EQ(earnings_line(4, gain, 20300, ten),
              "LEVEL UP 3 -> 4   +120 XP   +300 bounty   (bounty 20300)");
    // With no rank names the index is still 0, so the brackets must stay empty instead of reading
    // from the list.
    EXPECT_EQ(earnings_line(3, gain, 0, {}), "Level 3 []   +120 XP   +300 bounty   (bounty 0)");
}
