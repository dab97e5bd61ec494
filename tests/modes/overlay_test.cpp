// The round overlay: its texts and colours by round state, the briefings, the footer while
// spectating, the pulse of the backdrop, writes only on change, and its picture.
#include <cstdlib>

#include "engine/image/image.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_pass.hpp"
#include "fixture.hpp"
#include "modes/detail/text.hpp"
#include "support/ui_pass.hpp"
#include "ui/ui.hpp"

namespace modes_test {
namespace {

namespace eui = engine::ui;

// The tests compare colours with ==, without a tolerance, so these floats have to equal the
// overlay's own values exactly. A shade changed there has to be changed here too.
constexpr glm::vec4 kOffWhite{0.914f, 0.906f, 0.886f, 1.0f};
constexpr glm::vec4 kRed{1.0f, 0.302f, 0.239f, 1.0f};
constexpr glm::vec4 kOrange{1.0f, 0.416f, 0.122f, 1.0f};

// Upper casing can change the number of letters, so it cannot be done letter by letter in place:
// the ligature ﬁ opens into F and I. Digits, spaces and brackets pass through, and ǆ becomes the
// full capital Ǆ, not the title form ǅ.
TEST(UpperCase, MapsAllOfUnicodeNotOnlyAscii) {
    EXPECT_EQ(modes::detail::upper_case("ann vs bo"), "ANN VS BO");
    EXPECT_EQ(modes::detail::upper_case("straße"), "STRASSE");  // one letter becomes two
    EXPECT_EQ(modes::detail::upper_case("ÉLODIE ÿ ǆ"), "ÉLODIE Ÿ Ǆ");
    EXPECT_EQ(modes::detail::upper_case("ﬁx 12 [vip]"), "FIX 12 [VIP]");
}

// The briefing handed in is "B" and the round's own detail is "D", so the expected detail tells
// which source was used: the briefing above the countdown once a round is set up, the round's
// detail for a result, and neither during the fight.
TEST(OverlayTexts, FollowTheRoundState) {
    struct Case {
        const char* what;
        std::uint8_t mode, state;
        std::uint32_t number;
        // Seconds the state has lasted, counting up. The countdown is ready_time minus this,
        // rounded up and held at 1 or more: 3 - 0.99 = 2.01 gives 3, 3 - 1 gives 2, and 3 - 3.5 =
        // -0.5 still gives 1.
        float timer;
        // The length of the queue names a tournament round: 2 fighters make the FINAL and 8 the
        // QUARTERFINAL, while 9 falls back to ROUND OF 9.
        std::size_t queued;
        bool over;
        // A round result takes its title from this headline, and in state 2 the colour follows it
        // too: "won" and "drawn" differ in nothing but the headline, yet one is orange and the
        // other off-white.
        const char* headline;
        const char* title;
        glm::vec4 color;
        const char* detail;
        // Whether the backdrop has any opacity. It does for a round result while the match goes
        // on; in the waiting, countdown and fight rows its alpha stays 0.
        bool dark;
    } cases[] = {
        {"waiting", session::Elimination, 0, 0, 0.0f, 0, false, "", "", kOffWhite, "", false},
        {"countdown, 3 s left", session::Elimination, 0, 2, 0.0f, 0, false, "", "ROUND 2",
         kOffWhite, "B\nSTARTS IN 3", false},
        {"0.2 s left shows 1", session::Elimination, 0, 1, 2.8f, 0, false, "", "ROUND 1", kOffWhite,
         "B\nSTARTS IN 1", false},
        {"past the ready time still 1", session::Elimination, 0, 1, 3.5f, 0, false, "", "ROUND 1",
         kOffWhite, "B\nSTARTS IN 1", false},
        {"2.0 s left shows 2", session::Elimination, 0, 1, 1.0f, 0, false, "", "ROUND 1", kOffWhite,
         "B\nSTARTS IN 2", false},
        {"2.01 s left shows 3", session::Elimination, 0, 1, 0.99f, 0, false, "", "ROUND 1",
         kOffWhite, "B\nSTARTS IN 3", false},
        {"final", session::Tournament, 0, 3, 0.0f, 2, false, "", "FINAL", kOffWhite,
         "B\nSTARTS IN 3", false},
        {"quarterfinal", session::Tournament, 0, 1, 0.0f, 8, false, "", "QUARTERFINAL", kOffWhite,
         "B\nSTARTS IN 3", false},
        {"round of nine", session::Tournament, 0, 1, 0.0f, 9, false, "", "ROUND OF 9", kOffWhite,
         "B\nSTARTS IN 3", false},
        {"fight", session::Elimination, 1, 1, 1.4f, 0, false, "", "FIGHT!", kRed, "", false},
        {"later in the fight", session::Elimination, 1, 1, 1.5f, 0, false, "", "", kOffWhite, "",
         false},
        {"won", session::Elimination, 2, 1, 0.0f, 0, false, "ROUND WON", "ROUND WON", kOrange, "D",
         true},
        {"lost", session::Elimination, 3, 1, 0.0f, 0, false, "ROUND LOST", "ROUND LOST", kRed, "D",
         true},
        {"drawn", session::Elimination, 2, 1, 0.0f, 0, false, "ROUND DRAWN", "ROUND DRAWN",
         kOffWhite, "D", true},
        {"match over", session::Elimination, 2, 1, 0.0f, 0, true, "ROUND WON", "", kOffWhite, "",
         false},
    };
    for (const Case& c : cases) {
        session::Rules rules;
        rules.mode = c.mode;
        rules.ready_time = 3.0f;
        modes::Round round;
        round.state = c.state;
        round.number = c.number;
        round.timer = c.timer;
        round.headline = c.headline;
        round.detail = "D";
        round.queue.assign(c.queued, Entity{});
        session::Clock clock;
        // A result on the clock means the match is over. It clears title and detail although the
        // round still holds its headline.
        if (c.over) clock.result = "VICTORY";
        const modes::OverlayTexts t = modes::overlay_texts(round, clock, rules, "B");
        EXPECT_EQ(t.title, c.title) << c.what;
        EXPECT_EQ(t.title_color, c.color) << c.what;
        EXPECT_EQ(t.detail, c.detail) << c.what;
        EXPECT_EQ(t.backdrop.a > 0.0f, c.dark) << c.what;
    }

    // The reveal notice takes the place of "FIGHT!".
    session::Rules spy;
    spy.mode = session::Spy;
    modes::Round round;
    round.state = 1;
    round.number = 1;
    // At 1.0 s "FIGHT!" would still be up, since it goes between 1.4 and 1.5 s, and the notice
    // runs until 5.0 s. Both apply at this moment, so the test shows which one wins.
    round.timer = 1.0f;
    round.notice_until = 5.0f;
    const modes::OverlayTexts t = modes::overlay_texts(round, {}, spy, "notice");
    EXPECT_EQ(t.title, "SPIES LOCATED");
    EXPECT_EQ(t.title_color, kRed);
    EXPECT_EQ(t.detail, "notice");
}

// A world with one camera and the overlay system, run by hand. The ModeWorld base is constructed
// before sys, so w exists when the system is added to it.
struct Screen : ModeWorld {
    Sys sys = add_system(w, &modes::overlay);
    Entity camera;
    explicit Screen(std::uint8_t mode) : ModeWorld(mode) {
        camera = w.spawn(engine::render::Camera3d{});
        rules().ready_time = 3.0f;
    }
    // The clock moves before the system runs, so the overlay sees dt in this same frame. With the
    // default of 0 a test can let changed round data take effect without moving the pulse on.
    void frame(float dt = 0.0f) {
        tick(dt);
        sys.run();
    }
    // Finds a text line by its number: 0 is the title, 1 the detail, 2 the footer. The result is
    // null until the overlay has built its tree, and text() has no fallback for that, so run a
    // frame first.
    Entity line(std::uint8_t which) {
        for (auto [e, l] : engine::Query<Entity, const modes::Line&>(w))
            if (l.value == which) return e;
        return Entity::null();
    }
    std::string text(std::uint8_t which) { return w.get<eui::Text>(line(which))->text; }
    // Gives the backdrop for true and the accent bar for false. The result of single() is
    // dereferenced unchecked, so exactly one such entity has to exist.
    Entity only(bool backdrop) {
        if (backdrop) return *engine::Query<Entity, engine::With<modes::Backdrop>>(w).single();
        return *engine::Query<Entity, engine::With<modes::AccentBar>>(w).single();
    }
};

TEST(Overlay, IsBuiltOnTheOneCameraOnly) {
    Screen s(session::Duel);
    // A second camera makes the target ambiguous, and the overlay then builds nothing at all. It
    // does not give up for good: once this camera is gone, the next frame builds the tree on the
    // remaining one.
    const Entity second = s.w.spawn(engine::render::Camera3d{});
    s.frame();
    using Roots = engine::Query<Entity, engine::With<modes::Overlay>>;
    EXPECT_TRUE(Roots(s.w).empty());
    s.w.despawn(second);
    s.frame();
    auto root = Roots(s.w).single();
    // An assertion that stops the test, because the lines below dereference root.
    ASSERT_TRUE(root);
    EXPECT_EQ(s.w.get<eui::UiTargetCamera>(*root)->camera, s.camera);
    EXPECT_EQ(s.w.get<eui::GlobalZIndex>(*root)->value, 5);
    EXPECT_EQ(s.w.get<eui::TextFont>(s.line(0))->font_size, 48.0f);
    EXPECT_EQ(s.w.get<eui::TextFont>(s.line(0))->font, vorl::ui::FONT_DISPLAY);
    EXPECT_EQ(s.w.get<eui::TextFont>(s.line(1))->font, vorl::ui::FONT_BOLD);
    EXPECT_EQ(s.w.get<eui::TextFont>(s.line(2))->font, vorl::ui::FONT_SEMIBOLD);
    s.frame();
    EXPECT_EQ(s.text(0), "");
}

TEST(Overlay, ShowsTheDuelUpperCasedAndTheSpectatedNameInTheFooter) {
    Screen s(session::Duel);
    const Entity a = s.character("ann"), b = s.character("straße"), c = s.character("cy");
    s.round().number = 1;
    s.round().queue = {a, b};
    s.frame();
    // The first frame builds the tree; the texts are read after a second one.
    s.frame();
    EXPECT_EQ(s.text(0), "ROUND 1");
    EXPECT_EQ(s.text(1), "ANN VS STRASSE\nSTARTS IN 3");
    // The first two in the queue are the fighters, and a third is announced as next.
    s.round().queue = {a, b, c};
    s.frame();
    EXPECT_EQ(s.text(1), "ANN VS STRASSE   NEXT: CY\nSTARTS IN 3");
    // With a single fighter there is no pairing to show. The first line of the detail becomes
    // empty, but its line break and the countdown stay.
    s.round().queue = {a};
    s.frame();
    EXPECT_EQ(s.text(1), "\nSTARTS IN 3");

    s.w.resource_mut<game::Spectate>()->target = c;
    s.frame();
    EXPECT_EQ(s.text(2), "SPECTATING  cy     Space / click: next");  // the footer as written
    // Spectate still holds the despawned entity, which no longer has a name to look up, so the
    // footer puts "?" in its place.
    s.w.despawn(c);
    s.round().state = 3;
    s.clock().result = "DEFEAT";
    s.frame();
    EXPECT_EQ(s.text(2), "SPECTATING  ?     Space / click: next");
    EXPECT_EQ(s.text(0), "");  // the match is over: only the footer stays
}

TEST(Overlay, BriefsEachRoundModeForItsCountdown) {
    struct Case {
        std::uint8_t mode;
        bool player_is_vip, player_is_spy;
        const char* detail;
    } cases[] = {
        {session::Assassinate, false, false, "KILL THEIR VIP BO [VIP], PROTECT YOURS (ANN [VIP])"},
        {session::Assassinate, true, false, "YOU ARE YOUR TEAM'S VIP - STAY ALIVE!"},
        {session::Spy, false, true,
         "YOU ARE A SPY: GRENADES ONLY - STAY ALIVE UNTIL TIME RUNS OUT"},
        {session::Spy, false, false, "YOU ARE A TRACKER: HUNT THE 2 HIDDEN SPY(IES)"},
        {session::Infected, false, false,
         "ONE OF YOU TURNS ZOMBIE AT FIGHT! - SURVIVORS OUTLAST THE TIMER"},
        {session::Clanwar, false, false,
         "ELIMINATE THE OTHER TEAM - NO RESPAWN UNTIL THE ROUND ENDS"},
    };
    for (const Case& c : cases) {
        Screen s(c.mode);
        // The last argument marks the local player, whose role decides which briefing is shown.
        const Entity me = s.character("Me", game::Team::red(), true);
        if (c.player_is_spy) s.w.insert(me, modes::Spy{});
        if (c.player_is_vip) s.w.insert(me, game::Vip{});
        // Both teams have a VIP in every case, so the modes without VIPs must ignore them. When
        // the player is a VIP too, red has two, and the player's own role takes precedence over
        // naming Ann and Bo.
        s.w.insert(s.character("Ann [VIP]", game::Team::red()), game::Vip{});
        s.w.insert(s.character("Bo [VIP]", game::Team::blue()), game::Vip{});
        s.round().number = 1;
        // The number in the tracker's briefing is the length of this list: its two entries are
        // null entities, and in that case no character carries the Spy component.
        s.round().spies.resize(2);
        s.frame();
        s.frame();
        // The mode is a std::uint8_t, which a stream would print as a character; int() makes the
        // failure message show its number.
        EXPECT_EQ(s.text(1), std::string(c.detail) + "\nSTARTS IN 3") << int(c.mode);
    }
}

TEST(Overlay, TheRevealNoticeASpyReadsIsNotTheTrackers) {
    for (const bool spy : {true, false}) {
        Screen s(session::Spy);
        const Entity me = s.character("Me", game::Team::red(), true);
        if (spy) s.w.insert(me, modes::Spy{});
        s.round().number = 1;
        s.round().state = 1;
        // Late enough for "FIGHT!" to be gone and before notice_until, so the title can come from
        // nothing but the notice.
        s.round().timer = 2.0f;
        s.round().notice_until = 6.0f;
        s.round().spy_notice = "to the spies";
        s.round().tracker_notice = "to the trackers";
        s.frame();
        s.frame();
        EXPECT_EQ(s.text(0), "SPIES LOCATED") << spy;
        EXPECT_EQ(s.text(1), spy ? "TO THE SPIES" : "TO THE TRACKERS") << spy;
    }
}

TEST(Overlay, PulsesOnATitleChangeAndWritesNothingUnchanged) {
    Screen s(session::Elimination);
    s.frame();
    s.round().number = 1;
    // The title goes from empty to "ROUND 1" in this frame. The pulse starts at the change, so the
    // frame's own half second does not count towards it and the scale is still at its smallest.
    s.frame(0.5f);
    const Entity backdrop = s.only(true), bar = s.only(false);
    EXPECT_EQ(*s.w.get<engine::Visibility>(bar), engine::Visibility::Inherited);
    EXPECT_FLOAT_EQ(s.w.get<eui::UiTransform>(backdrop)->scale.x, 0.94f);  // just changed
    s.frame(0.06f);  // halfway: 0.94 + 0.06 * (1 - 0.5^3)
    EXPECT_FLOAT_EQ(s.w.get<eui::UiTransform>(backdrop)->scale.x, 0.9925f);
    // The second 0.06 s completes the pulse of 0.12 s, which ends at exactly full size.
    s.frame(0.06f);
    EXPECT_FLOAT_EQ(s.w.get<eui::UiTransform>(backdrop)->scale.y, 1.0f);

    // Nothing changes: no component of the tree is written.
    std::vector<std::pair<Entity, engine::Tick>> ticks;
    // Collects the change ticks of the components the overlay updates. The vector is cleared and
    // refilled on each call but returned by value, so the copy kept in before survives the next
    // call.
    const auto stamp = [&] {
        ticks.clear();
        for (Entity e : {s.line(0), s.line(1), s.line(2)}) {
            ticks.push_back({e, test_support::changed_at<eui::Text>(s.w, e)});
            ticks.push_back({e, test_support::changed_at<eui::TextColor>(s.w, e)});
        }
        ticks.push_back({backdrop, test_support::changed_at<eui::UiTransform>(s.w, backdrop)});
        ticks.push_back({backdrop, test_support::changed_at<eui::BackgroundColor>(s.w, backdrop)});
        ticks.push_back({bar, test_support::changed_at<engine::Visibility>(s.w, bar)});
        return ticks;
    };
    const auto before = stamp();
    // Without a newer tick, a write in the next frame could carry the same tick as the stamped
    // ones and go unnoticed.
    s.w.increment_change_tick();
    // Time passes but the pulse is over, so the clock alone must not cause a write.
    s.frame(0.1f);
    EXPECT_EQ(stamp(), before);

    // The title clears when the fight starts: the bar hides, the empty backdrop pulses.
    s.round().state = 1;
    s.round().timer = 2.0f;
    s.frame(0.0f);
    EXPECT_EQ(s.text(0), "");
    EXPECT_EQ(*s.w.get<engine::Visibility>(bar), engine::Visibility::Hidden);
    EXPECT_FLOAT_EQ(s.w.get<eui::UiTransform>(backdrop)->scale.x, 0.94f);
}

// ---- the picture ----

engine::ui::UiPass& pass() {
    return test_support::headless_ui_pass();
}

struct Rgb {
    int r, g, b;
};
// Pixels are four bytes each in rows without padding, so in a picture 1280 wide (640, 84) starts
// at byte (84 * 1280 + 640) * 4 = 432640. Alpha is dropped. Nothing checks the range: x and y must
// lie inside the picture.
Rgb pixel(const engine::image::Image& im, int x, int y) {
    const std::uint8_t* p = im.pixels.data() + (std::size_t(y) * im.width + std::size_t(x)) * 4;
    return {p[0], p[1], p[2]};
}

// The overlay of a round result drawn over a sky-grey scene: the dark panel at the top with the
// orange title and the detail line, the footer near the bottom.
TEST(OverlayPicture, TheRoundResultOverTheScene) {
    engine::App app;
    app.add_plugins(engine::CorePlugin{});
    app.init_asset<engine::image::Image>();
    app.add_plugins(eui::TextPlugin{}, vorl::ui::UiPlugin{});
    engine::World& w = app.world();
    // No window gives the size here, so it is set by hand. The pixel positions below rely on 1280
    // by 720, with the middle at x = 640.
    w.resource_mut<eui::UiTargets>()->primary.size = {1280, 720};
    session::Rules rules;
    rules.mode = session::Duel;
    w.insert_resource(rules);
    w.insert_resource(session::Clock{});
    modes::Round round;
    round.number = 2;
    round.state = 2;
    round.headline = "ROUND WON";
    round.detail = "Élodie wins the duel    Next: Élodie vs Straße";
    w.insert_resource(round);
    // A bare entity with a name is enough for the footer to be drawn.
    const Entity watched = w.spawn(engine::Name{"Élodie"});
    w.insert_resource(game::Spectate{watched});
    w.spawn(engine::render::Camera3d{});
    // As the mode plugin places it: the toolkit's painters work on nodes of their own.
    app.add_systems(
        engine::Update,
        engine::SystemConfigs(&modes::overlay).either_order_with(vorl::ui::PaintSystems{}));
    // One update is not enough to rely on: the tree is spawned first, and its texts, layout and
    // draw list follow from it.
    for (int i = 0; i < 4; ++i) app.update();

    const auto& lists = w.resource<eui::UiDrawLists>()->targets;
    ASSERT_EQ(lists.size(), 1u);
    // The pass needs the app's images under their asset ids before it draws, as the draw list
    // refers to images by id.
    w.resource<engine::Assets<engine::image::Image>>()->for_each(
        [&](engine::AssetId<engine::image::Image> id, const engine::image::Image& im) {
            EXPECT_TRUE(pass().set_image(id.value, im).ok());
        });
    auto shot = pass().draw_to_image(lists[0].list, {0.28f, 0.32f, 0.38f, 1});
    ASSERT_TRUE(shot.ok()) << shot.error().text;
    const engine::image::Image& im = *shot;
    // Set VORL_UI_SHOT to a path to look at the picture. The result of saving is dropped, so a
    // failed write does not fail the test.
    if (const char* path = std::getenv("VORL_UI_SHOT")) (void)engine::image::save_rgb(im, path);

    // The title's panel is darker than the scene beside it.
    const Rgb scene = pixel(im, 40, 100), panel = pixel(im, 640, 84);
    // Compares brightness with a margin of 60 over the three channels together, so the panel's
    // exact shade may change.
    EXPECT_LT(panel.r + panel.g + panel.b, scene.r + scene.g + scene.b - 60);
    // Orange title glyphs somewhere on the title's row band, light detail glyphs below it.
    bool orange = false, light = false, footer = false;
    // Glyph shapes and positions depend on the font, so a whole band is searched, and one matching
    // pixel is enough.
    for (int y = 80; y < 140; ++y)
        for (int x = 500; x < 780; ++x) {
            const Rgb p = pixel(im, x, y);
            // The title's orange is about (255, 106, 31) in bytes, well inside these limits;
            // blended glyph edges may miss them.
            orange |= p.r > 200 && p.g > 80 && p.g < 140 && p.b < 80;
        }
    for (int y = 140; y < 200; ++y)
        for (int x = 300; x < 980; ++x) {
            const Rgb p = pixel(im, x, y);
            // All three channels must be high, which the orange title, low in green and blue,
            // cannot meet.
            light |= p.r > 200 && p.g > 200 && p.b > 190;
        }
    for (int y = 560; y < 620; ++y)
        for (int x = 400; x < 880; ++x) {
            const Rgb p = pixel(im, x, y);
            // A match within 11 of the footer's grey on each channel, so red may run from 128 to
            // 150.
            footer |=
                std::abs(p.r - 139) < 12 && std::abs(p.g - 143) < 12 && std::abs(p.b - 151) < 12;
        }
    EXPECT_TRUE(orange) << "the orange ROUND WON";
    EXPECT_TRUE(light) << "the detail line";
    EXPECT_TRUE(footer) << "the grey footer";
}

}  // namespace
}  // namespace modes_test
