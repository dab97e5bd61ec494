/*
 * Tests the pause key, the panel buttons, the cursor grab and the pause and end panels, first by
 * running single systems on a bare world, then through an app with layout and pointer input. The
 * small fixtures extend MatchWorld and register one system each; a test changes resources, runs
 * that system by hand and reads the world back. What the systems have in common is state held as
 * resources: Frozen, Hold and the overlays count by their presence, and the result in
 * session::Clock decides between the two panels. Nothing runs between the explicit calls, so the
 * order of tick bumps, runs and message reads matters.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/audio.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/window/window.hpp"
#include "fixture.hpp"
#include "phase/phase.hpp"
#include "session/panels.hpp"
#include "ui/ui.hpp"
#include "view/shot.hpp"

using namespace vorl;
using namespace session_test;
using engine::Entity;
using engine::KeyCode;
using session::Act;

namespace {

// Drives the pause key system with key state written by hand, since no input plugin fills it here.
struct Pausing : MatchWorld {
    Sys key = add_system(w, &session::pause_key);
    Pausing() { w.insert_resource(engine::ButtonInput<KeyCode>{}); }
    void frame(bool escape_held) {
        auto* keys = w.resource_mut<engine::ButtonInput<KeyCode>>();
        // The marks of the previous frame are cleared before the new state is recorded, so a press
        // counts as new in one frame and as held after that.
        keys->clear();
        if (escape_held)
            keys->press(KeyCode::Escape);
        else
            keys->release(KeyCode::Escape);
        key.run();
    }
};

TEST(SessionPause, EscapeTogglesOncePerPress) {
    Pausing m;
    m.frame(true);
    m.frame(true);
    m.frame(true);
    EXPECT_TRUE(m.frozen());
    EXPECT_TRUE(m.paused());
    // A release has to come between two presses; without this frame the next call would only
    // continue the same hold.
    m.frame(false);
    m.frame(true);
    EXPECT_FALSE(m.frozen());
    EXPECT_FALSE(m.paused());
}

TEST(SessionPause, NoPauseAfterTheEndOrInLan) {
    Pausing over;
    // A result in the clock means the match is over, and Escape must then leave it unfrozen.
    over.w.resource_mut<session::Clock>()->result = "DRAW";
    over.frame(true);
    EXPECT_FALSE(over.frozen());

    // A second world is used so that the result set above cannot be what stops the pause.
    Pausing lan;
    lan.w.insert_resource(net::Lan{});
    lan.frame(true);
    EXPECT_FALSE(lan.frozen());
}

TEST(SessionPause, HoldKeepsTheClockRunning) {
    Pausing m;
    // With Hold present, Escape still toggles Frozen but the clock is never paused, so the two
    // states are checked separately after each press.
    m.w.insert_resource(game::Hold{});
    m.frame(true);
    EXPECT_TRUE(m.frozen());
    EXPECT_FALSE(m.paused());
    m.frame(false);
    m.frame(true);
    EXPECT_FALSE(m.frozen());
    EXPECT_FALSE(m.paused());
}

TEST(SessionPause, PauseAtOpensItsPageOnce) {
    Pausing m;
    // 11.9 is just short of the 12.0 threshold and must do nothing; 12.0 itself must fire, so the
    // comparison includes equality. No key is pressed in this test, so the freeze can come only
    // from PauseAt.
    m.w.insert_resource(session::PauseAt{12.0f, 6});
    m.w.resource_mut<session::Clock>()->elapsed = 11.9f;
    m.frame(false);
    EXPECT_FALSE(m.frozen());
    m.w.resource_mut<session::Clock>()->elapsed = 12.0f;
    m.frame(false);
    EXPECT_TRUE(m.frozen());
    EXPECT_TRUE(m.w.contains_resource<gfx::Overlay>());
    EXPECT_FALSE(m.w.contains_resource<controls::Overlay>());
    // The request is consumed when it fires. The clock still reads 12.0 in the next frame, so a
    // request left in place would fire again there.
    EXPECT_FALSE(m.w.contains_resource<session::PauseAt>());
    m.frame(false);
    EXPECT_TRUE(m.frozen());
}

// Runs the button system without any panel. Settings and profile are both present because a toggle
// writes to both.
struct Buttons : MatchWorld {
    Sys buttons = add_system(w, &session::buttons);
    Buttons() {
        w.insert_resource(game::Settings{});
        w.insert_resource(profile::default_profile());
    }
    // An action and an interaction are enough for the system to act on; no node, label or parent
    // is needed.
    Entity button(Act act) { return w.spawn(act, engine::ui::Interaction::None); }
    void press(Entity e) {
        // The tick is raised before the write so that the interaction is newer than the system's
        // last run. The system acts on changes, so a write that did not look new would be passed
        // over.
        w.increment_change_tick();
        *w.get_mut<engine::ui::Interaction>(e) = engine::ui::Interaction::Pressed;
        buttons.run();
    }
};

// Buttons pressed earlier in this test stay in the Pressed state, so each later press also checks
// that they do not act again. If they did, pressing PlayAgain would repeat the MainMenu message
// and the list of leaves would be longer than two.
TEST(SessionButtons, EachActionDoesItsThing) {
    Buttons m;
    const Entity resume = m.button(Act::of(Act::Kind::Resume));
    const Entity off = m.button(Act::toggle(0, false));
    const Entity menu = m.button(Act::of(Act::Kind::MainMenu));
    const Entity again = m.button(Act::of(Act::Kind::PlayAgain));
    const Entity quit = m.button(Act::of(Act::Kind::Quit));
    const Entity gfx = m.button(Act::of(Act::Kind::Graphics));
    m.buttons.run();  // no press yet

    // Sets up by hand both halves of a pause, the Frozen resource and the stopped virtual clock,
    // because Resume has to undo both.
    m.w.insert_resource(game::Frozen{});
    m.w.resource_mut<engine::Time<engine::Virtual>>()->pause();
    m.press(resume);
    EXPECT_FALSE(m.frozen());
    EXPECT_FALSE(m.paused());

    m.press(off);
    // Option 0 is kill_sounds in the settings and options[0] in the profile, and the two must
    // agree. The check on combo shows that a neighbouring option is left alone.
    EXPECT_FALSE(m.w.resource<game::Settings>()->kill_sounds);
    EXPECT_FALSE(m.w.resource<profile::Profile>()->options[0]);
    EXPECT_TRUE(m.w.resource<game::Settings>()->combo);

    m.press(gfx);
    EXPECT_TRUE(m.w.contains_resource<gfx::Overlay>());

    std::uint64_t cursor = 0;
    m.press(menu);
    // MainMenu and PlayAgain send the same Leave message and differ only in reload, so the
    // expected list is false, then true, in the order of the presses.
    m.press(again);
    std::vector<bool> leaves;
    for (const auto* l : m.w.resource<engine::Messages<phase::Leave>>()->collect(cursor))
        leaves.push_back(l->reload);
    EXPECT_EQ(leaves, (std::vector<bool>{false, true}));

    m.press(quit);
    // Collecting moves the cursor forward, so it goes back to zero before a different message
    // queue is read from its start.
    cursor = 0;
    auto exits = m.w.resource<engine::Messages<engine::AppExit>>()->collect(cursor);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0]->code, 0);

    // Hovering does nothing.
    m.w.increment_change_tick();
    *m.w.get_mut<engine::ui::Interaction>(quit) = engine::ui::Interaction::Hovered;
    // The count stays at 1 because the message from the earlier press is still stored and is read
    // again from zero; a reaction to hovering would make it 2.
    m.buttons.run();
    cursor = 0;
    EXPECT_EQ(m.w.resource<engine::Messages<engine::AppExit>>()->collect(cursor).size(), 1u);
}

// The pause panel redraws its options and the profile is saved only when a toggle is pressed.
TEST(SessionButtons, OnlyATogglePressChangesTheSettingsAndTheProfile) {
    Buttons m;
    const Entity resume = m.button(Act::of(Act::Kind::Resume));
    const Entity on = m.button(Act::toggle(2, true));
    std::vector<std::pair<bool, bool>> changed;
    // The watcher compares against its own previous run, so each pair tells whether settings and
    // profile were written since the last time it ran.
    Sys watch =
        add_system(m.w, [&](engine::Res<game::Settings> s, engine::Res<profile::Profile> p) {
            changed.emplace_back(s.is_changed(), p.is_changed());
        });
    // Both resources were inserted before this first run, which is why the first expected pair is
    // true for both.
    watch.run();
    m.buttons.run();
    watch.run();
    m.press(resume);
    watch.run();
    m.press(on);
    watch.run();
    // The four pairs belong to the insertion, a run with no press, the Resume press and the
    // toggle. Resume must not write to either resource, not even with equal values, since that
    // would already count as a change.
    EXPECT_EQ(changed, (std::vector<std::pair<bool, bool>>{
                           {true, true}, {false, false}, {false, false}, {true, true}}));
    // Index 2 is hit_sound, so the same toggle has to show up in the named setting and in the
    // profile's option list.
    EXPECT_TRUE(m.w.resource<game::Settings>()->hit_sound);
    EXPECT_TRUE(m.w.resource<profile::Profile>()->options[2]);
}

TEST(SessionCursor, FollowsTheFrozenStateUnlessScreenshotting) {
    using engine::window::CursorGrab;
    MatchWorld m;
    m.w.insert_resource(engine::window::Window{});
    Sys cursor = add_system(m.w, &session::cursor);
    auto window = [&] { return m.w.resource_mut<engine::window::Window>(); };
    cursor.run();
    EXPECT_EQ(window()->cursor_grab, CursorGrab::Locked);
    EXPECT_FALSE(window()->cursor_visible);
    // The system leaves visibility alone unless it also has to change the grab, so a value set
    // between runs survives.
    window()->cursor_visible = true;  // set elsewhere: kept while the grab matches
    cursor.run();
    EXPECT_TRUE(window()->cursor_visible);
    m.w.insert_resource(game::Frozen{});
    cursor.run();
    EXPECT_EQ(window()->cursor_grab, CursorGrab::None);
    EXPECT_TRUE(window()->cursor_visible);

    m.w.remove_resource<game::Frozen>();
    // Without Frozen the cursor would be locked again, as in the first run. The grab staying at
    // None therefore comes from the Shot resource.
    m.w.insert_resource(view::Shot{});
    cursor.run();
    EXPECT_EQ(window()->cursor_grab, CursorGrab::None);
}

// Runs the panel system alone. The camera is kept as a member because the system needs exactly
// one, and a test can then despawn it.
struct Panels : MatchWorld {
    Sys panels = add_system(w, &session::panels);
    Entity camera = w.spawn(engine::render::Camera3d{});
    Panels() { w.insert_resource(game::Settings{}); }
    // The marker sits on one entity per panel, not on its buttons or texts, so a count above 1
    // means a panel was spawned twice.
    std::size_t count_pause() {
        return engine::Query<Entity, engine::With<session::PauseUi>>(w).count();
    }
    std::size_t count_end() {
        return engine::Query<Entity, engine::With<session::EndUi>>(w).count();
    }
    // Returns the actions that currently carry the Chosen marker, in query order, so callers
    // search the list or check each entry rather than rely on positions.
    std::vector<Act> chosen() {
        std::vector<Act> out;
        for (auto [act, has] : engine::Query<const Act&, engine::Has<ui::Chosen>>(w))
            if (has) out.push_back(act);
        return out;
    }
};

TEST(SessionPanels, PausePanelComesAndGoesWithItsSounds) {
    Panels m;
    m.panels.run();
    EXPECT_EQ(m.count_pause(), 0u);
    m.w.insert_resource(game::Frozen{});
    m.panels.run();
    EXPECT_EQ(m.count_pause(), 1u);
    EXPECT_EQ(m.sounds(), (std::vector<std::string>{"mail"}));
    // A run with nothing changed must neither spawn a second panel nor repeat the sound. sounds()
    // returns what was played since its last call, so it is empty here.
    m.panels.run();
    EXPECT_EQ(m.count_pause(), 1u);
    EXPECT_TRUE(m.sounds().empty());

    // The graphics page hides it; it comes back, rebuilt, when the page closes.
    m.w.insert_resource(gfx::Page{});
    // The overlay hides the panel only while gfx::Page exists as well; on its own it would be
    // dropped again and the panel would stay.
    m.w.insert_resource(gfx::Overlay{});
    m.panels.run();
    EXPECT_EQ(m.count_pause(), 0u);
    EXPECT_EQ(m.sounds(), (std::vector<std::string>{"mail_close"}));
    m.w.remove_resource<gfx::Overlay>();
    m.panels.run();
    EXPECT_EQ(m.count_pause(), 1u);
    m.w.remove_resource<gfx::Page>();

    // The match ends while paused: the end panel replaces it in the same frame.
    m.w.resource_mut<session::Clock>()->result = "DRAW";
    // Frozen is still present here, so this run also checks that a result takes precedence over
    // the pause panel.
    m.panels.run();
    EXPECT_EQ(m.count_pause(), 0u);
    EXPECT_EQ(m.count_end(), 1u);
    std::vector<std::string> labels;
    // The node is queried as an optional pointer so that a text without one still comes up and
    // fails the check, instead of being filtered out unseen.
    for (auto [t, node] : engine::Query<const engine::ui::Text&, const engine::ui::Node*>(m.w)) {
        labels.push_back(t.text);
        EXPECT_TRUE(node) << t.text << " is not a node, so it is never drawn";
    }
    // Query order is not part of the expectation, so the labels are sorted. The exact comparison
    // also proves that no text of the pause panel is left over.
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"DRAW", "MAIN MENU", "PLAY AGAIN", "QUIT"}));
    m.panels.run();
    EXPECT_EQ(m.count_end(), 1u);
    // The end panel follows the clock's current result and is not a one-time event, so clearing
    // the result removes it.
    m.w.resource_mut<session::Clock>()->result.reset();
    m.panels.run();
    EXPECT_EQ(m.count_end(), 0u);
}

// While the settings pages are not built, asking for one (its button, --pause-page) leaves the
// pause panel where it is, with one line saying why; Escape on an open page goes back to it.
TEST(SessionPanels, APageThatIsNotBuiltNeverHidesThePausePanel) {
    // Neither gfx::Page nor its controls counterpart is inserted, so both requests go to pages
    // that do not exist. Each gets a fresh world, so that the sounds and the log line of one
    // cannot leak into the other.
    for (bool controls : {true, false}) {
        Panels m;
        m.w.insert_resource(game::Frozen{});
        m.panels.run();
        ASSERT_EQ(m.count_pause(), 1u);
        if (controls)
            m.w.insert_resource(controls::Overlay{});
        else
            m.w.insert_resource(gfx::Overlay{});
        // The capture spans just the run that should log, because the text is compared as a whole.
        testing::internal::CaptureStderr();
        m.panels.run();
        // Applies commands that are still queued before the world is checked for the overlays.
        m.w.flush_commands();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("session: ") +
                      (controls ? "the controls page" : "the graphics and sound page") +
                      " is not built yet; the pause panel stays\n");
        EXPECT_FALSE(m.w.contains_resource<controls::Overlay>());
        EXPECT_FALSE(m.w.contains_resource<gfx::Overlay>());
        // Runs once more with the request gone, to show that the panel is stable afterwards. The
        // sounds are read only once for all three runs, so a close and reopen in any of them would
        // add entries.
        m.panels.run();
        EXPECT_EQ(m.count_pause(), 1u);
        EXPECT_EQ(m.sounds(), (std::vector<std::string>{"mail"}));  // never closed and reopened
    }

    Pausing p;
    p.w.insert_resource(game::Frozen{});
    p.w.insert_resource(controls::Overlay{});
    // With a page open, Escape takes away just the overlay. If it toggled the pause as well,
    // Frozen would be gone and the match would resume.
    p.frame(true);
    p.w.flush_commands();
    EXPECT_FALSE(p.w.contains_resource<controls::Overlay>());
    EXPECT_TRUE(p.frozen());  // still paused, back on the panel
}

TEST(SessionPanels, NothingWithoutExactlyOneCameraOrWhileHeld) {
    Panels held;
    held.w.insert_resource(game::Frozen{});
    // Frozen alone would bring up the pause panel, so its absence here is due to Hold.
    held.w.insert_resource(game::Hold{});
    held.panels.run();
    EXPECT_EQ(held.count_pause(), 0u);

    Panels two;
    two.w.spawn(engine::render::Camera3d{});
    two.w.insert_resource(game::Frozen{});
    // Frozen and a result are both set, giving either panel a reason to appear; the sum of 0 rules
    // out both.
    two.w.resource_mut<session::Clock>()->result = "VICTORY";
    two.panels.run();
    EXPECT_EQ(two.count_pause() + two.count_end(), 0u);
    // Nothing but the camera count changes before the next run, so the panel must be decided anew
    // on each run and not only when the result is set.
    two.w.despawn(two.camera);
    two.panels.run();
    EXPECT_EQ(two.count_end(), 1u);
}

// The end panel: the result in 104 px letters, coloured by what it says, over a shadow; below it
// PLAY AGAIN (primary), MAIN MENU and QUIT, each with its action and size.
TEST(SessionPanels, EndPanelContent) {
    const struct {
        const char* result;
        glm::vec4 colour;
    } results[] = {
        {"VICTORY", {1.0f, 0.416f, 0.122f, 1.0f}},
        {"DEFEAT", {1.0f, 0.302f, 0.239f, 1.0f}},
        {"RED TEAM WINS", {0.914f, 0.906f, 0.886f, 1.0f}},  // any other text: light
    };
    // Each result gets its own world, so a title left from the previous one cannot be matched.
    for (const auto& r : results) {
        Panels m;
        m.w.resource_mut<session::Clock>()->result = r.result;
        m.panels.run();
        bool found = false;
        for (auto [text, colour, font, spacing, shadow] :
             engine::Query<const engine::ui::Text&, const engine::ui::TextColor&,
                           const engine::ui::TextFont&, const engine::ui::LetterSpacing&,
                           const engine::ui::TextShadow*>(m.w)) {
            // The query can also return other styled texts. The found flag makes the test fail
            // when none of them is the title, where the loop alone would pass.
            if (text.text != r.result) continue;
            found = true;
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(colour.color[c], r.colour[c], 1e-6f) << r.result;
            EXPECT_EQ(font.font_size, 104.0f);
            // 2.08 is 104 × 0.02, so this value has to change together with the font size.
            EXPECT_FLOAT_EQ(spacing.px, 2.08f);
            // The shadow is optional in the query, so a title without one is reported here, before
            // the pointer is used below.
            ASSERT_NE(shadow, nullptr);
            EXPECT_EQ(shadow->offset, glm::vec2(0.0f, 1.5f));
            EXPECT_EQ(shadow->color, glm::vec4(0, 0, 0, 0.65f));
        }
        EXPECT_TRUE(found) << r.result;
    }

    Panels m;
    m.w.resource_mut<session::Clock>()->result = "DRAW";
    m.panels.run();
    const struct {
        const char* label;
        Act::Kind kind;
        float width, height;
        bool primary;
    } buttons[] = {
        {"PLAY AGAIN", Act::Kind::PlayAgain, 260, 56, true},
        {"MAIN MENU", Act::Kind::MainMenu, 180, 48, false},
        {"QUIT", Act::Kind::Quit, 140, 48, false},
    };
    for (const auto& b : buttons) {
        bool found = false;
        // The label is a child of its button, so action, size and the Primary marker are read from
        // the parent entity.
        for (auto [text, parent] :
             engine::Query<const engine::ui::Text&, const engine::Parent&>(m.w)) {
            if (text.text != b.label) continue;
            found = true;
            const Entity button = parent.entity;
            // An ASSERT, because the next line dereferences the action.
            ASSERT_NE(m.w.get<Act>(button), nullptr) << b.label;
            EXPECT_EQ(m.w.get<Act>(button)->kind, b.kind) << b.label;
            EXPECT_EQ(m.w.get<engine::ui::Node>(button)->width, engine::ui::px(b.width)) << b.label;
            EXPECT_EQ(m.w.get<engine::ui::Node>(button)->height, engine::ui::px(b.height))
                << b.label;
            EXPECT_EQ(m.w.has<ui::Primary>(button), b.primary) << b.label;
        }
        EXPECT_TRUE(found) << b.label;
    }
}

TEST(SessionPanels, PausePanelContentAndChosenOptions) {
    Panels m;
    // Turning one option on makes the markers depend on the settings in the world, not just on the
    // defaults.
    m.w.resource_mut<game::Settings>()->hit_sound = true;
    m.w.insert_resource(game::Frozen{});
    m.panels.run();

    std::vector<std::string> labels;
    for (const engine::ui::Text& t : engine::Query<const engine::ui::Text&>(m.w))
        labels.push_back(t.text);
    for (const char* want : {"Paused", "RESUME", "CONTROLS", "GRAPHICS & SOUND", "MAIN MENU",
                             "QUIT", "Options", "Kill sounds", "Fixed spread", "Realistic blood"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), want), labels.end()) << want;
    // Five menu buttons, from RESUME to QUIT, plus two actions, on and off, for each of the eight
    // options.
    EXPECT_EQ(engine::Query<const Act&>(m.w).count(), 5u + 16u);
    // The option rows are drawn with the toolkit's panel image, sliced at 40 px.
    std::size_t rows = 0;
    for (auto [node, image] :
         engine::Query<const engine::ui::Node&, const engine::ui::ImageNode&>(m.w)) {
        // A height of 44 px is what tells option rows from other nodes with an image, so the row
        // count depends on that size.
        if (node.height != engine::ui::px(44)) continue;
        ++rows;
        EXPECT_EQ(image.image, ui::slice_image(ui::SliceShape::TwoCorners, 18));
        EXPECT_EQ(image.slicer.top, 40);
    }
    EXPECT_EQ(rows, 8u);
    // Only nodes are laid out and drawn: a label without one would never show.
    EXPECT_EQ(
        (engine::Query<const engine::ui::Text&, engine::Without<engine::ui::Node>>(m.w).count()),
        0u);

    auto chosen = m.chosen();
    ASSERT_EQ(chosen.size(), 8u);
    // The expected value comes from a separate Settings with the same one change, looked up by the
    // action's own index.
    for (const Act& a : chosen)
        EXPECT_EQ(a.value, game::Settings{.hit_sound = true}.get(a.index)) << int(a.index);

    // A change of the settings moves the marker on the next run.
    m.w.increment_change_tick();
    // killcam is option 6, so its off action must be chosen after the next run. The count staying
    // at 8 shows that the marker moved and was not merely added.
    m.w.resource_mut<game::Settings>()->killcam = false;
    m.panels.run();
    chosen = m.chosen();
    ASSERT_EQ(chosen.size(), 8u);
    EXPECT_NE(std::find(chosen.begin(), chosen.end(), Act::toggle(6, false)), chosen.end());
}

TEST(SessionPanels, ResultColours) {
    using engine::ui::Color;
    EXPECT_EQ(session::result_color("VICTORY"), Color::srgb(1.0f, 0.416f, 0.122f));
    EXPECT_EQ(session::result_color("DEFEAT"), Color::srgb(1.0f, 0.302f, 0.239f));
    EXPECT_EQ(session::result_color("DRAW"), Color::srgb(0.914f, 0.906f, 0.886f));
    // Texts other than VICTORY and DEFEAT, DRAW among them, share the light colour.
    EXPECT_EQ(session::result_color("SPIES WIN"), Color::srgb(0.914f, 0.906f, 0.886f));
    const auto b = session::metal_button(516, 64, "RESUME", 26, Act::of(Act::Kind::Resume));
    // The size passed in is not the one drawn: 26 × 1.2 is 31.2, and the spacing of 1.248 is 31.2
    // × 0.04.
    EXPECT_FLOAT_EQ(b.label.font.font_size, 31.2f);
    EXPECT_FLOAT_EQ(b.label.spacing.px, 1.248f);
}

}  // namespace

namespace {

// The match as a player meets it in a window: the panels on the match camera, which draws to the
// window, and the pointer and mouse button as the window layer fills them.
struct WindowMatch {
    engine::App app;
    // Refers into app, so app has to be declared before it.
    engine::World& aw = app.world();
    WindowMatch() {
        app.add_plugins(engine::InputPlugin{});
        // The asset stores are set up by hand because no render or audio plugin is added.
        app.init_asset<engine::render::Image>();
        app.init_asset<engine::audio::AudioClip>();
        app.add_plugins(engine::ui::TextPlugin{}, vorl::ui::UiPlugin{});
        aw.insert_resource(engine::window::Window{});
        // Gives the layout a target size to work with, since no real window supplies one.
        aw.resource_mut<engine::ui::UiTargets>()->primary.size = {1280, 720};
        // Screenshot mode logs the cues it would play; the empty data set only warns.
        aw.insert_resource(view::Shot{});
        aw.insert_resource(phase::Mount{});
        session::Rules rules;
        aw.insert_resource(rules);
        aw.insert_resource(session::Clock{});
        aw.insert_resource(game::Settings{});
        aw.insert_resource(game::Frozen{});
        app.add_message<phase::Leave>();
        // The chain fixes the order within a frame: panels are updated first, then the buttons are
        // handled.
        app.add_systems(engine::Update,
                        engine::systems(&session::panels, &session::buttons).chain());
        aw.spawn(engine::render::Camera3d{}, engine::render::Camera{});
    }
    // Runs one frame and returns its log.
    std::string frame() {
        // Only one stderr capture can be active at a time, so this must not be called while
        // another is open.
        testing::internal::CaptureStderr();
        app.update();
        return testing::internal::GetCapturedStderr();
    }
    // The window-logical centre of the button labelled `label`.
    glm::vec2 centre_of(const std::string& label) {
        // Goes from the text to its parent button and maps the button's local origin, which is its
        // centre, to window coordinates. The panel must have been laid out by earlier frames.
        for (auto [e, text, parent] :
             engine::Query<Entity, const engine::ui::Text&, const engine::Parent&>(aw)) {
            if (text.text != label) continue;
            const auto* node = aw.get<engine::ui::ComputedNode>(parent.entity);
            if (node) return node->transform.apply({0, 0});
        }
        // ADD_FAILURE does not stop the test; the caller goes on with a zero position.
        ADD_FAILURE() << "no button " << label;
        return {};
    }
    void point_at(glm::vec2 at) { aw.resource_mut<engine::window::Window>()->cursor_position = at; }
    engine::ButtonInput<engine::MouseButton>& mouse() {
        return *aw.resource_mut<engine::ButtonInput<engine::MouseButton>>();
    }
    std::vector<int> exits() {
        // The cursor is local, so each call reads from the start and returns earlier exits again.
        std::uint64_t from = 0;
        std::vector<int> codes;
        for (const auto* e : aw.resource<engine::Messages<engine::AppExit>>()->collect(from))
            codes.push_back(e->code);
        return codes;
    }
};

}  // namespace

TEST(SessionPointer, HoverAndClickOnQuitThroughTheInputLayer) {
    WindowMatch m;
    m.frame();  // the pause panel is spawned
    m.frame();  // and laid out
    const glm::vec2 quit = m.centre_of("QUIT");
    // Stops here if the button was missing or not yet laid out, as pointing at the origin would
    // make the later failures misleading.
    ASSERT_GT(quit.x, 0.0f);

    m.point_at(quit);
    const std::string hover = m.frame();
    EXPECT_NE(hover.find("ui sound: play mouse_over"), std::string::npos) << hover;
    EXPECT_TRUE(m.exits().empty());

    m.mouse().press(engine::MouseButton::Left);
    // The mouse button is never released in this test, so the action has to fire on the press
    // itself.
    const std::string click = m.frame();
    EXPECT_NE(click.find("ui sound: play mouse_click"), std::string::npos) << click;
    EXPECT_EQ(m.exits(), (std::vector<int>{0}));
}

TEST(SessionPointer, EndPanelButtonsAnswerTheMouse) {
    WindowMatch m;
    // The fixture starts out frozen, so the end panel appears here because the result outranks the
    // pause.
    m.aw.resource_mut<session::Clock>()->result = "VICTORY";
    m.frame();
    m.frame();
    m.point_at(m.centre_of("PLAY AGAIN"));
    // The pointer gets a frame over the button before the press, as in the test above.
    m.frame();
    m.mouse().press(engine::MouseButton::Left);
    m.frame();
    std::uint64_t from = 0;
    std::vector<bool> leaves;
    for (const auto* l : m.aw.resource<engine::Messages<phase::Leave>>()->collect(from))
        leaves.push_back(l->reload);
    EXPECT_EQ(leaves, (std::vector<bool>{true}));
}
