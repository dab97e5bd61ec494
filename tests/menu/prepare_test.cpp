// The menu's preparation on the sample data, the map list, and the screenshot runs' automation.
#include "engine/log.hpp"
#include "fixture.hpp"
#include "menu/fit.hpp"
#include "menu/menu.hpp"
#include "shop/data/items.hpp"
#include "support/sample_data.hpp"
#include "support/systems.hpp"

namespace menu_test {
namespace {

struct Entry {
    engine::World w;
    explicit Entry(phase::Launch launch = {}, profile::Profile p = {}) {
        w.insert_resource(phase::Mount{test_support::sample().index, {}});
        w.insert_resource(std::move(launch));
        w.insert_resource(std::move(p));
        w.insert_resource(engine::Messages<engine::AppExit>{});
    }
    const menu::State& state() { return *w.resource<menu::State>(); }
};

TEST(MenuPreparation, BuildsTheMenuDataOnceFromTheSample) {
    Entry e;
    engine::LogCapture log;  // as the schedule keeps a system's lines
    engine::capture_log_lines(&log);
    menu::prepare(e.w);
    engine::capture_log_lines(nullptr);
    ASSERT_TRUE(e.w.contains_resource<menu::Catalog>());
    const menu::Catalog& c = *e.w.resource<menu::Catalog>();
    EXPECT_FALSE(c.maps.empty());
    EXPECT_TRUE(std::is_sorted(c.maps.begin(), c.maps.end()));
    EXPECT_EQ(c.man.name, "heroman1");
    EXPECT_EQ(c.woman.name, "herowoman1");
    EXPECT_TRUE(c.arms.count(2010000));
    const shop::ShopData* shop = e.w.resource<shop::ShopData>();
    ASSERT_TRUE(shop);
    // The starter katana is in the catalogue but not for sale; quest items are never for sale.
    ASSERT_TRUE(shop->item(2010000));
    EXPECT_EQ(shop->item(2010000)->name, "Katana");
    EXPECT_EQ(std::count(shop->for_sale.begin(), shop->for_sale.end(), 2010000u), 0);
    ASSERT_TRUE(shop->item(200005));
    EXPECT_EQ(shop->item(200005)->kind, "quest");
    EXPECT_FALSE(shop->for_sale.empty());
    for (std::uint32_t id : shop->for_sale) EXPECT_TRUE(shop->item(id)->price) << id;
    EXPECT_TRUE(shop->icons.count(2010000));
    EXPECT_TRUE(e.w.contains_resource<profile::Ranks>());
    EXPECT_EQ(log.out, engine::str("menu: ", c.maps.size(), " maps, ", shop->for_sale.size(),
                                   " items for sale\n"));

    // A second entry keeps the data.
    const menu::Catalog* first = e.w.resource<menu::Catalog>();
    menu::prepare(e.w);
    EXPECT_EQ(e.w.resource<menu::Catalog>(), first);
}

TEST(MenuPreparation, TheMenuStateComesFromTheLaunchRecord) {
    phase::Launch launch;
    launch.menu_page = 3;
    launch.setup.map = "no_such_map";
    launch.setup.loadout = {7, 8};
    launch.setup.sex = 1;
    launch.setup.look.tints[0] = 4;
    Entry e(launch);
    menu::prepare(e.w);
    const menu::Catalog& c = *e.w.resource<menu::Catalog>();
    EXPECT_EQ(e.state().tab, 3);
    EXPECT_EQ(e.w.resource<phase::Launch>()->menu_page, 255);
    const bool has_mansion = std::count(c.maps.begin(), c.maps.end(), "mansion") == 1;
    EXPECT_EQ(e.state().setup.map, has_mansion ? "mansion" : c.maps.front());
    EXPECT_EQ(e.state().setup.loadout, (std::vector<std::uint32_t>{7, 8, 0, 0}));
    // The profile takes the command line's character.
    EXPECT_TRUE(e.w.resource<profile::Profile>()->woman);
    EXPECT_EQ(e.w.resource<profile::Profile>()->look.tints[0], 4);

    // The page request serves the first entry only; a known map and a long loadout stay.
    e.w.resource_mut<phase::Launch>()->setup.map = c.maps.back();
    e.w.resource_mut<phase::Launch>()->setup.loadout = {1, 2, 3, 4, 5};
    menu::prepare(e.w);
    EXPECT_EQ(e.state().tab, 0);
    EXPECT_EQ(e.state().setup.map, c.maps.back());
    EXPECT_EQ(e.state().setup.loadout.size(), 5u);
}

TEST(MenuPreparation, AFailedLoadingIsToldOnceInTheToastLine) {
    Entry e;
    e.w.insert_resource(engine::Messages<menu::Toast>{});
    e.w.insert_resource(phase::LoadFailed{"--join: no LAN host answered on UDP port 7790"});
    menu::prepare(e.w);
    menu::prepare(e.w);  // the next entry has nothing more to say
    std::uint64_t cursor = 0;
    auto toasts = e.w.resource<engine::Messages<menu::Toast>>()->collect(cursor);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->text, "--join: no LAN host answered on UDP port 7790");
    EXPECT_EQ(toasts[0]->seconds, menu::kLongToast);  // long enough to be read
}

// The set-up keeps a map the data set has; else it takes "mansion" when the list holds exactly
// that name, else the first map, else none.
TEST(MenuPreparation, TheDefaultMapIsMansionWhenListedElseTheFirst) {
    using Maps = std::vector<std::string>;
    struct Case {
        Maps maps;
        std::optional<std::string> asked, want;
    };
    const Case cases[] = {
        {{"arena", "mansion", "town"}, std::nullopt, "mansion"},
        {{"arena", "mansion", "town"}, "no_such_map", "mansion"},
        {{"arena", "mansion", "town"}, "town", "town"},
        {{"arena", "mansions", "town"}, std::nullopt, "arena"},
        {{"arena", "town"}, "mansion", "arena"},
        {{}, "mansion", std::nullopt},
    };
    for (const Case& c : cases) {
        phase::Launch launch;
        launch.setup.map = c.asked;
        Entry e(launch);
        menu::Catalog catalog;
        catalog.maps = c.maps;
        e.w.insert_resource(std::move(catalog));
        menu::prepare(e.w);
        ASSERT_TRUE(e.w.contains_resource<menu::State>());
        EXPECT_EQ(e.state().setup.map, c.want)
            << c.asked.value_or("(none)") << " in " << c.maps.size() << " maps";
    }
}

// A minimised window has no size: both fits leave the UI scale as it was, and the next real size
// sets it again.
TEST(MenuFit, AMinimisedWindowKeepsTheUiScale) {
    for (bool hud : {false, true}) {
        engine::World w;
        w.insert_resource(engine::ui::UiScale{0.75f});
        engine::window::Window window;
        window.physical_width = window.physical_height = 0;
        w.insert_resource(window);
        auto sys = hud ? test_support::add_system(w, &menu::fit_hud)
                       : test_support::add_system(w, &menu::fit);
        sys.run();
        EXPECT_FLOAT_EQ(w.resource<engine::ui::UiScale>()->value, 0.75f) << hud;
        w.resource_mut<engine::window::Window>()->physical_width = 3840;
        w.resource_mut<engine::window::Window>()->physical_height = 2160;
        sys.run();
        EXPECT_FLOAT_EQ(w.resource<engine::ui::UiScale>()->value, 2.0f) << hud;
        w.resource_mut<engine::window::Window>()->physical_width = 0;
        w.resource_mut<engine::window::Window>()->physical_height = 0;
        sys.run();
        EXPECT_FLOAT_EQ(w.resource<engine::ui::UiScale>()->value, 2.0f) << hud;
    }
}

TEST(MenuPreparation, TheMapListTakesEachMapFolderOnce) {
    Tables t;
    for (const char* key : {"maps/town/town.kt", "maps/town/town2.kt", "maps/arena/x.kt",
                            "maps/deep/sub/y.kt", "maps/short/kt", "maps/../up.kt"})
        t.set(key, "");
    EXPECT_EQ(menu::menu_maps(t.index()), (std::vector<std::string>{"arena", "town"}));
}

TEST(MenuAutomation, ShotDelayFromVorlMenuAt) {
    const std::pair<std::optional<std::string_view>, std::uint32_t> cases[] = {
        {std::nullopt, 120}, {"0.5", 30},           {"-3", 0},     {"abc", 120},
        {"", 120},           {"1e12", 4294967295u}, {"0.0083", 0}, {"0.0084", 1}};
    for (const auto& [value, frames] : cases)
        EXPECT_EQ(menu::menu_shot_delay(value), frames) << value.value_or("(none)");
}

TEST(MenuAutomation, TheShotAndTheStartPressesCountFromTheEntry) {
    Entry e;
    e.w.insert_resource(view::Shot{"x.png", 500, view::kUndecided});
    e.w.insert_resource(phase::Hooks{});
    menu::prepare(e.w);
    EXPECT_EQ(e.w.resource<view::Shot>()->shot_frame, 620u);
    EXPECT_EQ(e.w.resource<phase::Hooks>()->menu_entered, 500u);

    e.w.resource_mut<phase::Hooks>()->menu_start = {1.5f, std::nanf("")};
    e.w.resource_mut<view::Shot>()->frame = 700;
    menu::prepare(e.w);
    EXPECT_EQ(e.w.resource<view::Shot>()->shot_frame, view::kUndecided);  // no menu picture

    const engine::Entity start =
        e.w.spawn(engine::ui::Interaction::None, menu::Act{menu::Act::Start{}});
    const engine::Entity other =
        e.w.spawn(engine::ui::Interaction::None, menu::Act{menu::Act::Tab{2}});
    auto auto_start = test_support::add_system(e.w, &menu::auto_start);
    e.w.resource_mut<view::Shot>()->frame = 789;
    auto_start.run();
    EXPECT_EQ(*e.w.get<engine::ui::Interaction>(start), engine::ui::Interaction::None);
    e.w.resource_mut<view::Shot>()->frame = 790;  // 90 frames after the entry
    auto_start.run();
    EXPECT_EQ(*e.w.get<engine::ui::Interaction>(start), engine::ui::Interaction::Pressed);
    EXPECT_EQ(*e.w.get<engine::ui::Interaction>(other), engine::ui::Interaction::None);
    ASSERT_EQ(e.w.resource<phase::Hooks>()->menu_start.size(), 1u);
    // A time that is not a number presses at once; with no start button the time is used up.
    e.w.despawn(start);
    auto_start.run();
    EXPECT_TRUE(e.w.resource<phase::Hooks>()->menu_start.empty());
}

}  // namespace
}  // namespace menu_test
