// The death screen: when it shows, its intro over frames, the report it prints and the countdown.
#include <gtest/gtest.h>

#include "hud/death/death.hpp"
#include "support/systems.hpp"

using namespace vorl;
using namespace vorl::hud::death;
using engine::Entity;

namespace {

// Each test gets its own world in which spawn has already run once, so the Parts resource can be
// read at once. Nothing calls update until a test calls frame, so a change to the player, the
// report or the pad shows on screen only after the next frame.
struct Screen {
    engine::World w;
    test_support::Sys spawn_sys, update_sys;
    Entity player;
    Screen() {
        w.insert_resource(engine::Time<engine::Real>{});
        w.insert_resource(engine::Assets<Image>{});
        w.insert_resource(hud::fx::Report{});
        w.insert_resource(controls::Pad{});
        w.spawn(hud::Root{}, engine::ui::Node{});
        player = w.spawn(game::Player{});
        spawn_sys = test_support::add_system(w, &spawn);
        update_sys = test_support::add_system(w, &update);
        spawn_sys.run();
    }
    // The clock moves before update runs, so the first frame after a death already counts its own
    // dt: one frame of 0.05 s leaves the intro at 0.05 s, not at 0.
    void frame(float dt) {
        w.resource_mut<engine::Time<engine::Real>>()->advance_by(
            static_cast<std::int64_t>(dt * 1e9));
        update_sys.run();
    }
    Entity part(Part i) { return w.resource<Parts>()->nodes[i]; }
    // A part without a Visibility component counts as shown. Only the part's own component is
    // read, so a part can be "shown" here while kRoot is hidden.
    bool shown(Part i) {
        const auto* v = w.get<engine::Visibility>(part(i));
        return !v || *v != engine::Visibility::Hidden;
    }
    // Display::None takes the node out of the layout, so its neighbours close up, which a hidden
    // Visibility does not do. The part must have a Node, as the pointer is not tested.
    bool laid_out(Part i) {
        return w.get<engine::ui::Node>(part(i))->display != engine::ui::Display::None;
    }
    std::string text(Part i) { return w.get<engine::ui::Text>(part(i))->text; }
    void die(float respawn) { w.insert(player, game::Dead{respawn}); }
    hud::fx::Report& report() { return *w.resource_mut<hud::fx::Report>(); }
};

}  // namespace

// The texts as built, before the first death: font size, line height, colour and spacing.
TEST(DeathScreen, TheTextsAsBuilt) {
    Screen s;
    // Spacings are in pixels and come to a share of the font size: 34 x 0.06 = 2.04 for the
    // killer's name, 11 x 0.3 = 3.3 for the respawn caption.
    const struct {
        Part part;
        float size, line_height;  // 0: the font's own
        glm::vec4 colour;
        float spacing;  // 0: none
    } texts[] = {
        {kKillerName, 34, 1.0f, {0.914f, 0.906f, 0.886f, 1.0f}, 2.04f},
        {kWeaponText, 10, 0.0f, {0.043f, 0.047f, 0.055f, 1.0f}, 0.8f},
        {kHits, 16, 0.0f, {0.914f, 0.906f, 0.886f, 1.0f}, 0.0f},
        {kRespawnCaption, 11, 0.0f, {0.914f, 0.906f, 0.886f, 1.0f}, 3.3f},
        {kCountdown, 30, 0.8f, {1.0f, 0.478f, 0.18f, 1.0f}, 0.0f},
        {kLeftCaption, 9, 0.0f, {0.545f, 0.561f, 0.592f, 1.0f}, 2.16f},
    };
    for (const auto& t : texts) {
        const Entity e = s.part(t.part);
        EXPECT_EQ(s.text(t.part), "") << t.part;
        const engine::ui::TextFont& font = *s.w.get<engine::ui::TextFont>(e);
        EXPECT_EQ(font.font_size, t.size) << t.part;
        if (t.line_height > 0.0f)
            EXPECT_EQ(font.line_height, engine::ui::LineHeight::relative(t.line_height)) << t.part;
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(s.w.get<engine::ui::TextColor>(e)->color[c], t.colour[c], 1e-6f) << t.part;
        // No LetterSpacing component passes as 0 px, so a text without spacing may carry the
        // component or leave it out.
        const auto* spacing = s.w.get<engine::ui::LetterSpacing>(e);
        EXPECT_NEAR(spacing ? spacing->px : 0.0f, t.spacing, 1e-6f) << t.part;
    }
    // The two fixed captions in the caption style.
    int captions = 0;
    for (auto [e, text] : engine::Query<Entity, const engine::ui::Text&>(s.w)) {
        if (text.text != "DAMAGE TAKEN" && text.text != "HITS") continue;
        ++captions;
        EXPECT_EQ(s.w.get<engine::ui::TextFont>(e)->font_size, 9) << text.text;
        EXPECT_NEAR(s.w.get<engine::ui::LetterSpacing>(e)->px, 2.16f, 1e-6f) << text.text;
        EXPECT_NEAR(s.w.get<engine::ui::TextColor>(e)->color[0], 0.545f, 1e-6f) << text.text;
    }
    // Without this count the loop would pass even if neither caption was found, since it skips
    // every text with other words.
    EXPECT_EQ(captions, 2);
}

