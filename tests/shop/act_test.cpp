// The page buttons on the shop state and the profile, with their notices and sounds.
#include <cstdlib>

#include "engine/log.hpp"
#include "fixture.hpp"
#include "support/systems.hpp"

namespace shop_test {
namespace {

using A = shop::ShopAct;
using test_support::add_system;

struct ShopWorld {
    engine::World w;
    test_support::Sys act;
    std::uint64_t toast_cursor = 0, sound_cursor = 0;

    explicit ShopWorld(shop::ShopData d = catalogue()) {
        w.insert_resource(std::move(d));
        menu::State m;
        m.tab = shop::kArmoryTab;
        w.insert_resource(std::move(m));
        w.insert_resource(shop::ShopState{});
        profile::Profile p;
        p.bounty = 1000;
        p.owned = {101, 201};
        p.equipped = {101, 201, 201, 0, 0, 0, 0, 0, 0};
        w.insert_resource(std::move(p));
        w.insert_resource(engine::Messages<menu::Toast>{});
        w.insert_resource(engine::Messages<ui::UiSound>{});
        act = add_system(w, &shop::act);
    }
    shop::ShopState& state() { return *w.resource_mut<shop::ShopState>(); }
    profile::Profile& profile() { return *w.resource_mut<profile::Profile>(); }
    void tab(std::uint8_t t) { w.resource_mut<menu::State>()->tab = t; }

