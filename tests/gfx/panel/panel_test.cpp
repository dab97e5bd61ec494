// The graphics and sound panel: its tree, value texts, clicks, slider drags, what the refresh
// shows after a preset or a step, and the in-match overlay with its Escape.
#include <gtest/gtest.h>

#include <future>

#include "engine/hierarchy.hpp"
#include "gfx/panel/panel.hpp"
#include "gfx/systems.hpp"
#include "support/systems.hpp"

using namespace vorl;
using namespace vorl::gfx;
using engine::Entity;
using engine::ui::Interaction;

namespace {

// Builds a world with the panel's tree and its systems, each run by hand, so a test decides the
// order in which clicks, drags, the overlay and the refresh happen. The settings live in the
// profile resource: clicks and drags write them there, and the texts, fills and marks follow when
// the refresh runs, so a test that changes settings without click() must run it before reading
// them. Controls are found by their Ctl value, texts by their Show number and tracks by their row.
// The last tests add the list of audio outputs and the routing of sound to the chosen one.
struct PanelWorld {
    engine::World w;
    Entity parent;
    test_support::Sys build_sys, clicks_sys, refresh_sys, drag_sys, overlay_sys;
    // The build lambda keeps this and reads parent when it runs, so a PanelWorld must stay where
    // it was constructed. The tree is built before the first refresh, which fills in its texts and
    // marks. Without a panel the world is left for the overlay system to build its own tree.
    explicit PanelWorld(bool with_done = false, bool with_panel = true) {
        w.insert_resource(Panel{});
        w.insert_resource(profile::default_profile());
        w.insert_resource(engine::ButtonInput<engine::MouseButton>{});
        parent = w.spawn(engine::ui::Node{});
        build_sys = test_support::add_system(w, [this, with_done](engine::Commands commands) {
            commands.entity(parent).with_children(
                [&](engine::ChildBuilder& b) { build_panel(b, kPanelWidth, with_done); });
        });
        clicks_sys = test_support::add_system(w, &clicks);
        refresh_sys = test_support::add_system(w, &refresh);
        drag_sys = test_support::add_system(w, &drag);
        overlay_sys = test_support::add_system(w, &overlay);
        if (with_panel) build_sys.run();
        refresh_sys.run();
    }
    // Dereferences the profile unchecked, so it must not be called once a test has removed that
    // resource.
    Settings& settings() { return w.resource_mut<profile::Profile>()->graphics; }
    std::vector<Entity> all(const Ctl& ctl) {
        std::vector<Entity> out;
        for (Entity e : w.entities())
            if (const Ctl* c = w.get<Ctl>(e); c && *c == ctl) out.push_back(e);
        return out;
    }
    // Throws std::out_of_range when no such control exists, which fails the test instead of using
    // a bad entity.
    Entity of(const Ctl& ctl) { return all(ctl).at(0); }
    void click(Entity e) {
        if (!w.get<Interaction>(e)) w.insert(e, Interaction::None);
        test_support::edit<Interaction>(w, e) = Interaction::Pressed;
        // The clicks system runs once while the control is Pressed. It goes back to None before
        // anything else runs, so one call counts as one press, and the refresh then lets the
        // caller read the new texts at once.
        clicks_sys.run();
        test_support::edit<Interaction>(w, e) = Interaction::None;
        refresh_sys.run();
    }
    void click(const Ctl& ctl) { click(of(ctl)); }
    std::string show(std::uint8_t v) {
        for (Entity e : w.entities())
            if (const auto* s = w.get<Show>(e); s && s->value == v)
                return w.get<engine::ui::Text>(e)->text;
        // No text to be checked reads like this, so a missing one fails the comparison instead of
        // dereferencing null.
        return "?";
    }
    bool chosen(const Ctl& ctl) { return w.has<ui::Chosen>(of(ctl)); }
    // Returns every marked preset, so a test can tell no mark, as with custom settings, from two
    // marks at once.
    std::vector<std::uint8_t> chosen_presets() {
        std::vector<std::uint8_t> out;
        for (std::uint8_t p = 0; p < 3; ++p)
            if (chosen(Ctl::preset(p))) out.push_back(p);
        return out;
    }
    Entity track(std::uint8_t row) {
        for (Entity e : w.entities())
            if (const auto* s = w.get<Slider>(e); s && s->row == row) return e;
        return Entity{};
    }
    engine::ui::Val fill(std::uint8_t row) {
        for (Entity e : w.entities())
            if (const auto* f = w.get<Fill>(e); f && f->row == row)
                return w.get<engine::ui::Node>(e)->width;
        // A fill is a percentage, so this value in pixels cannot be mistaken for one.
        return engine::ui::px(-1);
    }
    // Expects the text on the first child of the cell and checks none of the pointers.
    std::string label(Entity e) {
        return w.get<engine::ui::Text>(w.get<engine::Children>(e)->list.front())->text;
    }
};

}  // namespace