// Frames of 0.05 s: the veil reaches 0.87 at 0.3 s, the band its full height at 0.25 s and the
// title its size, colour and spacing at 0.35 s; a second death plays it again from the start.
TEST(DeathScreen, TheIntroSettlesAfterThreeTenthsAndReplaysForTheNextDeath) {
    Screen s;
    s.frame(0.05f);
    EXPECT_FALSE(s.shown(kRoot));
    s.die(5.0f);
    // Frames add up from row to row: 1, 5 and 7 frames, so 0.05, 0.25 and 0.35 s. Each value eases
    // out as 1 - (1 - t / length)^3, with lengths 0.3, 0.25 and 0.35 s. The title's scale is 1.3 -
    // 0.3 e: at 0.05 s e is 0.37026, which gives 1.18892.
    const struct {
        int frames;
        float veil, band, title_scale;
        float spacing;  // (0.3 - 0.24 e) x 110, e = 1 - (1 - t / 0.35)^3
    } steps[] = {
        {1, 0.87f * (1 - 0.8333f * 0.8333f * 0.8333f), 1 - 0.8f * 0.8f * 0.8f, 1.18892f, 23.2251f},
        {4, 0.87f * (1 - 0.16667f * 0.16667f * 0.16667f), 1.0f, 1.00700f, 7.2157f},
        {2, 0.87f, 1.0f, 1.0f, 6.6f},
    };
    for (auto [frames, veil, band, title, spacing] : steps) {
        for (int i = 0; i < frames; ++i) s.frame(0.05f);
        EXPECT_TRUE(s.shown(kRoot));
        EXPECT_NEAR(s.w.get<engine::ui::BackgroundColor>(s.part(kVeil))->color.a, veil, 1e-3f);
        EXPECT_NEAR(s.w.get<engine::ui::UiTransform>(s.part(kBand))->scale.y, band, 1e-3f);
        EXPECT_NEAR(s.w.get<engine::ui::UiTransform>(s.part(kTitle))->scale.x, title, 1e-4f);
        EXPECT_NEAR(s.w.get<engine::ui::LetterSpacing>(s.part(kTitle))->px, spacing, 1e-3f);
    }
    EXPECT_NEAR(s.w.get<engine::ui::LetterSpacing>(s.part(kTitle))->px, 6.6f, 1e-3f);

    s.w.remove<game::Dead>(s.player);
    // This frame lets update see the player alive between the two deaths.
    s.frame(0.05f);
    EXPECT_FALSE(s.shown(kRoot));
    s.die(5.0f);
    s.frame(0.05f);
    // 0.488 is the band 0.05 s into its growth; an intro carried on from the first death would
    // give 1.
    EXPECT_NEAR(s.w.get<engine::ui::UiTransform>(s.part(kBand))->scale.y, 1 - 0.8f * 0.8f * 0.8f,
                1e-3f);
}

