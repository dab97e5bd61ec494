// The controls panel: clicks on cells and buttons, what the refresh shows, dragging a slider and
// the in-match overlay.
#include <gtest/gtest.h>

#include "controls/panel/panel.hpp"
#include "engine/hierarchy.hpp"
#include "support/systems.hpp"

using namespace vorl;
using controls::Ctl;
using controls::Panel;
using engine::Entity;
using engine::ui::Interaction;

namespace {

// Drives the controls panel in a small world and checks what a player would see. PanelWorld
// inserts the resources first, builds the panel, then runs its systems one at a time by hand, so
// nothing changes between two runs. A simulated click runs the click system and then the refresh,
// and the tests read the result back from the panel state, the profile record or the captions,
// readouts, tracks and bars. A test that edits the record or the meter directly has to run the
// refresh itself before reading the display. The overlay tests start without a panel and let the
// overlay system build one.
struct PanelWorld {
    engine::World w;
    test_support::Sys build_sys, clicks_sys, refresh_sys, drag_sys, overlay_sys;
    PanelWorld(bool with_panel = true) {
        w.insert_resource(Panel{});
        w.insert_resource(profile::default_profile());
        w.insert_resource(engine::ButtonInput<engine::MouseButton>{});
        build_sys = test_support::add_system(w, [](engine::Commands commands) {
            auto parent = commands.spawn(engine::ui::Node{});
            // The false leaves out the Done button, which the last test checks; the overlay test
            // gets its Done from the panel the overlay opens itself.
            controls::build_panel(parent, false);
        });
        clicks_sys = test_support::add_system(w, &controls::clicks);
        refresh_sys = test_support::add_system(w, &controls::refresh);
        drag_sys = test_support::add_system(w, &controls::drag);
        overlay_sys = test_support::add_system(w, &controls::overlay);
        if (with_panel) build_sys.run();
        refresh_sys.run();
    }
    Panel& panel() { return *w.resource_mut<Panel>(); }
    // Needs the Profile resource in the world, so a test that removes it must not call this
    // afterwards.
    profile::Controls& controls() { return w.resource_mut<profile::Profile>()->controls; }
    // Collects the matches into a vector of its own, so a caller can change the world while going
    // through them.
    template <class Pred>
    std::vector<Entity> find(Pred pred) {
        std::vector<Entity> out;
        for (Entity e : w.entities())
            if (const Ctl* c = w.get<Ctl>(e); c && pred(*c)) out.push_back(e);
        return out;
    }
    // The at(0) throws when no cell matches, which fails the test instead of handing on an invalid
    // entity.
    Entity cell(std::uint8_t a, std::uint64_t s) {
        return find([&](const Ctl& c) {
                   return c.kind == Ctl::Kind::Bind && c.action == a && c.slot == s;
               })
            .at(0);
    }
    // Step and number must match too, even when left at 0: Step buttons need both given, while
    // Toggle, Reset and Done are found with the zeros.
    Entity of_kind(Ctl::Kind k, std::int8_t step = 0, std::uint8_t n = 0) {
        return find([&](const Ctl& c) { return c.kind == k && c.step == step && c.number == n; })
            .at(0);
    }
    // The UI's focus system gives buttons their interaction state; a bare world has none.
    void press(Entity e) {
        if (!w.get<Interaction>(e)) w.insert(e, Interaction::None);
        test_support::edit<Interaction>(w, e) = Interaction::Pressed;
    }
    // The state goes back to None after the click system has run, so a second click on the same
    // entity is again a change from None to Pressed. The refresh comes last, so captions and
    // readouts already show the outcome when this returns.
    void click(Entity e) {
        press(e);
        clicks_sys.run();
        test_support::edit<Interaction>(w, e) = Interaction::None;
        refresh_sys.run();
    }
    // The text sits on the first child of the button, not on the button, so this needs an entity
    // that has children.
    std::string caption(Entity e) {
        return w.get<engine::ui::Text>(w.get<engine::Children>(e)->list.front())->text;
    }
    glm::vec4 caption_color(Entity e) {
        return w.get<engine::ui::TextColor>(w.get<engine::Children>(e)->list.front())->color;
    }
    std::string show(std::uint8_t v) {
        for (Entity e : w.entities())
            if (const auto* s = w.get<controls::Show>(e); s && s->value == v)
                return w.get<engine::ui::Text>(e)->text;
        return "?";
    }
    // Indexed by slider number, not by entity order; a slider that was never built would leave its
    // entry at 0.
    std::vector<std::uint64_t> lit() {
        std::vector<std::uint64_t> out(4);
        for (Entity e : w.entities())
            if (const auto* s = w.get<controls::Slider>(e))
                out[s->number] = w.get<ui::Segs>(w.get<engine::Children>(e)->list.front())->lit;
        return out;
    }
    // A bar that is missing leaves a height of 0, which differs from the 6 of a flat curve and so
    // fails the comparison.
    std::vector<float> bar_heights() {
        std::vector<float> out(controls::kBars);
        for (Entity e : w.entities())
            if (const auto* b = w.get<controls::Bar>(e))
                out[b->index] = w.get<engine::ui::Node>(e)->height.value;
        return out;
    }
    int shows_press() {
        int n = 0;
        for (Entity e : find([](const Ctl& c) { return c.kind == Ctl::Kind::Bind; }))
            n += caption(e) == "PRESS";
        return n;
    }
};

}  // namespace

