// The menu screen's dressing: level figures, the toast, the tab and quiet looks, the watermark,
// and the refresh that keeps the screen in step with the menu state; the GRAPHICS & SOUND page
// laid out above the deploy bar.
#include <gtest/gtest.h>

#include "controls/panel/panel.hpp"
#include "engine/audio/audio.hpp"
#include "engine/hierarchy.hpp"
#include "engine/image/image.hpp"
#include "engine/input.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/window/window.hpp"
#include "fixture.hpp"
#include "gfx/panel/panel.hpp"
#include "menu/chrome/chrome.hpp"
#include "menu/matchpage.hpp"
#include "menu/menu.hpp"
#include "menu/texts.hpp"
#include "phase/phase.hpp"
#include "support/systems.hpp"
#include "ui/ui.hpp"
#include "view/shot.hpp"

namespace menu_test {
namespace {

using namespace vorl;
using engine::Entity;
using engine::ui::Color;
using engine::ui::Interaction;
using test_support::add_system;

// Each level L asks for L * 100 XP to reach the next, so level L begins at 50 * L * (L - 1) in
// total. 350 XP is past 300, where level 3 begins, which leaves 50 of the 300 that level 3 needs.
// Level 99 is the cap, where there is no next level to fill.
TEST(MenuLevel, FiguresFollowTheHundredPerLevelRule) {
    struct Case {
        std::uint64_t xp;
        std::uint32_t level;
        std::uint64_t within, needed;
        float progress;
    };
    // The rows sit on both sides of the level edges: 99 and 100 for the first step, 485'099 and
    // 485'100 for the last. At the cap, needed is 0 and progress is a plain 1, so a division by
    // needed has to be avoided there, while within keeps counting the surplus XP.
    const Case cases[] = {
        {0, 1, 0, 100, 0.0f},
        {99, 1, 99, 100, 0.99f},
        {100, 2, 0, 200, 0.0f},
        {350, 3, 50, 300, 50.0f / 300.0f},
        {485'099, 98, 9'799, 9'800, 9799.0f / 9800.0f},
        {485'100, 99, 0, 0, 1.0f},
        {485'100 + 12'345, 99, 12'345, 0, 1.0f},
    };
    for (const Case& c : cases) {
        const menu::chrome::Level l = menu::chrome::level_of(c.xp);
        EXPECT_EQ(l.level, c.level) << c.xp;
        EXPECT_EQ(l.within, c.within) << c.xp;
        EXPECT_EQ(l.needed, c.needed) << c.xp;
        EXPECT_FLOAT_EQ(l.progress, c.progress) << c.xp;
    }
}

TEST(MenuToast, RisesAndGrowsOverItsFirstMoment) {
    EXPECT_FLOAT_EQ(menu::chrome::toast_pose(0.0f).drop, 14.0f);
    EXPECT_FLOAT_EQ(menu::chrome::toast_pose(0.0f).scale, 0.92f);
    EXPECT_NEAR(menu::chrome::toast_pose(0.075f).drop, 1.75f, 1e-4f);
    EXPECT_NEAR(menu::chrome::toast_pose(0.075f).scale, 0.99f, 1e-5f);
    // The move has ended exactly at 0.15 s, and a much later age must keep the final pose rather
    // than run on past it.
    EXPECT_FLOAT_EQ(menu::chrome::toast_pose(0.15f).drop, 0.0f);
    EXPECT_FLOAT_EQ(menu::chrome::toast_pose(1.0f).scale, 1.0f);
}

// A bare world with what the toast system needs: a clock, a message queue and one root to hang the
// notice on. The queue is not cleared between frames, so the same sys has to be kept for the whole
// test, as it remembers which notices it has already taken.
struct ToastWorld {
    engine::World w;
    test_support::Sys sys;
    Entity root;
    ToastWorld() {
        w.insert_resource(engine::Time<>{});
        w.insert_resource(engine::Messages<menu::Toast>{});
        root = w.spawn(menu::chrome::Root{}, engine::ui::Node{});
        sys = add_system(w, &menu::chrome::toast);
    }
    void send(std::string text) {
        w.resource_mut<engine::Messages<menu::Toast>>()->write({std::move(text)});
    }
    // One step of dt seconds. The clock moves first so that the system sees the new age, and the
    // flush comes last because spawns and despawns are queued as commands and shown() would
    // otherwise still see the old notices.
    void frame(float dt) {
        // The clock counts whole nanoseconds, so 0.016 s becomes about 16,000,000. The factor 1e9
        // is a double, which keeps the product from being rounded to float precision before the
        // cast.
        w.resource_mut<engine::Time<>>()->advance_by(static_cast<std::int64_t>(dt * 1e9));
        sys.run();
        w.flush_commands();
    }
    // The texts of the toasts on screen.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        // A throwaway system gives access to a query over the views. The text lies two levels
        // down, as view, then box, then text, so a change to how a notice is nested has to be
        // followed here.
        add_system(w, [&](engine::Query<Entity, const menu::chrome::ToastView&> views) {
            for (auto [e, view] : views) {
                (void)view;
                const Entity box = w.get<engine::Children>(e)->list.at(0);
                const Entity text = w.get<engine::Children>(box)->list.at(0);
                out.push_back(w.get<engine::ui::Text>(text)->text);
                // Checked on each view found, so every test that calls shown() also proves that
                // the notice hangs under the single root.
                EXPECT_EQ(w.get<engine::Parent>(e)->entity, root);
            }
        }).run();
        return out;
    }
};

// Two notices in one frame leave the later one, and a new notice replaces the one on screen. The
// age belongs to the notice: when "third" is checked after 2.1 s, "second" would already be over
// 3.1 s old, so a clock carried over from it would have removed the text. The default life thus
// ends between 2.1 and 2.3 s after the notice appears.
TEST(MenuToast, OnlyTheLastNoticeStaysAndItGoesAfterItsLife) {
    ToastWorld t;
    t.send("first");
    t.send("second");
    t.frame(0.016f);
    EXPECT_EQ(t.shown(), std::vector<std::string>{"second"});
    t.frame(1.0f);
    t.send("third");
    t.frame(0.016f);
    EXPECT_EQ(t.shown(), std::vector<std::string>{"third"});
    t.frame(2.1f);
    EXPECT_EQ(t.shown(), std::vector<std::string>{"third"});
    t.frame(0.2f);
    EXPECT_TRUE(t.shown().empty());
    // A notice of its own length stays for it.
    t.w.resource_mut<engine::Messages<menu::Toast>>()->write({"why", menu::kLongToast});
    // The notice carries its own length this time. It is still up 5.9 s after it appeared and gone
    // at 6.1 s, well past the point where a notice of default length has left.
    t.frame(0.016f);
    t.frame(5.9f);
    EXPECT_EQ(t.shown(), std::vector<std::string>{"why"});
    t.frame(0.2f);
    EXPECT_TRUE(t.shown().empty());
}

// ToastWorld already spawned one root, so the extra one makes two. With no single parent to
// choose, the notice is discarded rather than put under either of them.
TEST(MenuToast, IsDroppedWithoutExactlyOneRoot) {
    ToastWorld t;
    t.w.spawn(menu::chrome::Root{}, engine::ui::Node{});
    t.send("lost");
    t.frame(0.016f);
    EXPECT_TRUE(t.shown().empty());
}

// TextColor stores a glm::vec4 while BackgroundColor stores a Color, so text colours need this
// before a comparison. The components are copied as they stand, with no change of colour space.
glm::vec4 vec(Color c) {
    return {c.r, c.g, c.b, c.a};
}

// Being chosen outranks the pointer: a chosen tab looks the same hovered or not. On a tab that is
// not chosen, hover and press share one look, which whitens the name and adds a faint tint but
// leaves the key slate and the line transparent.
TEST(MenuTabLook, ColoursByChoiceAndHover) {
    const Color orange = Color::srgb(1.0f, 0.416f, 0.122f);
    const Color slate = Color::srgb(0.298f, 0.314f, 0.345f);
    const Color idle = Color::srgb(0.545f, 0.561f, 0.592f);
    struct Case {
        Interaction interaction;
        bool chosen;
        float tint;
        Color key, name, line;
    };
    const Case cases[] = {
        {Interaction::None, false, 0.0f, slate, idle, engine::ui::kTransparent},
        {Interaction::Hovered, false, 0.025f, slate, engine::ui::kWhite, engine::ui::kTransparent},
        {Interaction::Pressed, false, 0.025f, slate, engine::ui::kWhite, engine::ui::kTransparent},
        {Interaction::Hovered, true, 0.05f, orange, engine::ui::kWhite, orange},
        {Interaction::None, true, 0.05f, orange, engine::ui::kWhite, orange},
    };
    for (const Case& c : cases) {
        // A new world for each row, so no colour or mark from the row before can make the next one
        // pass.
        engine::World w;
        const Entity key = w.spawn(engine::ui::TextColor{});
        const Entity name = w.spawn(engine::ui::TextColor{});
        const Entity line = w.spawn(engine::ui::BackgroundColor{});
        // The order key, name, line matters. The key and the name carry the same component and no
        // marker, so their place in the child list is what tells them apart.
        const Entity tab = w.spawn(menu::chrome::NavTab{}, c.interaction, engine::ui::ImageNode{},
                                   engine::Children{{key, name, line}});
        // The mark is a component that is present or absent, not a flag, so a tab that is not
        // chosen must go without it.
        if (c.chosen) w.insert(tab, ui::Chosen{});
        add_system(w, &menu::chrome::tab_look).run();
        EXPECT_FLOAT_EQ(w.get<engine::ui::ImageNode>(tab)->color.a, c.tint);
        EXPECT_EQ(w.get<engine::ui::TextColor>(key)->color, vec(c.key));
        EXPECT_EQ(w.get<engine::ui::TextColor>(name)->color, vec(c.name));
        EXPECT_EQ(w.get<engine::ui::BackgroundColor>(line)->color, c.line);
    }
}

// The cap in front of the label keeps the colour it was spawned with, even under the pointer. Two
// children are needed to show this, as with one child the first and the last would be the same
// entity.
TEST(MenuQuietLook, LightsTheLastChildOnHover) {
    engine::World w;
    const Entity cap = w.spawn(engine::ui::TextColor{});
    const Entity label = w.spawn(engine::ui::TextColor{});
    const Entity quit =
        w.spawn(menu::chrome::Quiet{}, Interaction::Hovered, engine::Children{{cap, label}});
    auto sys = add_system(w, &menu::chrome::quiet_look);
    sys.run();
    EXPECT_EQ(w.get<engine::ui::TextColor>(label)->color, glm::vec4(0.914f, 0.906f, 0.886f, 1.0f));
    EXPECT_EQ(w.get<engine::ui::TextColor>(cap)->color, glm::vec4(1.0f));
    *w.get_mut<Interaction>(quit) = Interaction::None;
    // The same system runs again after the pointer has left, to show that the label goes back to
    // its idle grey and does not stay lit.
    sys.run();
    EXPECT_EQ(w.get<engine::ui::TextColor>(label)->color, glm::vec4(0.545f, 0.561f, 0.592f, 1.0f));
}

TEST(MenuMark, ShowsOnlyTheWordOfTheCurrentTab) {
    engine::World w;
    w.insert_resource(menu::State{});
    std::vector<Entity> marks;
    // One entity per table row, in table order, so the index i in displayed() stands for both the
    // entity and its word.
    for (const auto& m : menu::chrome::kWatermarks)
        marks.push_back(w.spawn(menu::chrome::Watermark{m.tab}, engine::ui::Node{}));
    auto sys = add_system(w, &menu::chrome::mark);
    auto displayed = [&] {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < marks.size(); ++i)
            if (w.get<engine::ui::Node>(marks[i])->display == engine::ui::Display::Flex)
                out.push_back(menu::chrome::kWatermarks[i].word);
        return out;
    };
    sys.run();
    EXPECT_EQ(displayed(), std::vector<std::string>{"DUEL"});
    // A write counts as new only if its tick is later than the system's last run. Without this
    // step the change of tab could carry the tick of the run before and go unnoticed.
    w.increment_change_tick();
    w.resource_mut<menu::State>()->tab = 2;
    sys.run();
    EXPECT_EQ(displayed(), std::vector<std::string>{"ARMORY"});
}

// The bar is built once from the profile, and the figures system then keeps its numbers in step.
// Bounty and medals are changed one at a time, so a system that writes one number into the other's
// text is caught.
TEST(MenuHeader, BountyAndMedalsFollowTheProfile) {
    engine::World w;
    profile::Profile p;
    p.bounty = 20000;
    p.medals = 3;
    w.insert_resource(p);
    engine::Commands commands(w);
    commands.spawn(engine::ui::Node{}).with_children([&](engine::ChildBuilder& b) {
        menu::chrome::header_bar(b, p, menu::chrome::level_of(0));
    });
    w.flush_commands();
    auto sys = add_system(w, &menu::chrome::figures);
    auto shown = [&] {
        std::vector<std::string> out;
        // Spawn order gives the bounty first and the medals second, which is the order the
        // expected lists below rely on.
        for (const Entity e : having<menu::chrome::Figure>(w))
            out.push_back(w.get<engine::ui::Text>(e)->text);
        return out;
    };
    sys.run();
    EXPECT_EQ(shown(), (std::vector<std::string>{"20,000", "3"}));
    w.increment_change_tick();
    w.resource_mut<profile::Profile>()->bounty = 1500;  // as a purchase leaves it
    sys.run();
    EXPECT_EQ(shown(), (std::vector<std::string>{"1,500", "3"}));
    w.increment_change_tick();
    w.resource_mut<profile::Profile>()->medals = 12;
    sys.run();
    EXPECT_EQ(shown(), (std::vector<std::string>{"1,500", "12"}));
}

// The five resources stand for a menu in use: map "yard" chosen and mode 1. Map buttons name maps
// by their place in the catalogue, so "arena" is 0 and "yard" is 1.
struct ScreenWorld {
    engine::World w;
    test_support::Sys sys;
    ScreenWorld() {
        menu::Catalog c;
        c.maps = {"arena", "yard"};
        w.insert_resource(std::move(c));
        menu::State s;
        s.setup.map = "yard";
        s.setup.mode = 1;
        w.insert_resource(std::move(s));
        w.insert_resource(profile::Profile{});
        w.insert_resource(menu::Orbit{});
        w.insert_resource(menu::Fx{});
        sys = add_system(w, &menu::refresh);
    }
    // Written as another system would: newer than the refresh's last run.
    menu::State& state() {
        w.increment_change_tick();
        return *w.resource_mut<menu::State>();
    }
    // The flush is needed because marks are put on and taken off through commands, and a check
    // before it would see the marks of the frame before.
    void frame() {
        sys.run();
        w.flush_commands();
    }
};

// The first frame brings a screen with wrong marks into line with the state, and the second
// follows a change of tab, mode, map and trail. Both directions are checked for each kind of
// entity, since a refresh that adds marks but does not remove them would pass the first half of
// such checks.
TEST(MenuRefresh, MarksTheCurrentChoicesShowsTheTabsPageAndTheModesVariant) {
    ScreenWorld s;
    using A = menu::Act;
    const Entity tab0 = s.w.spawn(A{A::Tab{0}});
    // Starts out marked although tab 0 is current, so the refresh has to take the mark away as
    // well as set the right one.
    const Entity tab1 = s.w.spawn(A{A::Tab{1}}, ui::Chosen{});
    const Entity yard = s.w.spawn(A{A::Map{1}});
    const Entity arena = s.w.spawn(A{A::Map{0}});
    // Index 7 is past the two maps of the catalogue. Such a button must stay unmarked and must not
    // lead to a read beyond the end of the list.
    const Entity beyond = s.w.spawn(A{A::Map{7}});
    const Entity team = s.w.spawn(A{A::Mode{1}});
    const Entity slash = s.w.spawn(A{A::TrailTab{1}});
    // Starting is an action and not a choice, so there is no state that could mark it.
    const Entity start = s.w.spawn(A{A::Start{}});
    const Entity page0 = s.w.spawn(menu::PageRoot{0}, engine::ui::Node{});
    const Entity page1 = s.w.spawn(menu::PageRoot{1}, engine::ui::Node{});
    const Entity quest = s.w.spawn(menu::ModeShow{true}, engine::ui::Node{});
    const Entity other = s.w.spawn(menu::ModeShow{false}, engine::ui::Node{});
    const Entity value =
        s.w.spawn(menu::Value{menu::Knob{menu::Knob::MapName}}, engine::ui::Text{"old"});
    s.frame();
    auto chosen = [&](Entity e) { return s.w.has<ui::Chosen>(e); };
    EXPECT_TRUE(chosen(tab0));
    EXPECT_FALSE(chosen(tab1));
    EXPECT_TRUE(chosen(yard));
    EXPECT_FALSE(chosen(arena));
    EXPECT_FALSE(chosen(beyond));
    EXPECT_TRUE(chosen(team));
    EXPECT_FALSE(chosen(slash));
    EXPECT_FALSE(chosen(start));
    using engine::ui::Display;
    auto display = [&](Entity e) { return s.w.get<engine::ui::Node>(e)->display; };
    EXPECT_EQ(display(page0), Display::Flex);
    EXPECT_EQ(display(page1), Display::None);
    EXPECT_EQ(display(quest), Display::None);
    EXPECT_EQ(display(other), Display::Flex);
    EXPECT_NE(s.w.get<engine::ui::Text>(value)->text, "old");

    s.state().tab = 1;
    // Mode 8 is a quest mode, so the two ModeShow variants swap: the quest one is laid out and the
    // other is taken out of the layout.
    s.state().setup.mode = 8;
    s.state().setup.map.reset();
    // Fx is a separate resource from the state, so its write gets a tick of its own.
    s.w.increment_change_tick();
    s.w.resource_mut<menu::Fx>()->slash = true;
    s.frame();
    EXPECT_FALSE(chosen(tab0));
    EXPECT_TRUE(chosen(tab1));
    EXPECT_FALSE(chosen(yard));
    EXPECT_FALSE(chosen(team));
    EXPECT_TRUE(chosen(slash));
    EXPECT_EQ(display(page0), Display::None);
    EXPECT_EQ(display(page1), Display::Flex);
    EXPECT_EQ(display(quest), Display::Flex);
    EXPECT_EQ(display(other), Display::None);
}

// Detects work that should not happen. The text is spoiled by hand between two frames, and since
// no resource was written, the refresh must leave it spoiled. A real change of the map then brings
// the proper label back.
TEST(MenuRefresh, LeavesTheScreenAloneWhileNothingChanged) {
    ScreenWorld s;
    const Entity value =
        s.w.spawn(menu::Value{menu::Knob{menu::Knob::MapName}}, engine::ui::Text{"old"});
    s.frame();
    const std::string first = s.w.get<engine::ui::Text>(value)->text;
    s.w.get_mut<engine::ui::Text>(value)->text = "stale";
    s.frame();
    EXPECT_EQ(s.w.get<engine::ui::Text>(value)->text, "stale");
    s.state().setup.map = "arena";
    s.frame();
    const auto& w = s.w;
    // The expected label comes from rule_labels, the function that words the rules, so a change of
    // wording does not break this test. The check against first then proves that the label moved
    // on from the one for "yard".
    EXPECT_EQ(w.get<engine::ui::Text>(value)->text,
              menu::rule_labels(w.resource<menu::State>()->setup, *w.resource<menu::Catalog>(),
                                *w.resource<profile::Profile>(), menu::Knob{menu::Knob::MapName}));
    EXPECT_NE(w.get<engine::ui::Text>(value)->text, first);
}

// Siblings that overlap are drawn in child order, later ones on top, so the order 0, 1, 4, 5, 6,
// 2, 3 is part of the result and not a detail. The catalogue and previews are empty, which the
// pages must also cope with while being built.
TEST(MenuPages, SevenRootsBelowTheTopBarInTheirDrawingOrder) {
    engine::World w;
    engine::Commands commands(w);
    const menu::State state;
    const menu::Catalog catalog;
    const profile::Profile profile;
    const std::vector<std::optional<engine::Handle<engine::image::Image>>> previews;
    const menu::PageContext context{state, catalog, profile, previews};
    const Entity root =
        commands.spawn(engine::ui::Node{})
            .with_children([&](engine::ChildBuilder& b) { menu::page_roots(b, context); })
            .id();
    w.flush_commands();
    std::vector<int> tabs;
    for (const Entity page : w.get<engine::Children>(root)->list) {
        // Pushed before the checks because the gap check reads tabs.back() as the current page:
        // tab 1 has a gap of 20 px, the others 24.
        tabs.push_back(w.get<menu::PageRoot>(page)->tab);
        const auto& node = *w.get<engine::ui::Node>(page);
        EXPECT_EQ(node.position_type, engine::ui::PositionType::Absolute);
        EXPECT_EQ(node.top, engine::ui::px(136));
        EXPECT_EQ(node.left, engine::ui::px(40));
        EXPECT_EQ(node.right, engine::ui::px(40));
        EXPECT_EQ(node.column_gap, engine::ui::px(tabs.back() == 1 ? 20 : 24));
    }
    EXPECT_EQ(tabs, (std::vector<int>{0, 1, 4, 5, 6, 2, 3}));
}

TEST(MenuInterfaceImage, ReadsFromTheInterfaceFolderByAnyCaseAndRefusesWhatDoesNotDecode) {
    // A real 4 x 2 picture, encoded in memory, so the decoder runs in full. The width of 4 checked
    // further down shows that this picture came through.
    auto png = engine::image::encode_png_rgb(engine::image::solid(4, 2, 255, 106, 31));
    ASSERT_TRUE(png.ok());
    Tables t;
    t.set("interface/default/vorl_logo_hq.png", std::string(png->begin(), png->end()));
    t.set("interface/default/broken.png", "not a picture");
    t.set("vorl_logo_hq.png", std::string(png->begin(), png->end()));
    const pex::Index data = t.index();
    engine::Assets<engine::image::Image> images;

    const auto logo = menu::load_interface_image(data, images, "Vorl_Logo_HQ.PNG");
    ASSERT_TRUE(logo.has_value());
    ASSERT_NE(images.get(logo->id()), nullptr);
    EXPECT_EQ(images.get(logo->id())->width, 4u);
    EXPECT_TRUE(images.get(logo->id())->srgb);
    // A file that is there but cannot be decoded and a file that is not there end the same way,
    // with an empty result that the caller has to check.
    EXPECT_FALSE(menu::load_interface_image(data, images, "broken.png"));
    EXPECT_FALSE(menu::load_interface_image(data, images, "missing.png"));
    // Only from the interface folder.
    EXPECT_FALSE(menu::load_interface_image(Tables{}.set("vorl_logo_hq.png", "x").index(), images,
                                            "vorl_logo_hq.png"));
}

// Calls is_chosen directly, without a world. The dash and slash settings all differ (styles 2 and
// 3, colours 4 and 5), so reading the wrong trail gives a wrong answer: DashStyle 3 is the slash's
// style and must not count as chosen.
TEST(MenuRefresh, ChoosesTheLookAndTrailButtonsOfTheProfileAndTheOrbit) {
    using A = menu::Act;
    menu::State state;
    state.setup.sex = 1;
    profile::Profile p;
    p.dash.style = 2;
    p.slash.style = 3;
    p.dash.color = 4;
    p.slash.color = 5;
    menu::Orbit orbit;
    orbit.framing = 2;
    const menu::Catalog catalog;
    // With slash false the dash trail is the one on show, so TrailTab 0 is the chosen tab.
    const menu::Fx fx{false};
    struct Case {
        A action;
        bool chosen;
    };
    const Case cases[] = {
        {{A::Sex{1}}, true},
        {{A::Sex{0}}, false},
        {{A::Frame{2}}, true},
        {{A::Frame{0}}, false},
        {{A::DashStyle{2}}, true},
        {{A::DashStyle{3}}, false},
        {{A::SlashStyle{3}}, true},
        {{A::SlashStyle{2}}, false},
        {{A::TrailColour{4, 0}}, true},
        {{A::TrailColour{4, 1}}, false},
        {{A::TrailColour{5, 1}}, true},
        {{A::TrailColour{5, 0}}, false},
        {{A::TrailTab{0}}, true},
        {{A::Replay{}}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(menu::is_chosen(cases[i].action, state, p, catalog, orbit, fx), cases[i].chosen)
            << "case " << i;
}

}  // namespace
}  // namespace menu_test

namespace menu_test {
namespace {

// Both pages put their panels into a single holder, a row on tab 5 and a column on tab 6. A Done
// button belongs to neither, so the test looks for one among the controls that were built.
TEST(MenuPages, TheSettingsPagesHoldTheirPanelsWithoutDone) {
    struct Case {
        std::uint8_t tab;
        engine::ui::FlexDirection direction;
        engine::ui::Val width, gap;
    };
    const Case cases[] = {
        {5, engine::ui::FlexDirection::Row, engine::ui::Val{}, engine::ui::px(20)},
        {6, engine::ui::FlexDirection::Column, engine::ui::px(1820), engine::ui::px(16)},
    };
    for (const Case& c : cases) {
        BuiltPage page;
        page.build(c.tab);
        const auto& holders = page.w.get<engine::Children>(page.root)->list;
        ASSERT_EQ(holders.size(), 1u) << int(c.tab);
        const auto& node = *page.w.get<engine::ui::Node>(holders[0]);
        EXPECT_EQ(node.flex_direction, c.direction);
        EXPECT_EQ(node.width, c.width);
        // The gap that matters depends on the direction: column_gap separates items in a row,
        // row_gap separates those in a column.
        EXPECT_EQ(c.tab == 5 ? node.column_gap : node.row_gap, c.gap);
        if (c.tab == 5) {
            EXPECT_EQ(node.align_items, engine::ui::AlignItems::Stretch);
            const auto ctls = having<controls::Ctl>(page.w);
            // The list must hold something first, as the loop below would pass without checking
            // anything on an empty page.
            EXPECT_FALSE(ctls.empty());
            for (const Entity e : ctls)
                EXPECT_NE(page.w.get<controls::Ctl>(e)->kind, controls::Ctl::Kind::Done);
        } else {
            const auto ctls = having<gfx::Ctl>(page.w);
            EXPECT_FALSE(ctls.empty());
            for (const Entity e : ctls)
                EXPECT_NE(page.w.get<gfx::Ctl>(e)->kind, gfx::Ctl::Kind::Done);
        }
    }
}

}  // namespace
}  // namespace menu_test

namespace menu_test {
namespace {

using namespace vorl;
using engine::Entity;

// The menu's pages and deploy bar laid out by the engine's UI on a window of the given size,
// scaled as the menu scales itself; the GRAPHICS & SOUND page shown.
struct LaidOutMenu {
    engine::App app;
    // Members are initialised in the order they are declared, so app has to stand above this
    // reference to its world.
    engine::World& w = app.world();
    explicit LaidOutMenu(float width, float height, std::uint8_t tab = 6) {
        app.add_plugins(engine::InputPlugin{});
        // No render or audio plugin is added here, so the asset stores for their types are
        // registered by hand.
        app.init_asset<engine::render::Image>();
        app.init_asset<engine::audio::AudioClip>();
        app.add_plugins(engine::ui::TextPlugin{}, vorl::ui::UiPlugin{});
        w.resource_mut<engine::ui::UiTargets>()->primary.size = {width, height};
        // The smaller ratio wins, so the 1920 x 1080 design fits in both directions. A window of
        // 800 x 600 gives min(0.417, 0.556) = 0.417, which makes the menu 1440 logical px tall;
        // the two 16:9 sizes keep it at 1080.
        w.resource_mut<engine::ui::UiScale>()->value = std::min(width / 1920, height / 1080);
        w.insert_resource(view::Shot{});
        w.insert_resource(phase::Mount{});
        engine::window::Window window;
        window.physical_width = static_cast<int>(width);
        window.physical_height = static_cast<int>(height);
        w.insert_resource(window);
        const Entity camera = w.spawn(engine::render::Camera3d{}, engine::render::Camera{});
        menu::State state;
        state.tab = tab;
        menu::Catalog catalog;
        catalog.maps = {"arena", "mansion", "town"};
        const profile::Profile profile = profile::default_profile();
        const std::vector<std::optional<engine::Handle<engine::image::Image>>> previews;
        const menu::PageContext context{state, catalog, profile, previews};
        // The root fills the window, so the pages' fixed insets and the deploy bar are measured
        // from the window's edges.
        engine::ui::Node full;
        full.width = engine::ui::percent(100);
        full.height = engine::ui::percent(100);
        engine::Commands commands(w);
        commands.spawn(full, engine::ui::UiTargetCamera{camera}, menu::chrome::Root{})
            .with_children([&](engine::ChildBuilder& b) {
                menu::page_roots(b, context);
                menu::chrome::deploy_container(b, state, profile);
            });
        w.flush_commands();
        // The refresh system is not part of this app, so the other pages are hidden by hand.
        // Otherwise all seven would be laid out over one another and their controls would be
        // counted too.
        for (auto [page, node] : engine::Query<const menu::PageRoot&, engine::ui::Node&>(w))
            if (page.tab != tab) node->display = engine::ui::Display::None;
        app.update();
        app.update();
    }
    // A node's box, in logical px of the menu.
    std::pair<glm::vec2, glm::vec2> box(Entity e) {
        // Layout results are in physical px, and the inverse scale turns them back into the menu's
        // own units. At 1280 x 720 the scale is 2/3, so a physical y of 480 reads as 720. An
        // entity that is not a UI node gives an empty box at the origin.
        const auto* n = w.get<engine::ui::ComputedNode>(e);
        if (!n) return {};
        const float k = n->inverse_scale_factor;
        return {n->position * k, (n->position + n->size) * k};
    }
    // Top and bottom edges of a node, in logical px of the menu.
    std::pair<float, float> edges(Entity e) {
        const auto* n = w.get<engine::ui::ComputedNode>(e);
        if (!n) return {0, 0};
        const float k = n->inverse_scale_factor;
        return {n->position.y * k, (n->position.y + n->size.y) * k};
    }
};

}  // namespace

// Every button and slider of the GRAPHICS & SOUND page, the audio output's last, lies on the
// page above the deploy bar, at 1280x720, at a small window and at a tall one, and the pointer
// presses the last of them.
TEST(MenuPages, TheGraphicsPageFitsAboveTheDeployBar) {
    for (const glm::vec2 size : {glm::vec2{1280, 720}, glm::vec2{640, 360}, glm::vec2{800, 600}}) {
        LaidOutMenu m(size.x, size.y);
        std::optional<Entity> quit;
        for (auto [e, act] : engine::Query<Entity, const menu::Act&>(m.w))
            if (std::holds_alternative<menu::Act::Quit>(act.what)) quit = e;
        ASSERT_TRUE(quit);
        // The bar is found through the Quit button, whose parent it is, so the button must remain
        // a direct child of the bar.
        const float bar_top = m.edges(m.w.get<engine::Parent>(*quit)->entity).first;
        // A failed layout would put the bar's edge at or near 0, and this stops the test before
        // such a value is used as the limit for the controls.
        ASSERT_GT(bar_top, 700) << size.x;
        std::size_t rows = 0;
        float lowest = 0;
        for (auto [e, n] : engine::Query<Entity, const engine::ui::ComputedNode&>(m.w)) {
            if (!m.w.get<gfx::Ctl>(e) && !m.w.get<gfx::Slider>(e)) continue;
            ++rows;
            const auto [top, bottom] = m.edges(e);
            EXPECT_TRUE(n.visible) << size.x;
            EXPECT_GE(top, 100) << size.x;  // below the tabs
            EXPECT_LE(bottom, bar_top) << size.x << "x" << size.y << ": a control ends at "
                                       << bottom << ", the deploy bar begins at " << bar_top;
            lowest = std::max(lowest, bottom);
        }
        // Guards the loop above: with few or no controls found, its checks would have proved next
        // to nothing.
        EXPECT_GT(rows, 60u);
        EXPECT_GT(lowest, 700) << size.x;  // the page is laid out, not collapsed

        // The pointer on the last button, the audio output's "+", presses it.
        std::optional<Entity> plus;
        for (auto [e, ctl] : engine::Query<Entity, const gfx::Ctl&>(m.w))
            if (ctl == gfx::Ctl::output(1)) plus = e;
        ASSERT_TRUE(plus);
        const auto* n = m.w.get<engine::ui::ComputedNode>(*plus);
        // The node's origin is mapped to the target and divided by the target's scale factor
        // alone. The cursor is given in window units, which know nothing of the menu's own
        // UiScale, so the factor used by box() and edges() would be wrong here.
        m.w.resource_mut<engine::window::Window>()->cursor_position =
            n->transform.apply({0, 0}) /
            m.w.resource<engine::ui::UiTargets>()->primary.scale_factor;
        // Pressed before the update, because the button's interaction is worked out during it from
        // the cursor and the mouse state.
        m.w.resource_mut<engine::ButtonInput<engine::MouseButton>>()->press(
            engine::MouseButton::Left);
        m.app.update();
        EXPECT_EQ(*m.w.get<engine::ui::Interaction>(*plus), engine::ui::Interaction::Pressed)
            << size.x;
    }
}

// The toast line, with the longest notice a failed join gives, covers none of the controls of the
// match page or the deploy bar, at 1280x720 and at a small and a tall window.
TEST(MenuToast, CoversNoControlOfTheMatchPage) {
    for (const glm::vec2 size : {glm::vec2{1280, 720}, glm::vec2{640, 360}, glm::vec2{800, 600}}) {
        LaidOutMenu m(size.x, size.y, 0);
        m.w.insert_resource(engine::Messages<menu::Toast>{});
        m.w.insert_resource(engine::Time<>{});
        m.w.resource_mut<engine::Messages<menu::Toast>>()->write(
            {"--join: no LAN host answered on UDP port 7790", menu::kLongToast});
        // Runs once by hand on the laid out menu. The updates that follow give the new notice its
        // place and size, without which there would be no box to compare.
        test_support::add_system(m.w, &menu::chrome::toast).run();
        m.app.update();
        m.app.update();
        auto shown = engine::Query<Entity, engine::With<menu::chrome::ToastView>>(m.w).single();
        ASSERT_TRUE(shown);
        const auto& children = m.w.get<engine::Children>(*shown)->list;
        ASSERT_EQ(children.size(), 1u);
        // Measures the inner box that holds the text rather than the view around it, since the box
        // is what would hide a control.
        const auto [lo, hi] = m.box(children[0]);
        EXPECT_GT(hi.x - lo.x, 400) << size.x << ": the notice is laid out on one line";
        std::size_t controls = 0;
        for (auto [e, n, i] :
             engine::Query<Entity, const engine::ui::ComputedNode&, const engine::ui::Interaction&>(
                 m.w)) {
            // Nodes of the hidden pages still exist and carry an Interaction, but take up no room,
            // so they are passed over and do not raise the count.
            if (!n.visible || n.size.x <= 0) continue;
            ++controls;
            const auto [a, b] = m.box(e);
            // Two boxes meet when they overlap on both axes. The comparisons are strict, so
            // touching edges do not count: a control that begins at y 900 under a toast that ends
            // at 900 is not covered.
            const bool meets = lo.x < b.x && a.x < hi.x && lo.y < b.y && a.y < hi.y;
            EXPECT_FALSE(meets) << size.x << "x" << size.y << ": the toast (" << lo.x << ", "
                                << lo.y << ")-(" << hi.x << ", " << hi.y
                                << ") covers a control at (" << a.x << ", " << a.y << ")-(" << b.x
                                << ", " << b.y << ")";
        }
        EXPECT_GT(controls, 20u);
    }
}

}  // namespace menu_test
