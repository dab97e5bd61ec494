// The menu's quest from the quest tables: the preparation fills the menu's quest slot from the
// sample, and the MATCH page's steps, texts and start button choose and check real scenarios.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu.hpp"
#include "menu/texts.hpp"
#include "quest/quest.hpp"
#include "support/overlay.hpp"
#include "support/sample_data.hpp"
#include "support/systems.hpp"

namespace vorl::quest {
namespace {

using K = menu::Knob;

// The menu entered on a data set, with what the menu's actions need besides.
struct MenuEntry {
    engine::World w;
    test_support::Sys act;

    explicit MenuEntry(const pex::Index& data) {
        phase::Launch launch;
        launch.setup.mode = 8;
        w.insert_resource(phase::Mount{data, {}});
        w.insert_resource(std::move(launch));
        w.insert_resource(profile::Profile{});
        w.insert_resource(engine::Messages<engine::AppExit>{});
        w.insert_resource(menu::QuestSource{&read_menu_tables});
        menu::prepare(w);
        w.insert_resource(clan::Ui{});
        w.insert_resource(engine::NextState<phase::Screen>{});
        w.insert_resource(engine::ButtonInput<engine::KeyCode>{});
        w.insert_resource(engine::Time<engine::Real>{});
        w.insert_resource(engine::Messages<menu::Toast>{});
        w.insert_resource(engine::Messages<ui::UiSound>{});
        act = test_support::add_system(w, &menu::act);
    }

    const menu::Catalog& catalog() { return *w.resource<menu::Catalog>(); }
    menu::MatchSetup& setup() { return w.resource_mut<menu::State>()->setup; }
    profile::Profile& profile() { return *w.resource_mut<profile::Profile>(); }
    std::string check_text() {
        return menu::rule_labels(setup(), catalog(), profile(), K{K::QuestCheck});
    }
    void press(menu::Act a) {
        w.increment_change_tick();
        const engine::Entity button = w.spawn(engine::ui::Interaction::Pressed, std::move(a));
        act.run();
        w.despawn(button);
    }
    void step(K::Tag tag, std::int32_t delta) { press(menu::Act{menu::Act::Step{K{tag}, delta}}); }
    // Whether the start button went on to the loading.
    bool start() {
        press(menu::Act{menu::Act::Start{}});
        auto& next = *w.resource_mut<engine::NextState<phase::Screen>>();
        const bool loading = next.pending == phase::Screen::Loading;
        next.reset();
        return loading;
    }
};

TEST(QuestMenu, TheMatchPageChoosesChecksAndStartsTheSampleScenarios) {
    MenuEntry m(test_support::sample().index);
    ASSERT_TRUE(m.catalog().quest);
    EXPECT_EQ(m.catalog().scenarios,
              scenario_labels(*load_quest_tables(test_support::sample().index)));
    EXPECT_EQ(m.catalog().quest->items.at(200006).name, "Large Skull");

    // No scenario chosen: the first label, which needs nothing.
    EXPECT_EQ(m.check_text(), "Ruins of the Gate: ready");
    m.step(K::Scenario, +1);
    EXPECT_EQ(m.setup().scenario, "Hall Patrol");
    EXPECT_EQ(m.check_text(), "Hall Patrol needs Small Skull");
    EXPECT_FALSE(m.start());

    m.profile().quest_items = {{200005, 1}, {200006, 1}, {210001, 1}};
    m.step(K::Sacrifice0, +1);  // one skull names no special scenario: the choice stays
    EXPECT_EQ(m.setup().sacrifices, (std::array<std::uint32_t, 2>{200005, 0}));
    EXPECT_EQ(m.setup().scenario, "Hall Patrol");
    EXPECT_EQ(m.check_text(), "Hall Patrol: ready, spends Small Skull");
    m.step(K::Scenario, +1);
    EXPECT_EQ(m.check_text(), "Deep Crypt needs Large Skull  (Small Skull draws a level 3 quest)");

    // The pair of skulls names the special scenario; the codex cannot be sacrificed.
    m.step(K::Sacrifice1, +2);
    EXPECT_EQ(m.setup().sacrifices, (std::array<std::uint32_t, 2>{200005, 200006}));
    EXPECT_EQ(m.setup().scenario, "Night of Skulls");
    EXPECT_EQ(m.check_text(), "Night of Skulls: ready, spends Small Skull + Large Skull");
    ASSERT_TRUE(m.start());
    const menu::MatchSetup& l = m.w.resource<phase::Launch>()->setup;
    EXPECT_EQ(l.mode, 8);
    EXPECT_EQ(l.scenario, "Night of Skulls");
    EXPECT_EQ(l.sacrifices, (std::array<std::uint32_t, 2>{200005, 200006}));
    EXPECT_FALSE(l.map);  // the loading plays the scenario's sectors
}

TEST(QuestMenu, QuestTablesThatCannotBeReadLeaveTheMenuWithoutAQuest) {
    MenuEntry m(
        test_support::with_files(test_support::sample().index, {{"system/scenario.xml", "<XML>"}}));
    ASSERT_TRUE(m.w.contains_resource<menu::Catalog>());
    EXPECT_FALSE(m.catalog().quest);
    EXPECT_TRUE(m.catalog().scenarios.empty());
    std::uint64_t cursor = 0;
    EXPECT_TRUE(m.w.resource<engine::Messages<engine::AppExit>>()->collect(cursor).empty());
    EXPECT_EQ(m.check_text(), "");
}

}  // namespace
}  // namespace vorl::quest