TEST(DeathScreen, HidesAtTheMatchEndAndWhileTheScoreboardIsHeld) {
    Screen s;
    s.die(5.0f);
    s.frame(0.1f);
    ASSERT_TRUE(s.shown(kRoot));
    // After 0.1 s the band is at 1 - 0.6^3 = 0.784, still growing, so a further step while the
    // scoreboard is held would change it.
    const float band = s.w.get<engine::ui::UiTransform>(s.part(kBand))->scale.y;
    s.w.resource_mut<controls::Pad>()->held[controls::Action::Score] = 1;
    s.frame(0.1f);
    EXPECT_FALSE(s.shown(kRoot));
    EXPECT_EQ(s.w.get<engine::ui::UiTransform>(s.part(kBand))->scale.y, band);  // paused
    s.w.resource_mut<controls::Pad>()->held[controls::Action::Score] = 0;
    s.frame(0.1f);
    EXPECT_TRUE(s.shown(kRoot));
    // The fixture inserts no Clock, so the frames above run without a result. The player is still
    // dead here: a result alone hides the screen.
    session::Clock clock;
    clock.result = "VICTORY";
    s.w.insert_resource(clock);
    s.frame(0.1f);
    EXPECT_FALSE(s.shown(kRoot));
}

TEST(DeathScreen, ShowsTheKillerAndWhatTheLifeCost) {
    Screen s;
    s.report().taken_health = 35;
    s.report().taken_armour = 12.5f;
    s.die(5.0f);
    s.frame(0.1f);
    // A self-kill: no killer row, no killer-left block, no hits.
    EXPECT_EQ(s.text(kTitle), "YOU DIED");
    // The killer row is dropped from the layout, while the blocks below are only made invisible.
    EXPECT_FALSE(s.laid_out(kKillerRow));
    EXPECT_FALSE(s.shown(kLeftBlock));
    EXPECT_FALSE(s.shown(kHitsBlock));
    EXPECT_TRUE(s.shown(kDamageBlock));
    // Whole amounts print without decimals, and 12.5 keeps its half.
    EXPECT_EQ(s.text(kHealthLost), "35");
    EXPECT_EQ(s.text(kArmourLost), "12.5");

    // The report changes during the same death, so the next frame must pick it up without a new
    // one.
    s.report().killer = hud::fx::Report::Killer{"Rook", ""};
    s.report().killer_left = hud::fx::Report::Left{60, 0};
    s.report().hits = 3;
    s.frame(0.1f);
    EXPECT_EQ(s.text(kTitle), "ELIMINATED");
    EXPECT_TRUE(s.laid_out(kKillerRow));
    EXPECT_FALSE(s.laid_out(kWeaponChip));  // no weapon name: no chip
    EXPECT_EQ(s.text(kKillerName), "Rook");
    EXPECT_EQ(s.text(kLeftCaption), "Rook LEFT ON");
    EXPECT_EQ(s.text(kKillerHealth), "60");
    EXPECT_EQ(s.text(kHits), "3");
    s.report().killer->weapon = "Rifle";
    s.frame(0.1f);
    EXPECT_TRUE(s.laid_out(kWeaponChip));
    EXPECT_EQ(s.text(kWeaponText), "Rifle");
}

TEST(DeathScreen, CountdownAndProgress) {
    // The number is rounded up, so 0.2 s still reads "1", and it stops at "0" for a negative
    // delay. The huge delay stands for no known respawn time: other caption, empty number, no
    // track.
    const struct {
        float delay;
        const char* caption;
        const char* number;
        bool track;
    } cases[] = {{0.2f, "RESPAWN IN", "1", true},
                 {0.0f, "RESPAWN IN", "0", true},
                 {-1.0f, "RESPAWN IN", "0", true},
                 {1'000'000.0f, "WAITING TO REJOIN", "", false}};
    for (auto [delay, caption, number, track] : cases) {
        // A new world for each case keeps the longest delay of one from reaching the next.
        Screen s;
        s.die(delay);
        s.frame(0.1f);
        EXPECT_EQ(s.text(kRespawnCaption), caption) << delay;
        EXPECT_EQ(s.text(kCountdown), number) << delay;
        EXPECT_EQ(s.laid_out(kTrack), track) << delay;
    }
    // The bar measures against the longest delay seen.
    Screen s;
    s.die(4.0f);
    s.frame(0.1f);
    // The delay is changed in place, so it stays the same death and the longest delay remains 4:
    // (4 - 1) / 4 = 75 %. The frame before is what lets update see the 4.
    s.w.get_mut<game::Dead>(s.player)->respawn_in = 1.0f;
    s.frame(0.1f);
    EXPECT_EQ(s.w.get<engine::ui::Node>(s.part(kFill))->width, engine::ui::percent(75.0f));
}