TEST(GfxPanel, ValueTexts) {
    // Zero reads as a word on some rows, RETAIL for explosions and OFF for the volumes, but stays
    // 0% for the grain. The bare row 40 gets the plain percentage form.
    struct Case {
        std::uint8_t row;
        float v;
        const char* text;
    } cases[] = {
        {kExposure, 0.0f, "+0.0 EV"},
        {kExposure, 0.2f, "+0.2 EV"},
        {kExposure, -1.5f, "-1.5 EV"},
        {kFov, 90.0f, "90 deg"},
        {kHudScale, 1.0f, "x1.0"},
        {kContrast, 1.05f, "105%"},
        {kExplosions, 0.0f, "RETAIL"},
        {kExplosions, 0.6f, "60%"},
        {kMusic, 0.0f, "OFF"},
        {kMusic, 0.05f, "5%"},
        {kAnnouncer, 0.0f, "OFF"},
        {kGrain, 0.0f, "0%"},
        {40, 0.5f, "50%"},
    };
    for (const Case& c : cases) EXPECT_EQ(value_text(c.row, c.v), c.text) << int(c.row);
}

TEST(GfxPanel, TheTreeHoldsEverySectionRowAndCellInOrder) {
    PanelWorld p;
    // The PRESET section and the three below it, whose widths and gaps fill its width.
    const auto& top = p.w.get<engine::Children>(p.parent)->list;
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(p.w.get<engine::ui::Node>(top[0])->width, engine::ui::px(kPanelWidth));
    const Entity row = top[1];
    // Three sections have two gaps of 16 between them; with the widths added, the sum must equal
    // the panel's width exactly.
    float sum = 16.0f * 2;
    for (Entity s : p.w.get<engine::Children>(row)->list)
        sum += p.w.get<engine::ui::Node>(s)->width.value;
    EXPECT_EQ(p.w.get<engine::Children>(row)->list.size(), 3u);
    EXPECT_EQ(sum, kPanelWidth);

    // Every slider row once, with its steps, track, fill and value text.
    for (std::uint8_t r = 0; r < SLIDERS.size(); ++r) {
        EXPECT_EQ(p.all(Ctl::step(-1, r)).size(), 1u) << int(r);
        EXPECT_EQ(p.all(Ctl::step(1, r)).size(), 1u) << int(r);
        EXPECT_NE(p.track(r), Entity{}) << int(r);
        // The default profile holds preset 1, so each row has to show the text of its second
        // preset value.
        EXPECT_EQ(p.show(r), value_text(r, SLIDERS[r].presets[1])) << int(r);
    }
    // The choice cells with their labels; OFF of the filtering carries level 1.
    for (const Choice& c : TONEMAPS) EXPECT_EQ(p.label(p.of(Ctl::tonemap(c.value))), c.label);
    for (const Choice& c : AA_MODES) EXPECT_EQ(p.label(p.of(Ctl::anti_alias(c.value))), c.label);
    for (const Choice& c : FRAME_LIMITS)
        EXPECT_EQ(p.label(p.of(Ctl::frame_limit(c.value))), c.label);
    EXPECT_EQ(p.label(p.of(Ctl::aniso(1))), "OFF");
    EXPECT_EQ(p.label(p.of(Ctl::aniso(16))), "16X");
    // Vertical sync: ON before OFF in their row.
    const Entity on = p.of(Ctl::vsync(1)), off = p.of(Ctl::vsync(0));
    const auto& cells = p.w.get<engine::Children>(p.w.get<engine::Parent>(on)->entity)->list;
    EXPECT_LT(std::find(cells.begin(), cells.end(), on),
              std::find(cells.begin(), cells.end(), off));
    // No DONE on the menu's page; the overlay's is last in the PRESET row.
    EXPECT_TRUE(p.all(Ctl::done()).empty());
    PanelWorld overlay(true);
    const Entity done = overlay.of(Ctl::done());
    const auto& preset_row =
        overlay.w.get<engine::Children>(overlay.w.get<engine::Parent>(done)->entity)->list;
    EXPECT_EQ(preset_row.back(), done);
    EXPECT_EQ(preset_row.size(), 5u);  // three presets, the description, DONE
}

