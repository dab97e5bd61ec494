// The shop order, the lists of the two pages with their pages and selection, and the texts.
#include "fixture.hpp"

namespace shop_test {
namespace {

TEST(ShopOrder, LevelThenPriceThenId) {
    shop::ShopData d;
    for (shop::Item it : {
             item(7, "melee", "melee", 500, 0, 1), item(3, "melee", "melee", 300, 0, 1),
             item(9, "melee", "melee", 100, 0, 2), item(5, "melee", "melee", 300, 0, 1),
             item(1, "melee", "melee", 900, 0, 0),
             item(2, "melee", "melee", std::nullopt, 0, 0),  // not for sale: not listed
         })
        d.items[it.id] = it;
    // Item 1 leads despite the highest price because its level is lowest, and 9 comes last despite
    // the lowest. Items 3 and 5 tie on level and price, so the id decides; 7 follows them at 500.
    order(d);
    EXPECT_EQ(d.for_sale, (std::vector<std::uint32_t>{1, 3, 5, 7, 9}));
    // No price goes before a price of the same level.
    EXPECT_TRUE(shop::order_cmp(d.items.at(2), d.items.at(1)));
    EXPECT_FALSE(shop::order_cmp(d.items.at(1), d.items.at(2)));
    // An item must not go before itself: std::stable_sort needs a strict ordering.
    EXPECT_FALSE(shop::order_cmp(d.items.at(3), d.items.at(3)));
}

TEST(ShopLists, EachPageListsItsSection) {
    const shop::ShopData d = catalogue();
    profile::Profile p;
    // Item 101 has no price, so owning it is the one way it gets into a list.
    p.owned = {101, 200, 400, 401, 777};   // 777: not in the catalogue
    p.quest_items = {{900, 2}, {901, 1}};  // 901: not in the catalogue
    struct Case {
        std::uint8_t tab;
        std::size_t section;
        bool woman;
        std::vector<std::uint32_t> ids;
    };
    // Tab 2 lists what is for sale, tab 3 what the profile owns, and tab 0 gives the same quest
    // list as tab 3. Inventory sections 1 and 2 both take ranged weapons. From section 3 on, the
    // equipment slots start with entry 0, which stands for wearing nothing. Head items are
    // filtered by sex, so 400 and 401 do not appear together.
    const Case cases[] = {
        {2, 0, false, {100}},   {2, 1, false, {201, 200}},  // by level first
        {2, 4, false, {400}},   {2, 4, true, {401}},       {2, 9, false, {}},
        {3, 0, false, {101}},  // no empty entry in the weapon slots
        {3, 2, false, {200}},   {3, 3, false, {0}},        {3, 4, false, {0, 400}},
        {3, 4, true, {0, 401}}, {3, 9, false, {900}},      {0, 9, false, {900}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shop::list_ids(c.tab, c.section, d, p, c.woman), c.ids)
            << int(c.tab) << "/" << c.section << (c.woman ? " woman" : " man");
}

TEST(ShopLists, PagesClampAndTheSelectionFollowsThePageInForce) {
    shop::ShopData d;
    for (std::uint32_t i = 1; i <= 11; ++i) {
        // With the price equal to the id and one common level, the shop order is 1 to 11, so
        // cutting the list to a count keeps the lowest ids.
        shop::Item it = item(i, "melee", "melee", i);
        it.attrs = {{"DAMAGE", std::to_string(i * 10)}};
        d.items[i] = it;
    }
    order(d);
    profile::Profile p;
    struct Case {
        std::size_t count;  // items listed
        std::size_t stored_page;
        std::optional<std::size_t> row;
        std::size_t page, pages;
        std::optional<std::uint32_t> selected;
    };
    // A page has 8 rows, and the selected entry is page * 8 + row. With 9 items, page 1 and row 0
    // give index 8, which is item 9; a stored page 5 is clamped to 1 and gives the same. With 11
    // items, page 1 and row 7 give index 15, past the end, so nothing is selected. An empty list
    // still counts as one page.
    const Case cases[] = {
        {0, 0, 0, 0, 1, std::nullopt},
        {0, 3, 0, 0, 1, std::nullopt},
        {8, 0, 7, 0, 1, 8},
        {9, 1, 0, 1, 2, 9},
        {9, 5, 0, 1, 2, 9},
        {11, 1, 7, 1, 2, std::nullopt},
        {11, 1, 2, 1, 2, 11},
        {11, 0, std::nullopt, 0, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        shop::ShopData part = d;
        part.for_sale.resize(c.count);
        shop::ShopState s;
        s.shop = {c.row, 0, c.stored_page};
        const shop::PageView v = shop::page_view(2, s, part, p, false);
        EXPECT_EQ(v.page, c.page) << c.count << " items, page " << c.stored_page;
        EXPECT_EQ(v.pages, c.pages) << c.count << " items";
        EXPECT_EQ(v.selected, c.selected) << c.count << " items, page " << c.stored_page;
        // The selection can also be asked for without building the view, and both ways have to
        // agree.
        EXPECT_EQ(shop::selected_id(s, 2, part, p, false), c.selected);
        // The statistic follows the list and not the selection: 11 items with no selected row
        // still give DAMAGE.
        EXPECT_EQ(v.stat_name, c.count ? "DAMAGE" : "");
        EXPECT_EQ(s.shop.page, c.stored_page) << "the view never writes back";
    }
    // The scale covers every fitting item of the catalogue, listed or not.
    shop::ShopData few = d;
    // Just item 1 with DAMAGE 10 stays listed, yet the scale is still the 110 of item 11.
    few.for_sale.resize(1);
    EXPECT_FLOAT_EQ(shop::page_view(2, shop::ShopState{}, few, p, false).stat_max, 110.0f);
    // With no fitting value the scale is 1 and not 0, which could not serve as a divisor for the
    // bars.
    EXPECT_FLOAT_EQ(shop::stat_max(d, 0, false, "SPEED"), 1.0f);
    EXPECT_FLOAT_EQ(shop::stat_max(d, 4, false, "DAMAGE"), 1.0f);
}

TEST(ShopLists, PagerWindow) {
    struct Case {
        std::size_t page, pages, start;
    };
    // Pages count from 0 and the window has five buttons with the current page in the middle where
    // possible: 6 of 10 starts at 6 - 2 = 4. Page 9 would start at 7 but is held at 10 - 5 = 5,
    // and with five pages or fewer the start is 0.
    for (const Case c : {Case{6, 10, 4}, Case{9, 10, 5}, Case{0, 3, 0}, Case{2, 3, 0},
                         Case{3, 7, 1}, Case{6, 7, 2}, Case{0, 1, 0}})
        EXPECT_EQ(shop::pager_start(c.page, c.pages), c.start) << c.page << " of " << c.pages;
}

TEST(ShopTexts, StateTextsOfRowsAndRentals) {
    profile::Profile p;
    p.equipped = {101, 201, 0, 0, 0, 0, 0, 0, 0};
    const std::uint64_t now = 1'000'000;
    // Each entry is an id with its end time in seconds. The time left is rounded up to whole
    // hours: 1 second shows as 1h, 86401 seconds as 1d 1h, and an end in the past as zero.
    p.rented = {
        {300, now + 1}, {301, now + 86400}, {302, now + 86401}, {303, now - 5}, {201, now + 60}};
    struct Case {
        std::uint8_t tab;
        std::size_t section;
        std::uint32_t id;
        const char* text;
    };
    // Item 201 sits in slot 1, so inventory section 0 does not count it as equipped and shows its
    // rental. Section 9 has no slot among the nine, so its entry 0 has no text.
    const Case cases[] = {
        {2, 5, 201, "EQUIPPED"},    // the ARMORY looks at every slot
        {3, 0, 201, "0d 1h left"},  // the inventory at the section's slot
        {3, 1, 201, "EQUIPPED"},    // equipped wins over the rental
        {3, 4, 0, "EQUIPPED"},      // the empty entry of an empty slot
        {3, 9, 0, ""},
        {3, 3, 300, "0d 1h left"},
        {3, 3, 301, "1d 0h left"},
        {3, 3, 302, "1d 1h left"},
        {3, 3, 303, "0d 0h left"},
        {3, 3, 999, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shop::state_text(c.tab, c.section, c.id, p, now), c.text) << c.id;
}

TEST(ShopTexts, AmountsDigitGroupsAndKindLabels) {
    struct Amount {
        const char* text;
        std::optional<float> value;
    };
    // Leading plus signs are skipped, then the digits and dots up to the first other character
    // must form one number. So "5/s for 3s" stops at the slash, while "1.2.3" is taken whole and
    // fails, and a minus sign gives no value.
    for (const Amount a :
         {Amount{"35", 35.0f}, Amount{"120 ms", 120.0f}, Amount{"+10", 10.0f},
          Amount{"++10", 10.0f}, Amount{"5/s for 3s", 5.0f}, Amount{"12.5%", 12.5f},
          Amount{".5", 0.5f}, Amount{"-3", std::nullopt}, Amount{"+", std::nullopt},
          Amount{"", std::nullopt}, Amount{"1.2.3", std::nullopt}, Amount{"FIRE", std::nullopt}})
        EXPECT_EQ(shop::parse_amount(a.text), a.value) << a.text;

    struct Group {
        std::int64_t value;
        const char* text;
    };
    // The sign is no part of the grouping, so -1000 has one comma. INT64_MIN has no positive
    // counterpart in 64 signed bits, so negating it as such would overflow.
    for (const Group g :
         {Group{0, "0"}, Group{999, "999"}, Group{1000, "1,000"}, Group{1234567, "1,234,567"},
          Group{-1500, "-1,500"}, Group{-1000, "-1,000"}, Group{100, "100"},
          Group{INT64_MIN, "-9,223,372,036,854,775,808"}})
        EXPECT_EQ(shop::group_digits(g.value), g.text) << g.value;

    // For equipment the label comes from the slot, for the other kinds from the kind itself.
    EXPECT_EQ(shop::kind_label(item(1, "custom", "custom", 1)), "ITEM");
    EXPECT_EQ(shop::kind_label(item(1, "melee", "melee", 1)), "MELEE");
    EXPECT_EQ(shop::kind_label(item(1, "range", "range", 1)), "RANGED");
    EXPECT_EQ(shop::kind_label(item(1, "quest", "quest", 1)), "QUEST ITEM");
    EXPECT_EQ(shop::kind_label(item(1, "equip", "head", 1)), "HEAD");
}

}  // namespace
}  // namespace shop_test