TEST(ControlsPanel, TheDefaultsShowOnCellsReadoutsTracksAndCurve) {
    PanelWorld p;
    EXPECT_EQ(p.caption(p.cell(controls::Fire, 0)), "MOUSE 1");
    EXPECT_EQ(p.caption(p.cell(controls::Fire, 1)), "L-CTRL");
    EXPECT_EQ(p.caption(p.cell(controls::Forward, 1)), "-");
    // A slot without a binding shows a dash in a colour of its own.
    EXPECT_EQ(p.caption_color(p.cell(controls::Forward, 1)), glm::vec4(0.298f, 0.314f, 0.345f, 1));
    EXPECT_EQ(p.show(0), "x1.00");
    EXPECT_EQ(p.show(1), "x1.00");
    EXPECT_EQ(p.show(2), "OFF");
    EXPECT_EQ(p.show(3), "x2.0");
    // Doubling the DPI halves the distance for a full turn: 8.0 cm at 800 becomes 4.0 cm at 1600.
    EXPECT_EQ(p.show(4), "8.0 cm/360 @ 800 DPI, 4.0 @ 1600");
    EXPECT_EQ(p.show(controls::kShowHelp), controls::kHelpText);
    // Slider 2 reads OFF, so its track lights no segment.
    EXPECT_EQ(p.lit(), (std::vector<std::uint64_t>{14, 12, 0, 8}));
    for (float h : p.bar_heights()) EXPECT_EQ(h, 6.0f);
    EXPECT_EQ(p.caption(p.of_kind(Ctl::Kind::Toggle)), "OFF");
}

TEST(ControlsPanel, ACellClickWaitsMovesAndCancels) {
    PanelWorld p;
    p.click(p.cell(controls::PrevWeapon, 0));
    EXPECT_EQ(p.panel().waiting, controls::PrevWeapon);
    EXPECT_EQ(p.caption(p.cell(controls::PrevWeapon, 0)), "PRESS");
    EXPECT_TRUE(p.w.get<ui::Chosen>(p.cell(controls::PrevWeapon, 0)));
    EXPECT_EQ(p.show(controls::kShowHelp),
              "Press a key, mouse button or wheel for Prev. weapon. Esc cancels, Delete clears.");
    p.click(p.cell(controls::PrevWeapon, 1));  // the wait moves to the other slot
    EXPECT_EQ(p.panel().slot, 1u);
    // Counted over the whole panel: one wait exists at a time, so the first cell must have given
    // up its PRESS.
    EXPECT_EQ(p.shows_press(), 1);
    EXPECT_EQ(p.caption(p.cell(controls::PrevWeapon, 0)), "Q");
    EXPECT_FALSE(p.w.get<ui::Chosen>(p.cell(controls::PrevWeapon, 0)));
    p.click(p.cell(controls::PrevWeapon, 1));  // the waiting cell again: cancelled
    EXPECT_EQ(p.panel().waiting, controls::kNotWaiting);
    EXPECT_EQ(p.caption(p.cell(controls::PrevWeapon, 1)), "WHEEL UP");
    EXPECT_EQ(p.show(controls::kShowHelp), controls::kHelpText);
}

TEST(ControlsPanel, ResetRestoresTheRecordAndKeepsTheWait) {
    PanelWorld p;
    p.controls().bindings[controls::Jump].primary = profile::Binding::none();
    p.controls().mouse_sens = 3.0f;
    p.controls().mouse_raw = false;
    // The wait has to start before the reset, so that there is one to keep.
    p.click(p.cell(controls::Fire, 1));
    p.click(p.of_kind(Ctl::Kind::Reset));
    EXPECT_EQ(p.controls(), profile::default_controls());
    // The reset message takes the help line although a cell is still waiting and shows PRESS.
    EXPECT_EQ(p.show(controls::kShowHelp), "Default controls restored.");
    EXPECT_EQ(p.caption(p.cell(controls::Fire, 1)), "PRESS");
    EXPECT_EQ(p.caption(p.cell(controls::Jump, 0)), "SPACE");
}