TEST(GfxPanel, APresetOrAStepShowsAtOnceInTheRowsMarksAndDescription) {
    PanelWorld p;
    // Fixes the starting point: the default profile matches preset 1, and the marks below belong
    // to it.
    EXPECT_EQ(p.chosen_presets(), (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(p.show(kShowPreset), preset_description(1));
    EXPECT_TRUE(p.chosen(Ctl::tonemap(kTony)) && p.chosen(Ctl::aniso(8)) &&
                p.chosen(Ctl::vsync(1)) && p.chosen(Ctl::frame_limit(0)));
    EXPECT_FALSE(p.chosen(Ctl::vsync(0)) || p.chosen(Ctl::aniso(1)));

    p.click(Ctl::preset(2));
    // The whole slider row is compared, including those that a preset leaves alone, which still
    // have their default values at this point.
    EXPECT_EQ(p.settings().sliders, preset_values(SLIDERS, 2));
    EXPECT_EQ(p.settings().aa, kSmaa);
    EXPECT_EQ(p.chosen_presets(), (std::vector<std::uint8_t>{2}));
    EXPECT_EQ(p.show(kShowPreset), preset_description(2));
    EXPECT_EQ(p.show(kGrain), "20%");
    EXPECT_EQ(p.fill(kGrain), engine::ui::percent(20.0f));
    EXPECT_NEAR(p.fill(kFov).value, 40.0f, 1e-4f);       // 90 of 70..120
    EXPECT_NEAR(p.fill(kExposure).value, 57.5f, 1e-4f);  // +0.3 of -2..2
    EXPECT_TRUE(p.chosen(Ctl::anti_alias(kSmaa)) && p.chosen(Ctl::aniso(16)));
    EXPECT_FALSE(p.chosen(Ctl::anti_alias(kMsaa4)) || p.chosen(Ctl::aniso(8)));

    // One step off a preset row is CUSTOM; back is the preset again.
    p.click(Ctl::step(1, kVignette));
    EXPECT_FLOAT_EQ(p.settings().sliders[kVignette], 0.45f);
    EXPECT_TRUE(p.chosen_presets().empty());
    EXPECT_EQ(p.show(kShowPreset), preset_description(kCustom));
    // The step back has to land on the preset's value closely enough for the settings to be
    // recognised as preset 2 again.
    p.click(Ctl::step(-1, kVignette));
    EXPECT_EQ(p.chosen_presets(), (std::vector<std::uint8_t>{2}));

    // The field of view, HUD size, volumes, vertical sync and frame limit keep the preset.
    p.click(Ctl::step(1, kFov));
    p.click(Ctl::step(-1, kHudScale));
    p.click(Ctl::step(-1, kMusic));
    p.click(Ctl::vsync(0));
    p.click(Ctl::frame_limit(144));
    // Five changes were made and the mark still stands, so these settings take no part in matching
    // a preset.
    EXPECT_EQ(p.chosen_presets(), (std::vector<std::uint8_t>{2}));
    EXPECT_EQ(p.show(kFov), "91 deg");
    EXPECT_EQ(p.show(kHudScale), "x0.9");
    EXPECT_TRUE(p.chosen(Ctl::vsync(0)) && p.chosen(Ctl::frame_limit(144)));
    EXPECT_FALSE(p.chosen(Ctl::vsync(1)));
    // A preset keeps them.
    p.click(Ctl::preset(0));
    // The other direction: applying preset 0 replaces the tone mapping and the explosions but
    // leaves the 91 degrees and the limit of 144 set above.
    EXPECT_EQ(p.settings().sliders[kFov], 91.0f);
    EXPECT_EQ(p.settings().fps, 144);
    EXPECT_EQ(p.settings().tonemap, kNone);
    EXPECT_EQ(p.show(kExplosions), "RETAIL");
}

TEST(GfxPanel, StepsStayOnTheGridAndInRange) {
    PanelWorld p;
    // Results are compared exactly, so a step must snap to the grid: adding 0.05 to 0.3 in floats
    // need not give 0.35f. At either end of a range the value stays put, as with 120 stepped up.
    struct Case {
        std::uint8_t row;
        float from;
        std::int8_t d;
        float to;
    } cases[] = {
        {kContrast, 1.0f, 1, 1.05f}, {kFov, 120.0f, 1, 120.0f},  {kFov, 70.0f, -1, 70.0f},
        {kMusic, 0.05f, -1, 0.0f},   {kMusic, 0.0f, -1, 0.0f},   {kExposure, -0.1f, 1, 0.0f},
        {kHudScale, 1.6f, 1, 1.6f},  {kExposure, 1.9f, 1, 2.0f}, {kSaturation, 0.3f, 1, 0.35f},
    };
    for (const Case& c : cases) {
        // Written straight into the settings, so each case starts from its own value whatever the
        // earlier ones left.
        p.settings().sliders[c.row] = c.from;
        p.click(Ctl::step(c.d, c.row));
        EXPECT_EQ(p.settings().sliders[c.row], c.to) << int(c.row) << " from " << c.from;
    }
    // The last exposure case left 2.0, and the cases after it touch another row.
    EXPECT_EQ(p.show(kExposure), "+2.0 EV");
}

TEST(GfxPanel, WithoutAProfileNothingChangesAndTheStandardSettingsShow) {
    PanelWorld p;
    // The clicks then have nothing to write to and must do nothing, while the refresh falls back
    // to the standard settings.
    p.w.remove_resource<profile::Profile>();
    p.click(Ctl::preset(0));
    p.click(Ctl::step(1, kFov));
    EXPECT_EQ(p.chosen_presets(), (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(p.show(kFov), "90 deg");
}

TEST(GfxPanel, ADragSetsTheValueUnderTheCursorUntilTheButtonIsLetGo) {
    PanelWorld p;
    auto& mouse = *p.w.resource_mut<engine::ButtonInput<engine::MouseButton>>();
    const Entity saturation = p.track(kSaturation), music = p.track(kMusic);
    const auto cursor = [&](Entity e, std::optional<float> x) {
        // The position is measured from the track's centre in widths, so -0.5 is the left end and
        // 0.5 the right; an empty one means that the cursor has no position.
        test_support::edit<engine::ui::RelativeCursorPosition>(p.w, e).normalized =
            x ? std::optional(glm::vec2(*x, 0.0f)) : std::nullopt;
    };
    p.w.insert(saturation, Interaction::Pressed);
    cursor(saturation, 0.25f);  // 75 % of the width from the left
    mouse.press(engine::MouseButton::Left);
    p.drag_sys.run();
    // 0.25 from the centre is 0.75 of the width, and 0.75 of a range of 0 to 2 is 1.5.
    EXPECT_EQ(p.settings().sliders[kSaturation], 1.5f);
    EXPECT_EQ(p.w.resource<Panel>()->drag, saturation);

    // The cursor leaves the track (and the window): the drag holds, other tracks are not taken.
    p.w.insert(saturation, Interaction::None);
    p.w.insert(music, Interaction::Pressed);
    // Far beyond the left end, so the value is clamped to 0 while the drag goes on.
    cursor(saturation, -3.0f);
    p.drag_sys.run();
    EXPECT_EQ(p.settings().sliders[kSaturation], 0.0f);
    cursor(saturation, std::nullopt);
    p.drag_sys.run();
    EXPECT_EQ(p.settings().sliders[kSaturation], 0.0f);
    // The music track is Pressed as well, yet keeps its value because the drag already belongs to
    // the saturation track.
    EXPECT_EQ(p.settings().sliders[kMusic], 0.5f);

    mouse.release(engine::MouseButton::Left);
    p.drag_sys.run();
    // The drag has to end here; left in place, it would keep the next press from taking another
    // track.
    EXPECT_FALSE(p.w.resource<Panel>()->drag);
    // A new press on the volume track, beyond its left end: 0, shown as OFF.
    cursor(music, -0.7f);
    // The music track is still Pressed from before, so the new press of the button makes it the
    // dragged one.
    mouse.press(engine::MouseButton::Left);
    p.drag_sys.run();
    // The drag writes the setting alone; the text and the fill change with the refresh.
    p.refresh_sys.run();
    EXPECT_EQ(p.settings().sliders[kMusic], 0.0f);
    EXPECT_EQ(p.show(kMusic), "OFF");
    EXPECT_EQ(p.fill(kMusic), engine::ui::percent(0.0f));
}

TEST(GfxOverlay, OpensWhilePausedAndClosesByDoneEscapeOrTheMatchRunning) {
    // No panel is built in advance, so every control found below belongs to the overlay's own
    // tree.
    PanelWorld p(false, false);
    auto roots = [&] {
        int n = 0;
        for (Entity e : p.w.entities()) n += p.w.get<OverlayRoot>(e) != nullptr;
        return n;
    };
    // Two resources decide: Frozen stands for the paused match and Overlay for the request to show
    // the panel. The tree needs both, and a single 3-D camera.
    p.w.insert_resource(game::Frozen{});
    p.w.insert_resource(Overlay{});
    p.w.spawn(engine::render::Camera3d{});
    const Entity second = p.w.spawn(engine::render::Camera3d{});
    p.overlay_sys.run();
    EXPECT_EQ(roots(), 0);  // two cameras: it waits
    p.w.despawn(second);
    p.overlay_sys.run();
    EXPECT_EQ(roots(), 1);
    p.overlay_sys.run();
    // A second run with the overlay already open must not build another tree.
    EXPECT_EQ(roots(), 1);
    p.refresh_sys.run();
    p.click(Ctl::done());
    // DONE removes just the request; the tree goes at the next run of the overlay system.
    EXPECT_FALSE(p.w.contains_resource<Overlay>());
    p.overlay_sys.run();
    EXPECT_EQ(roots(), 0);
    EXPECT_TRUE(p.all(Ctl::done()).empty());  // the whole tree went with the root

    // Escape closes the overlay only and is taken from the frame's presses.
    p.w.insert_resource(Overlay{});
    p.overlay_sys.run();
    p.w.insert_resource(engine::ButtonInput<engine::KeyCode>{});
    auto close_sys = test_support::add_system(p.w, &gfx::close);
    p.w.resource_mut<engine::ButtonInput<engine::KeyCode>>()->press(engine::KeyCode::Escape);
    close_sys.run();
    EXPECT_FALSE(p.w.contains_resource<Overlay>());
    // The press must be gone, or the pause panel would act on the same Escape in this frame.
    EXPECT_FALSE(p.w.resource<engine::ButtonInput<engine::KeyCode>>()->just_pressed(
        engine::KeyCode::Escape));
    // Closing the overlay does not resume the match.
    EXPECT_TRUE(p.w.contains_resource<game::Frozen>());
    p.overlay_sys.run();
    EXPECT_EQ(roots(), 0);
    // Without the overlay Escape stays for the pause panel.
    auto& keys = *p.w.resource_mut<engine::ButtonInput<engine::KeyCode>>();
    // A key that is still held does not count as newly pressed, so it is released and the frame's
    // state cleared before the second press.
    keys.release(engine::KeyCode::Escape);
    keys.clear();
    keys.press(engine::KeyCode::Escape);
    close_sys.run();
    EXPECT_TRUE(p.w.resource<engine::ButtonInput<engine::KeyCode>>()->just_pressed(
        engine::KeyCode::Escape));

    // The match resumes while open: the request and the tree go.
    p.w.insert_resource(Overlay{});
    p.overlay_sys.run();
    EXPECT_EQ(roots(), 1);
    p.w.remove_resource<game::Frozen>();
    p.overlay_sys.run();  // the one run removes both
    EXPECT_FALSE(p.w.contains_resource<Overlay>());
    EXPECT_EQ(roots(), 0);
}

TEST(GfxOutputs, AStepTakesTheFreshListOnceItArrivesWithoutWaitingForIt) {
    PanelWorld p;
    output::Outputs outputs;
    outputs.read = true;
    // The promise lets the test decide when the list arrives. It is filled by this same thread, so
    // a take_outputs that waited for it would hang here.
    std::promise<std::vector<output::Output>> reading;
    outputs.reading = reading.get_future().share();
    p.w.insert_resource(std::move(outputs));
    auto take = test_support::add_system(p.w, &take_outputs);
    p.refresh_sys.run();
    EXPECT_EQ(p.show(kShowOutput), "System default");
    // The click leaves a step waiting; the output changes once a list is there to step through.
    p.click(Ctl::output(1));
    take.run();
    EXPECT_EQ(p.settings().audio_out, "");  // the list is not here yet
    reading.set_value({{"a", "Speakers"}, {"b", "Headset"}});
    take.run();
    p.refresh_sys.run();
    // One step forward from the system default lands on the first output of the list.
    EXPECT_EQ(p.settings().audio_out, "a");
    EXPECT_EQ(p.show(kShowOutput), "Speakers");
    // Both the future and the step have to be cleared once used, or the next run would step again
    // from a to b.
    EXPECT_FALSE(p.w.resource<output::Outputs>()->reading.valid());
    EXPECT_EQ(p.w.resource<output::Outputs>()->step, 0);
    // Nothing more happens until the next press.
    take.run();
    EXPECT_EQ(p.settings().audio_out, "a");
}

TEST(GfxOutputs, TheDeviceFollowsTheChosenOutputOrANoticeSaysWhyNot) {
    // These names cover three ways to match: the output's name inside a longer device name, the
    // same name, and the output's id, as hdmi.1 in "hdmi.1 out".
    const std::vector<std::string> devices = {"OpenAL Soft on Speakers", "Headset", "hdmi.1 out"};
    const std::vector<output::Output> list = {
        {"a", "Speakers"}, {"b", "Headset"}, {"hdmi.1", "HDMI"}, {"c", "Gone"}};
    // An empty result covers both an output that no device matches and an id that is not in the
    // list.
    struct Case {
        const char* output;
        std::optional<std::string> device;
    } cases[] = {{"a", "OpenAL Soft on Speakers"},
                 {"b", "Headset"},
                 {"hdmi.1", "hdmi.1 out"},
                 {"c", std::nullopt},
                 {"nowhere", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(device_for(devices, list, c.output), c.device) << c.output;

    engine::World w;
    w.insert_resource(profile::default_profile());
    w.insert_resource(output::Outputs{list, {}, 0, true});
    w.insert_resource(engine::audio::AudioDevice{"", "Default", devices, false});
    w.insert_resource(engine::Messages<game::Notice>{});
    auto route = test_support::add_system(w, &route_audio);
    auto notices = [&] {
        std::vector<std::string> out;
        // Starts from 0 on each call, so the result holds every notice so far, not just the new
        // ones.
        std::uint64_t cursor = 0;
        w.resource<engine::Messages<game::Notice>>()->read_from(
            cursor, [&](const game::Notice& n) { out.push_back(n.text); });
        return out;
    };
    auto& device = *w.resource_mut<engine::audio::AudioDevice>();
    route.run();  // the system default at start: nothing to re-open
    EXPECT_FALSE(device.reopen);
    w.resource_mut<profile::Profile>()->graphics.audio_out = "b";
    route.run();
    // Routing only records the wanted device and asks for it to be re-opened; the test then plays
    // the audio system's part by changing the fields itself.
    EXPECT_TRUE(device.reopen);
    EXPECT_EQ(device.chosen, "Headset");
    // The audio system re-opens it, but it does not open.
    device.reopen = false;
    // An empty name of the opened device, with no request left, tells the routing that the attempt
    // failed.
    device.opened = "";
    route.run();
    // The whole list is compared, so this also shows that the two earlier runs gave no notice.
    EXPECT_EQ(
        notices(),
        (std::vector<std::string>{"Audio output Headset could not be opened; no sound plays"}));
    // An output the audio system does not offer: said, and the device is left alone.
    w.resource_mut<profile::Profile>()->graphics.audio_out = "c";
    route.run();
    // With no device for the output there is nothing to re-open, so the choice of Headset stays as
    // it was.
    EXPECT_FALSE(device.reopen);
    EXPECT_EQ(device.chosen, "Headset");
    EXPECT_EQ(notices().back(),
              "Audio output Gone is not offered by the audio system; the sound stays where it "
              "plays");
    // Back to the system default.
    w.resource_mut<profile::Profile>()->graphics.audio_out = "";
    route.run();
    EXPECT_TRUE(device.reopen);
    // An empty name selects the system default and needs no match in the device list.
    EXPECT_EQ(device.chosen, "");
}