    // One frame with this button just pressed; the notice and the cue it gave ("" for none).
    std::pair<std::string, std::string> press(A action) {
        w.increment_change_tick();
        const engine::Entity b = w.spawn(engine::ui::Interaction::Pressed, std::move(action));
        act.run();
        w.despawn(b);
        std::pair<std::string, std::string> out;
        for (const auto* t : w.resource<engine::Messages<menu::Toast>>()->collect(toast_cursor))
            out.first = t->text;
        for (const auto* s : w.resource<engine::Messages<ui::UiSound>>()->collect(sound_cursor))
            out.second = s->name;
        return out;
    }
    std::pair<std::string, std::string> select(std::uint8_t t, std::size_t section,
                                               std::size_t row) {
        press(A{A::Section{t, section}});
        return press(A{A::Row{t, row}});
    }
};

using Said = std::pair<std::string, std::string>;

TEST(ShopActions, BuyAndSellAnswerWithTheirNoticesAndCues) {
    ShopWorld s;
    // ARMORY melee lists only item 100 (101 is not sold).
    EXPECT_EQ(s.select(2, 0, 0), Said("", "")) << "selecting says nothing";
    EXPECT_EQ(s.press(A{A::Buy{}}), Said("PURCHASED · Item 100", "item_buy"));
    EXPECT_EQ(s.profile().bounty, 500u);
    EXPECT_EQ(s.press(A{A::Buy{}}), Said("Already owned", "if_error"));

    // The line goes through the log's capture, which keeps the schedule's order.
    engine::LogCapture log;
    engine::capture_log_lines(&log);
    EXPECT_EQ(s.press(A{A::Sell{}}), Said("SOLD · +250", "trash")) << "sold from the ARMORY";
    engine::capture_log_lines(nullptr);
    EXPECT_EQ(log.out, "shop: sold Item 100 (100) for 250 bounty -> bounty 750\n");
    EXPECT_EQ(s.press(A{A::Sell{}}), Said("Not owned", "if_error"));

    s.press(A{A::Row{2, 5}});
    EXPECT_EQ(s.press(A{A::Buy{}}), Said("SELECT AN ITEM", "if_error"));
    EXPECT_EQ(s.press(A{A::Sell{}}), Said("SELECT AN ITEM", "if_error"));
    EXPECT_EQ(s.profile().bounty, 750u);
}

TEST(ShopActions, SalesShowTheirValueInGroupsOfThreeDigits) {
    shop::ShopData d = catalogue();
    d.items.at(300).sell = 1250000;
    ShopWorld s(d);
    s.profile().owned.insert(300);
    s.tab(3);
    s.select(3, 3, 1);  // the empty entry, then item 300
    EXPECT_EQ(s.press(A{A::Sell{}}), Said("SOLD · +1,250,000", "trash"));
}

TEST(ShopActions, ThePaneFollowsTheTabValueOfTheButton) {
    ShopWorld s;
    s.press(A{A::Section{3, 5}});
    EXPECT_EQ(s.state().inventory.section, 5u);
    EXPECT_EQ(s.state().shop.section, 0u);
    s.press(A{A::Section{0, 4}});  // any tab but the ARMORY's is the inventory pane
    EXPECT_EQ(s.state().inventory.section, 4u);
    s.press(A{A::Row{2, 3}});
    EXPECT_EQ(s.state().shop.row, std::optional<std::size_t>(3));
    EXPECT_EQ(s.state().inventory.row, std::optional<std::size_t>(0));
}

TEST(ShopActions, EquipPutsOnTakesOffAndKeepsWeaponSlotsFilled) {
    ShopWorld s;
    s.profile().owned.insert({400, 500});
    s.tab(3);
    EXPECT_EQ(s.select(3, 4, 1), Said("", ""));
    EXPECT_EQ(s.press(A{A::Equip{}}), Said("EQUIPPED · Item 400", "item"));
    EXPECT_EQ(s.profile().equipped[4], 400u);
    EXPECT_EQ(s.press(A{A::Equip{}}), Said("UNEQUIPPED · Head", "item_off")) << "second press";
    EXPECT_EQ(s.profile().equipped[4], 0u);
    EXPECT_EQ(s.press(A{A::Equip{}}), Said("EQUIPPED · Item 400", "item")) << "third press";

    s.profile().equipped[5] = 500;
    s.select(3, 5, 0);  // the empty entry
    EXPECT_EQ(s.press(A{A::Equip{}}), Said("UNEQUIPPED · Chest", "item_off"));
    EXPECT_EQ(s.profile().equipped[5], 0u);

    s.select(3, 1, 0);  // the equipped gun: equipped again, never taken off
    EXPECT_EQ(s.press(A{A::Equip{}}), Said("EQUIPPED · Item 201", "item"));
    EXPECT_EQ(s.profile().equipped[1], 201u);

    s.tab(2);  // Equip acts on the inventory pane whatever the tab
    s.select(3, 4, 0);
    EXPECT_EQ(s.press(A{A::Equip{}}), Said("UNEQUIPPED · Head", "item_off"));

    s.profile().quest_items[900] = 1;
    s.select(3, 9, 0);
    EXPECT_EQ(s.press(A{A::Equip{}}),
              Said("QUEST ITEMS ARE SACRIFICED IN THE MATCH MENU", "if_error"));
    s.select(3, 9, 4);
    EXPECT_EQ(s.press(A{A::Equip{}}), Said("SELECT AN ITEM", "if_error"));
}

// The Item slot is the first that a second press empties: a grenade equipped there comes off with
// the slot's own label, while the secondary gun just before it stays on.
TEST(ShopActions, TheItemSlotTogglesAndTheSecondaryDoesNot) {
    ShopWorld s;
    s.profile().owned.insert(300);
    s.tab(3);
    s.select(3, 3, 1);  // after the empty entry
    EXPECT_EQ(s.press(A{A::Equip{}}), Said("EQUIPPED · Item 300", "item"));
    EXPECT_EQ(s.profile().equipped[3], 300u);
    EXPECT_EQ(s.press(A{A::Equip{}}), Said("UNEQUIPPED · Item", "item_off"));
    EXPECT_EQ(s.profile().equipped[3], 0u);
    s.select(3, 2, 0);
    EXPECT_EQ(s.press(A{A::Equip{}}), Said("EQUIPPED · Item 201", "item"));
    EXPECT_EQ(s.press(A{A::Equip{}}), Said("EQUIPPED · Item 201", "item"));
    EXPECT_EQ(s.profile().equipped[2], 201u);
}

TEST(ShopActions, PagingClampsToTheListAndThePagerWindow) {
    shop::ShopData d;
    for (std::uint32_t i = 0; i < 7 * 8; ++i)  // 56 blades: 7 pages
        d.items[1000 + i] = item(1000 + i, "melee", "melee", 10 + i);
    order(d);
    ShopWorld s(d);
    shop::Pane& p = s.state().shop;
    s.press(A{A::PrevPage{2}});
    EXPECT_EQ(s.state().shop.page, 0u);
    s.press(A{A::Row{2, 4}});
    s.press(A{A::NextPage{2}});
    EXPECT_EQ(p.page, 1u);
    EXPECT_EQ(p.row, std::optional<std::size_t>(0)) << "paging selects the first row";
    struct Case {
        std::size_t from, slot, to;
    };
    // 7 pages: from page 3 the slots lead to pages 1 to 5, from page 6 to 2 to 6.
    for (const Case c :
         {Case{3, 0, 1}, Case{3, 4, 5}, Case{6, 0, 2}, Case{6, 4, 6}, Case{0, 2, 2}}) {
        s.state().shop.page = c.from;
        s.press(A{A::PageAt{2, c.slot}});
        EXPECT_EQ(s.state().shop.page, c.to) << c.from << " slot " << c.slot;
    }
    s.state().shop.page = 6;
    s.press(A{A::NextPage{2}});
    EXPECT_EQ(s.state().shop.page, 6u) << "not past the last page";
    s.state().shop.page = 40;  // stored past the end: the page in force is the last
    s.press(A{A::PrevPage{2}});
    EXPECT_EQ(s.state().shop.page, 5u);
}

TEST(ShopActions, SellingTheLastItemOfTheLastPageSelectsFromTheNewLastPage) {
    ShopWorld s;
    for (std::uint32_t i = 0; i < 9; ++i) {
        shop::Item it = item(2000 + i, "melee", "melee", 10, 5);
        s.w.resource_mut<shop::ShopData>()->items[it.id] = it;
        s.profile().owned.insert(it.id);
    }
    s.tab(3);
    s.select(3, 0, 0);
    s.press(A{A::NextPage{3}});
    // Melee in id order: 101 (equipped), 2000 to 2008; the second page holds 2007 and 2008.
    const shop::ShopData& d = *s.w.resource<shop::ShopData>();
    EXPECT_EQ(shop::selected_id(s.state(), 3, d, s.profile(), false), 2007u);
    EXPECT_EQ(s.press(A{A::Sell{}}), Said("SOLD · +5", "trash"));
    EXPECT_EQ(s.state().inventory.page, 1u) << "the stored page stays";
    EXPECT_EQ(shop::selected_id(s.state(), 3, d, s.profile(), false), 2008u)
        << "the row names the item that moved up into it";
    EXPECT_EQ(s.press(A{A::Sell{}}), Said("SOLD · +5", "trash"));
    // Eight left, one page: the same row of the new last page is 101, which is worn.
    EXPECT_EQ(shop::selected_id(s.state(), 3, d, s.profile(), false), 101u);
    EXPECT_EQ(s.press(A{A::Sell{}}), Said("Unequip it first", "if_error"));
    EXPECT_EQ(s.state().inventory.page, 1u);
}

TEST(ShopActions, AButtonActsOncePerPressAndTheStartUpSaleOnce) {
    ShopWorld s;
    s.profile().owned.insert(100);
    s.tab(0);  // the default tab: the inventory pane, section 0, row 0 is item 100

    // Only a screenshot run queues the sale (VORL_PROFILE is set for the tests' runs).
    test_support::Sys start = add_system(s.w, &shop::sell_on_start);
    start.run();
    EXPECT_FALSE(s.w.contains_resource<shop::StartSale>()) << "no screenshot run";
    s.w.insert_resource(view::Shot{});
    const char* named = std::getenv("VORL_PROFILE");
    setenv("VORL_PROFILE", "/nonexistent/profile.txt", 1);
    start.run();
    if (named)
        setenv("VORL_PROFILE", named, 1);
    else
        unsetenv("VORL_PROFILE");
    ASSERT_TRUE(s.w.contains_resource<shop::StartSale>());

    s.act.run();
    EXPECT_FALSE(s.profile().owned.contains(100));
    EXPECT_EQ(s.profile().bounty, 1250u);
    s.act.run();
    s.act.run();
    EXPECT_EQ(s.profile().bounty, 1250u) << "it sells once";

    // A button held down does not repeat.
    s.w.increment_change_tick();
    const engine::Entity held = s.w.spawn(engine::ui::Interaction::Pressed, A{A::Section{3, 1}});
    s.act.run();
    s.state().inventory.section = 4;
    s.act.run();
    EXPECT_EQ(s.state().inventory.section, 4u);
    s.w.despawn(held);
}

}  // namespace
}  // namespace shop_test