TEST(ControlsPanel, StepButtonsAndTheToggleStayInRange) {
    struct Case {
        std::uint8_t slider;
        std::int8_t step;
        float from, to;
        const char* shown;
    };
    // Values at a limit stay there (5.00 up, 2.00 up, 1.0 down); the others move by 0.05, as from
    // 1.00 to 0.95. Slider 2 shows a percentage, and OFF once it reaches 0.
    const Case cases[] = {
        {0, 1, 5.0f, 5.0f, "x5.00"}, {0, -1, 1.0f, 0.95f, "x0.95"}, {3, -1, 1.0f, 1.0f, "x1.0"},
        {2, -1, 0.05f, 0.0f, "OFF"}, {2, 1, 0.5f, 0.55f, "55%"},    {1, 1, 2.0f, 2.0f, "x2.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        PanelWorld p;
        // Written straight into the record; the refresh inside the click brings the readout up to
        // date.
        controls::slider_value(p.controls(), c.slider) = c.from;
        p.click(p.of_kind(Ctl::Kind::Step, c.step, c.slider));
        EXPECT_FLOAT_EQ(controls::slider_value(p.controls(), c.slider), c.to);
        EXPECT_EQ(p.show(c.slider), c.shown);
    }
    PanelWorld p;
    const Entity toggle = p.of_kind(Ctl::Kind::Toggle);
    p.click(toggle);
    EXPECT_TRUE(p.controls().mouse_invert);
    EXPECT_EQ(p.caption(toggle), "ON");
    EXPECT_TRUE(p.w.get<ui::Chosen>(toggle));
    p.click(toggle);
    EXPECT_EQ(p.caption(toggle), "OFF");
    EXPECT_FALSE(p.w.get<ui::Chosen>(toggle));
}

TEST(ControlsPanel, WithoutAProfileClicksChangeNothing) {
    PanelWorld p;
    // The panel was built and refreshed with a profile, so the SPACE below is the caption drawn
    // then, left alone by the later refresh.
    p.w.remove_resource<profile::Profile>();
    p.click(p.cell(controls::Jump, 0));
    EXPECT_EQ(p.panel().waiting, controls::kNotWaiting);
    EXPECT_EQ(p.caption(p.cell(controls::Jump, 0)), "SPACE");
}

TEST(ControlsPanel, TheCurveRisesToTheLimitAndLightsTheMeteredBar) {
    PanelWorld p;
    p.controls().mouse_accel = 1.0f;
    p.controls().mouse_accel_cap = 2.0f;
    p.panel().meter = 12.4f;
    p.refresh_sys.run();
    const auto h = p.bar_heights();
    EXPECT_FLOAT_EQ(h[0], 6.0f);
    // Half a unit of gain over 1 gives 6 + 0.5 / 3 * 114 = 25. Bar 20 reaches the limit of 2, so 6
    // + 1 / 3 * 114 = 44, and the bars after it stay at that height.
    EXPECT_FLOAT_EQ(h[10], 6.0f + 0.5f / 3.0f * 114.0f);
    EXPECT_FLOAT_EQ(h[20], 44.0f);
    EXPECT_FLOAT_EQ(h[39], 44.0f);
    // A cap below 1 counts as 1: the curve lies flat.
    profile::Controls flat = p.controls();
    // Only the copy is changed; the record in the world keeps its cap of 2.
    flat.mouse_accel_cap = 0.5f;
    EXPECT_FLOAT_EQ(controls::bar_height(flat, 39), 6.0f);
    auto colour_of = [&](std::uint64_t i) {
        for (Entity e : p.w.entities())
            if (const auto* b = p.w.get<controls::Bar>(e); b && b->index == i)
                return p.w.get<engine::ui::BackgroundColor>(e)->color;
        return engine::ui::Color{};
    };
    // A meter of 12.4 lights bar 12 alone, and its neighbour 11 keeps the plain bar colour.
    EXPECT_EQ(colour_of(12), engine::ui::Color::srgb(0.914f, 0.906f, 0.886f, 1.0f));
    EXPECT_EQ(colour_of(11), engine::ui::Color::srgb(1.0f, 0.416f, 0.122f, 1.0f));
    // Beyond the last bar, number 39, the light stays on that bar instead of vanishing.
    p.panel().meter = 50.0f;
    p.refresh_sys.run();
    EXPECT_EQ(colour_of(39), engine::ui::Color::srgb(0.914f, 0.906f, 0.886f, 1.0f));
    p.panel().meter = 0.05f;
    p.refresh_sys.run();
    // With the meter low again, the last bar must lose the light it had.
    EXPECT_EQ(colour_of(39), engine::ui::Color::srgb(1.0f, 0.416f, 0.122f, 1.0f));
}

TEST(ControlsPanel, DraggingATrackFollowsTheCursorPastItsEnds) {
    struct Case {
        std::uint8_t slider;
        float x, value;
    };
    // The cursor's x is 0 in the middle of the track, so 0.9 and -3.0 lie past its ends and give
    // the limits 5.0 and 0.1. Slider 0 is not linear: its middle is the geometric mean, sqrt(0.1 *
    // 5.0) = 0.707, rounded to 0.71, where a linear track would give 2.55.
    const Case cases[] = {{0, 0.0f, 0.71f}, {1, 0.0f, 1.0f}, {2, 0.0f, 0.5f},
                          {3, 0.0f, 2.5f},  {0, 0.9f, 5.0f}, {0, -3.0f, 0.1f}};
    for (const Case& c : cases) {
        PanelWorld p;
        Entity track{};
        for (Entity e : p.w.entities())
            if (const auto* s = p.w.get<controls::Slider>(e); s && s->number == c.slider) track = e;
        auto& mouse = *p.w.resource_mut<engine::ButtonInput<engine::MouseButton>>();
        mouse.press(engine::MouseButton::Left);
        p.press(track);
        test_support::edit<engine::ui::RelativeCursorPosition>(p.w, track).normalized =
            glm::vec2(c.x, 0.0f);
        p.drag_sys.run();
        EXPECT_FLOAT_EQ(controls::slider_value(p.controls(), c.slider), c.value);
        mouse.release(engine::MouseButton::Left);
        p.drag_sys.run();
        // The track's Interaction is still Pressed here, so it is the release of the mouse button
        // that ends the drag.
        EXPECT_FALSE(p.panel().dragging);
    }
}

TEST(ControlsOverlay, OpensOnOneCameraWhilePausedAndClosesWithTheMatchRunning) {
    PanelWorld p(false);
    auto roots = [&] {
        int n = 0;
        // The comparison adds 1 for an entity that has the root component and 0 for one that lacks
        // it.
        for (Entity e : p.w.entities()) n += p.w.get<controls::OverlayRoot>(e) != nullptr;
        return n;
    };
    p.w.insert_resource(game::Frozen{});
    p.w.insert_resource(controls::Overlay{});
    p.w.spawn(engine::render::Camera3d{});
    const Entity second = p.w.spawn(engine::render::Camera3d{});
    // A leftover wait, planted so that the reset on opening can be seen.
    p.panel().waiting = 3;
    p.overlay_sys.run();
    EXPECT_EQ(roots(), 0);  // two cameras: waits
    p.w.despawn(second);
    p.overlay_sys.run();
    EXPECT_EQ(roots(), 1);
    EXPECT_EQ(p.panel().waiting, controls::kNotWaiting);  // reset on opening
    EXPECT_EQ(p.find([](const Ctl& c) { return c.kind == Ctl::Kind::Done; }).size(), 1u);

    p.click(p.of_kind(Ctl::Kind::Done));
    // Done only removes the Overlay resource; the entities go when the overlay system next runs.
    // Frozen stays, so closing the panel does not resume the match.
    EXPECT_FALSE(p.w.contains_resource<controls::Overlay>());
    p.overlay_sys.run();
    EXPECT_EQ(roots(), 0);
    EXPECT_TRUE(p.w.contains_resource<game::Frozen>());

    p.w.insert_resource(controls::Overlay{});
    // With the match running, the system drops the request and opens nothing.
    p.w.remove_resource<game::Frozen>();
    p.overlay_sys.run();
    EXPECT_FALSE(p.w.contains_resource<controls::Overlay>());
    EXPECT_EQ(roots(), 0);
}

TEST(ControlsPanel, TheMenuPanelHasNoDone) {
    PanelWorld p;
    EXPECT_TRUE(p.find([](const Ctl& c) { return c.kind == Ctl::Kind::Done; }).empty());
    // Two slots for each action make 50 cells for 25 actions, so adding an action means raising
    // this number.
    EXPECT_EQ(p.find([](const Ctl& c) { return c.kind == Ctl::Kind::Bind; }).size(), 50u);
}
