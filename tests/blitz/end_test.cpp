// The match end with its reward, the undoing of the mode's pause when the match is left, the HUD
// texts, the screens' texts and the minimap, on bare worlds.
#include "blitz/ui/ui.hpp"
#include "fixture.hpp"

namespace vorl::blitz {
namespace {

using test_support::add_system;
constexpr game::Team kRed = game::Team::red();
constexpr game::Team kBlue = game::Team::blue();

// The fields not set here keep their defaults, so the reward tests rest on these four numbers, and
// a test that needs a delay or a minimum time adds it to its own copy.
Table reward_table() {
    Table t;
    t.base_exp = 10;
    t.base_bounty = 20;
    t.winner_medal = 3;
    t.loser_medal = 1;
    return t;
}

TEST(BlitzFinish, TheFirstFallenRadarOrGuardianDecides) {
    struct Case {
        const char* what;
        game::Team player;
        const char* first;  // falls first, on blue
        const char* result;
    };
    // Blue's building falls in every case, so the player's own team alone turns the same event
    // into VICTORY or DEFEAT. The last case spells the key with a capital R, which does not count
    // as a radar, and its null result stands for a match that goes on.
    for (const Case& c : std::initializer_list<Case>{{"red wins", kRed, "radar", "VICTORY"},
                                                     {"blue loses", kBlue, "guardian", "DEFEAT"},
                                                     {"name case", kRed, "Radar", nullptr}}) {
        Field f(reward_table());
        f.clock().elapsed = 120;
        const Entity me = f.fighter("Me", c.player, true, 50);
        const Entity fallen = f.npc(c.first, kBlue);
        const Entity red_radar = f.npc("radar", kRed);
        f.npc("barricade", kRed);
        // Both kills are queued before the system first runs, so a single run reads them together
        // and the order of writing has to decide: blue's loss stands although red's radar follows.
        f.send(game::Killed{fallen, me});
        if (c.result) f.send(game::Killed{red_radar, me});  // later: changes nothing
        auto end = add_system(f.w, &finish);
        end.run();
        EXPECT_EQ(f.w.resource<session::Clock>()->result,
                  c.result ? std::optional<std::string>(c.result) : std::nullopt)
            << c.what;
        // An undecided match has no pause, freeze or outcome, so the checks below hold only for
        // the decided cases.
        if (!c.result) continue;
        EXPECT_EQ(f.clock().mode_text, "BLUE DESTROYED - RED WINS") << c.what;
        EXPECT_TRUE(f.w.contains_resource<game::Frozen>()) << c.what;
        EXPECT_TRUE(f.w.resource<engine::Time<engine::Virtual>>()->is_paused()) << c.what;
        ASSERT_TRUE(f.blitz().result) << c.what;
        const bool won = std::string(c.result) == "VICTORY";
        EXPECT_EQ(f.blitz().result->xp, 20u) << c.what;
        EXPECT_EQ(f.blitz().result->medals, won ? 3u : 1u) << c.what;
        EXPECT_TRUE(f.blitz().result->mvp) << c.what;  // alone in the team
        // The messages are not cleared between the runs and sent() reads from the start of the
        // buffer, so a count of one shows that the second run paid nothing more.
        end.run();
        EXPECT_EQ(f.sent<game::Reward>().size(), 1u) << c.what;  // once
    }
}

TEST(BlitzFinish, TheFinishDelayRunsOnTheFrameTime) {
    Table t = reward_table();
    t.finish_delay_time = 1;
    Field f(t);
    const Entity me = f.fighter("Me", kRed, true);
    f.send(game::Killed{f.npc("radar", kBlue), me});
    auto end = add_system(f.w, &finish);
    // The step is taken once and both runs read the same 0.6 s: the first brings the wait to 0.6,
    // short of the delay of 1, and the second to 1.2, past it. The match clock's elapsed time
    // stays untouched, and the headline is already set while the result waits.
    f.step(0.6f);
    end.run();
    EXPECT_FALSE(f.clock().result);
    EXPECT_EQ(f.clock().mode_text, "BLUE DESTROYED - RED WINS");
    end.run();
    EXPECT_EQ(f.clock().result, "VICTORY");
}

TEST(BlitzFinish, TheTimeLimitCountsTheBuildings) {
    struct Case {
        int red, blue;
        game::Team player;
        const char* result;
    };
    // With 2 red barricades against 5 blue ones red loses, and every player not on red is given
    // the win.
    for (const Case& c : std::initializer_list<Case>{
             {3, 3, kRed, "DRAW"},
             {2, 5, kRed, "DEFEAT"},
             {2, 5, kBlue, "VICTORY"},
             {2, 5, game::Team::duel(1), "VICTORY"}}) {  // a numbered side is not red
        Field f(reward_table());
        f.blitz().time_limit = 600;
        // Elapsed time equal to the limit already ends the match; no building falls here, so only
        // the standing barricades can decide.
        f.clock().elapsed = 600;
        f.fighter("Me", c.player, true);
        for (int i = 0; i < c.red; ++i) f.npc("barricade", kRed);
        for (int i = 0; i < c.blue; ++i) f.npc("barricade", kBlue);
        add_system(f.w, &finish).run();
        EXPECT_EQ(f.clock().result, c.result) << c.red << c.blue;
        EXPECT_EQ(f.clock().mode_text, "BARRICADES RED " + std::to_string(c.red) + " : " +
                                           std::to_string(c.blue) + " BLUE");
    }
}

TEST(BlitzFinish, ARefusedRewardKeepsItsNoteAndSendsNothing) {
    Table t = reward_table();
    t.min_time = 60;
    Field f(t);
    f.clock().elapsed = 59.9f;
    // A result set beforehand takes the run straight to the reward, with no fallen building
    // needed. At 59.9 s the match is just short of the 60 s minimum, so the outcome is still
    // stored for the screen but no Reward message goes out.
    f.clock().result = "VICTORY";
    const Entity me = f.fighter("Me", kRed, true, 10);
    f.w.spawn(Honor{std::nullopt, 10, 10}, kRed);  // a team-mate as good: still MVP
    add_system(f.w, &finish).run();
    ASSERT_TRUE(f.blitz().result);
    EXPECT_EQ(f.blitz().result->note, "needs 60 s of play");
    EXPECT_TRUE(f.blitz().result->mvp);
    EXPECT_TRUE(f.sent<game::Reward>().empty());
    (void)me;
}

TEST(BlitzFinish, LeavingTheMatchUndoesThePauseAndTheFreeze) {
    // The fault: a match ended (or left on the class screen) with Frozen and Hold, and Hold
    // outlived the match.
    Field f;
    // Both resources are put in by hand, so their removal can only come from leave.
    f.w.insert_resource(game::Frozen{});
    f.w.insert_resource(game::Hold{});
    add_system(f.w, &leave).run();
    EXPECT_FALSE(f.w.contains_resource<game::Frozen>());
    EXPECT_FALSE(f.w.contains_resource<game::Hold>());
}

TEST(BlitzHud, TheFourLines) {
    Table t;
    t.upgrade_cost = {300, 400, 500, 600};
    // Slot 1 at level 4 takes the fourth value, 0.4, shown as +40%, and with no step left it reads
    // DONE instead of a price. Slot 0 at level 0 shows +0 and the first cost, 300.
    t.upgrade_values[1] = {0.1f, 0.2f, 0.3f, 0.4f};
    Blitz b;
    b.table = t;
    b.shop_open = true;
    b.shop_slot = 1;
    b.notice = "NOTE";
    b.notice_until = 5;
    b.banner = "BANNER";
    b.banner_until = 2;
    Honor h;
    // The line shows rounded honour, so 299.5 reads as 300.
    h.honor = 299.5f;
    h.levels[1] = 4;
    auto lines = hud_texts(b, h, 3, false);
    EXPECT_EQ(lines[0], "HONOR 300   [F] UPGRADES");
    // Slots are numbered from one on screen: shop_slot 1 is the row marked "> 2".
    EXPECT_NE(lines[1].find("\n> 2  Rapid fire: +40% shooting speed   STEP 4/4   DONE\n"),
              std::string::npos)
        << lines[1];
    EXPECT_NE(
        lines[1].find("\n  1  Weapon power: +0 attack power per second   STEP 0/4   300 HONOR\n"),
        std::string::npos)
        << lines[1];
    EXPECT_EQ(lines[2], "NOTE");
    EXPECT_EQ(lines[3], "");  // its time is over
    h.cls = 3;
    // The shop is still open and the notice still has time left, so it is the last argument that
    // blanks both lines; the honour line stays and gains the class name.
    lines = hud_texts(b, h, 3, true);
    EXPECT_EQ(lines[0], "HONOR 300   [F] UPGRADES   Combat Officer");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "");
}

TEST(BlitzScreens, CountdownPerksAndTheMap) {
    // Part seconds round up, so 0 appears only when the time is really over; negative and NaN
    // times also read 0.
    EXPECT_EQ(ui::countdown_text(3.2f), "4S LEFT");
    EXPECT_EQ(ui::countdown_text(0.0f), "0S LEFT");
    EXPECT_EQ(ui::countdown_text(-2.0f), "0S LEFT");
    EXPECT_EQ(ui::countdown_text(NAN), "0S LEFT");
    Table t;
    // The distance is divided by 100 for metres, 450 giving 4.5, and the ratio 0.1 becomes 10%.
    // Class 0 has no entry in this table and falls back to zeros.
    t.class_table["COMBATOFFICER"]["distance"] = 450;
    t.class_table["COMBATOFFICER"]["reduceDamageRatioForMyTeam"] = 0.1f;
    EXPECT_EQ(ui::perk_text(t, 3), "Allies within 4.5 m take\n10% less damage");
    EXPECT_EQ(ui::perk_text(t, 0), "+0 melee attack power\n+0 AP and HP");
    // The bounds span 100 by 50, so a map 260 wide is 130 high. The first axis is mirrored: 50
    // lands on the left edge and -50 on the right.
    const std::array<float, 4> bounds = {-50, -25, 50, 25};
    EXPECT_EQ(ui::project(bounds, 50, -25), glm::vec2(0, 0));
    EXPECT_EQ(ui::project(bounds, -50, 25), glm::vec2(260, 130));
}

TEST(BlitzScreens, AMapWithoutExtentShowsNoMinimap) {
    // The fault: a flat map gave an endless map height and a root of that size.
    for (const bool usable : {false, true}) {
        Field f;
        f.blitz().minimap_usable = usable;
        f.blitz().map_bounds =
            usable ? std::array<float, 4>{-50, -25, 50, 25} : std::array<float, 4>{0, 0, 0, 0};
        f.w.spawn(engine::render::Camera3d{});
        add_system(f.w, &ui::minimap).run();
        auto roots = engine::Query<const engine::ui::Node&, engine::With<ui::MiniRoot>>(f.w);
        EXPECT_EQ(roots.count(), usable ? 1u : 0u);
        for (const engine::ui::Node& n : roots) EXPECT_EQ(n.height, engine::ui::px(130));
    }
}

TEST(BlitzScreens, TheClassScreenCountsAsDrawnFromTheFrameAfterItsBuild) {
    Field f;
    // Field starts in class_phase 2, so the test sets the phase back to bring the class screen up.
    f.blitz().class_phase = 0;
    f.blitz().class_timer = 10;
    f.w.spawn(engine::render::Camera3d{});
    auto screen = add_system(f.w, &ui::select_ui);
    screen.run();
    EXPECT_EQ((engine::Query<Entity, engine::With<ui::SelectRoot>>(f.w).count()), 1u);
    EXPECT_FALSE(f.blitz().class_screen_drawn);  // built this frame, drawn at its end
    screen.run();
    EXPECT_TRUE(f.blitz().class_screen_drawn);
    for (const engine::ui::Text& t :
         engine::Query<const engine::ui::Text&, engine::With<ui::Countdown>>(f.w))
        EXPECT_EQ(t.text, "10S LEFT");
}

TEST(BlitzScreens, TheRewardPanelShowsItsRowsOnce) {
    Field f;
    f.blitz().table.win_mvp_bonus.exp = 0.5f;
    f.blitz().result = Outcome{std::nullopt, 7, 120, 300, 2, true, true};
    f.w.spawn(engine::render::Camera3d{});
    auto panel = add_system(f.w, &ui::reward_ui);
    panel.run();
    // The second run meets the same outcome, and the single sound shows that it does not open the
    // panel again.
    panel.run();
    EXPECT_EQ(f.sent<vorl::ui::UiSound>().size(), 1u);
    std::vector<std::string> texts;
    for (const engine::ui::Text& t : engine::Query<const engine::ui::Text&>(f.w))
        texts.push_back(t.text);
    for (const char* want :
         {"VICTORY", "7 MIN", "MVP BONUS", "+50%", "XP", "+120", "BOUNTY", "+300", "MEDALS", "+2"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
}

}  // namespace
}  // namespace vorl::blitz
