// The detail panel's contents: title, kind line, state, actions, values and statistics.
#include "fixture.hpp"

namespace shop_test {
namespace {

// A fixed current time keeps the rental texts repeatable; only the distance from it matters.
constexpr std::uint64_t kNow = 1'000'000;

// A small catalogue and profile that tests alter before asking for a detail. It is a plain value,
// so a copy can be changed without touching the original.
struct Scene {
    shop::ShopData d = catalogue();
    profile::Profile p;
    Scene() {
        p.bounty = 1000;
        p.owned = {101, 201};
        // Indexed by slot: 101 is the melee weapon, 201 fills both gun slots, and 0 marks an empty
        // slot.
        p.equipped = {101, 201, 201, 0, 0, 0, 0, 0, 0};
        // Items 100 and 101 share DAMAGE and DELAY so that they can be compared; TYPE is a word
        // and exists on 100 only.
        d.items.at(100).attrs = {{"DAMAGE", "30"}, {"DELAY", "120 ms"}, {"TYPE", "SLASH"}};
        d.items.at(101).attrs = {{"DAMAGE", "35"}, {"DELAY", "150 ms"}};
        d.items.at(201).attrs = {{"DAMAGE", "20"}};
        d.items.at(900).desc = "A red gem.";
    }
    shop::Detail of(std::uint8_t tab, std::size_t section, std::optional<std::uint32_t> id) {
        return shop::detail(tab, section, id, d, p, false, kNow);
    }
};

// In the ARMORY the three values are the price, the sale value and the bounty left after buying.
// In the inventory they are the sale value, the current bounty and the bounty after selling.
std::vector<std::string> texts(const shop::Detail& d) {
    return {d.values[0].text, d.values[1].text, d.values[2].text};
}

TEST(ShopDetail, NoSelectionShowsTheDefaults) {
    Scene s;
    for (const std::uint8_t tab : {2, 3}) {
        const shop::Detail d = s.of(tab, 0, std::nullopt);
        EXPECT_EQ(d.title, "NO ITEMS");
        EXPECT_EQ(texts(d), (std::vector<std::string>{"-", "-", "-"}));
        EXPECT_EQ(d.values[2].colour, shop::palette::kDim);
        EXPECT_EQ(d.action, tab == 2 ? "BUY" : "EQUIP");
        EXPECT_EQ(d.action_colour, shop::palette::kFaint);
        EXPECT_FALSE(d.action_accent);
        EXPECT_EQ(d.sell_colour, shop::palette::kFaint);
        EXPECT_TRUE(d.stats.empty());
    }
    // The quest section has its own action text even when nothing is selected.
    EXPECT_EQ(s.of(3, 9, std::nullopt).action, "QUEST ITEM");
}

TEST(ShopDetail, ArmoryActionsAndValues) {
    struct Case {
        const char* what;
        std::uint32_t id;
        std::uint32_t bounty;
        std::uint64_t xp;
        const char* action;
        shop::Color colour;
        bool accent;
        std::vector<std::string> values;
        shop::Color after;
    };
    // The last value is bounty minus price: 1000 - 500 = 500, 400 - 500 = -100 and 10 - 1200 =
    // -1190. A negative result is shown in red, and "-" stands where no purchase is possible.
    const Case cases[] = {
        {"buyable",
         100,
         1000,
         0,
         "BUY",
         shop::palette::kDarkOnAccent,
         true,
         {"500", "250", "500"},
         shop::palette::kLabel},
        {"the whole bounty",
         100,
         500,
         0,
         "BUY",
         shop::palette::kDarkOnAccent,
         true,
         {"500", "250", "0"},
         shop::palette::kLabel},
        {"short of bounty",
         100,
         400,
         0,
         "NOT ENOUGH",
         shop::kRed,
         false,
         {"500", "250", "-100"},
         shop::kRed},
        {"owned",
         201,
         1000,
         0,
         "OWNED",
         shop::palette::kFaint,
         false,
         {"800", "400", "-"},
         shop::palette::kDim},
        {"level before bounty",
         200,
         10,
         0,
         "LEVEL 2",
         shop::kRed,
         false,
         {"1,200", "600", "-1,190"},
         shop::kRed},
        {"not sold",
         900,
         1000,
         0,
         "NOT SOLD",
         shop::palette::kFaint,
         false,
         {"-", "75", "-"},
         shop::palette::kDim},
    };
    for (const Case& c : cases) {
        Scene s;
        s.p.bounty = c.bounty;
        s.p.xp = c.xp;
        // Section 1 is passed for each case, even for the melee item 100, so the action and values
        // checked here follow the item id.
        const shop::Detail d = s.of(2, 1, c.id);
        EXPECT_EQ(d.action, c.action) << c.what;
        EXPECT_EQ(d.action_colour, c.colour) << c.what;
        EXPECT_EQ(d.action_accent, c.accent) << c.what;
        EXPECT_EQ(texts(d), c.values) << c.what;
        EXPECT_EQ(d.values[2].colour, c.after) << c.what;
    }
    Scene s;
    s.p.bounty = 400;
    EXPECT_EQ(s.of(2, 0, 100).values[0].colour, shop::kRed) << "a price out of reach";
    // Exactly the price is enough: 500 against 500 is gold, while 400 was red.
    s.p.bounty = 500;
    EXPECT_EQ(s.of(2, 0, 100).values[0].colour, shop::palette::kGold);
    EXPECT_EQ(s.of(2, 0, 100).state, "");
    // Item 201 is both owned and equipped, and EQUIPPED wins.
    EXPECT_EQ(s.of(2, 1, 201).state, "EQUIPPED");
    s.p.owned.insert(100);
    EXPECT_EQ(s.of(2, 0, 100).state, "OWNED");
    EXPECT_EQ(s.of(2, 0, 100).sell_colour, shop::palette::kLabel);
}

TEST(ShopDetail, InventoryActions) {
    Scene s;
    s.p.owned.insert({400, 100, 300});
    struct Case {
        std::size_t section;
        // 0 is the list's empty entry, which is a real selection; nullopt would mean that nothing
        // is selected.
        std::optional<std::uint32_t> selected;
        std::uint32_t worn;
        const char* title;
        const char* action;
        shop::Color colour;
        bool accent;
    };
    // Slots 0 to 2 hold weapons and can be exchanged but not emptied, so a worn weapon reads
    // EQUIPPED. From slot 3 on, a worn item offers UNEQUIP, and so does the empty entry while
    // something is worn.
    const Case cases[] = {
        {4, 0, 0, "EMPTY SLOT", "EMPTY", shop::palette::kFaint, false},
        {4, 0, 400, "EMPTY SLOT", "UNEQUIP", shop::palette::kLabel, false},
        {4, 400, 400, "Item 400", "UNEQUIP", shop::palette::kLabel, false},
        {4, 400, 0, "Item 400", "EQUIP", shop::palette::kDarkOnAccent, true},
        {1, 201, 201, "Item 201", "EQUIPPED", shop::palette::kFaint, false},
        // The Item slot can be emptied, the secondary slot before it cannot.
        {3, 300, 300, "Item 300", "UNEQUIP", shop::palette::kLabel, false},
        {3, 300, 0, "Item 300", "EQUIP", shop::palette::kDarkOnAccent, true},
        {3, 0, 300, "EMPTY SLOT", "UNEQUIP", shop::palette::kLabel, false},
        {2, 201, 201, "Item 201", "EQUIPPED", shop::palette::kFaint, false},
        {0, 100, 101, "Item 100", "EQUIP", shop::palette::kDarkOnAccent, true},
        {9, 900, 0, "Item 900", "QUEST ITEM", shop::palette::kFaint, false},
    };
    for (const Case& c : cases) {
        Scene t = s;
        // There are nine slots, 0 to 8, so the quest section 9 has none and must not be used as an
        // index.
        if (c.section < 9) t.p.equipped[c.section] = c.worn;
        const shop::Detail d = t.of(3, c.section, c.selected);
        EXPECT_EQ(d.title, c.title) << c.section;
        EXPECT_EQ(d.action, c.action) << c.section << " " << c.title;
        EXPECT_EQ(d.action_colour, c.colour) << c.section << " " << c.title;
        EXPECT_EQ(d.action_accent, c.accent) << c.section << " " << c.title;
    }
    Scene t = s;
    t.p.equipped[4] = 400;
    EXPECT_EQ(t.of(3, 4, 0).equipped_line, "EQUIPPED: ITEM 400");
    EXPECT_EQ(t.of(3, 4, 400).equipped_line, "") << "the selected item is not its own neighbour";
    // Sale values: the sum after a sale, or "-" when it cannot be sold.
    EXPECT_EQ(texts(s.of(3, 0, 100)), (std::vector<std::string>{"250", "1,000", "1,250"}));
    // Item 101 is worn and cannot be sold, so its value of 10 is still shown but the sum is "-".
    EXPECT_EQ(texts(s.of(3, 0, 101)), (std::vector<std::string>{"10", "1,000", "-"}));
    EXPECT_EQ(s.of(3, 0, 101).sell_colour, shop::palette::kFaint);
    // 4294967100 + 250 is 4294967350, which is 55 above the largest 32-bit value of 4294967295.
    t.p.bounty = 4294967100;  // the sale would overflow the bounty
    EXPECT_EQ(t.of(3, 0, 100).values[2].text, "-");
}

TEST(ShopDetail, StatisticsAgainstTheEquippedItem) {
    Scene s;
    const shop::Detail d = s.of(2, 0, 100);
    ASSERT_EQ(d.stats.size(), 3u);
    EXPECT_EQ(d.kind_line, "MELEE · LEVEL 0 REQUIRED");
    EXPECT_EQ(d.equipped_line, "EQUIPPED: ITEM 101");
    const shop::StatRow& damage = d.stats[0];
    // 30 against the equipped item's 35.
    EXPECT_EQ(damage.diff, "-5");
    EXPECT_FALSE(damage.better);
    EXPECT_EQ(damage.mode, 1u);
    // The scale is the largest DAMAGE of the melee section: 35.
    EXPECT_FLOAT_EQ(damage.fill, 30.0f / 35.0f);
    // The equipped item has the section's largest value, so its reference mark is at 35 / 35.
    EXPECT_FLOAT_EQ(damage.ref_fill, 1.0f);
    const shop::StatRow& delay = d.stats[1];
    // 120 ms against 150 ms. The sign alone does not decide what is better; that depends on the
    // statistic.
    EXPECT_EQ(delay.diff, "-30");
    EXPECT_TRUE(delay.better) << "a shorter delay is better";
    EXPECT_EQ(d.stats[2].mode, 2u) << "a word is no number";
    EXPECT_EQ(d.stats[2].diff, "");

    // The equipped item itself: no neighbour, no differences, no reference.
    const shop::Detail own = s.of(3, 0, 101);
    EXPECT_EQ(own.equipped_line, "");
    // With nothing to compare against, better stays true and the mode drops to 0, so a row is not
    // marked as worse.
    for (const shop::StatRow& r : own.stats) {
        EXPECT_EQ(r.diff, "");
        EXPECT_TRUE(r.better);
        EXPECT_EQ(r.mode, 0u);
    }
    struct Diff {
        float cur, ref;
        const char* text;
    };
    // Halves round away from zero, so 2.5 gives +3 and -2.5 gives -3, while 0.4 becomes +0 with
    // its sign. Differences beyond the 32-bit integer range are clamped to its ends.
    for (const Diff x : {Diff{2.5f, 0.0f, "+3"}, Diff{0.0f, 2.5f, "-3"}, Diff{0.4f, 0.0f, "+0"},
                         Diff{3e10f, 0.0f, "+2147483647"}, Diff{-3e10f, 0.0f, "-2147483648"}})
        EXPECT_EQ(shop::signed_difference(x.cur, x.ref), x.text) << x.cur << " - " << x.ref;
}

TEST(ShopDetail, QuestItemsRestrictionsAndRentals) {
    Scene s;
    s.p.quest_items[900] = 4;
    const shop::Detail gem = s.of(3, 9, 900);
    EXPECT_EQ(gem.kind_line, "QUEST ITEM");
    EXPECT_EQ(gem.desc, "A red gem.");
    ASSERT_EQ(gem.stats.size(), 1u);
    EXPECT_EQ(gem.stats[0].label, "OWNED");
    EXPECT_EQ(gem.stats[0].value, "x4");
    EXPECT_EQ(gem.stats[0].mode, 2u);
    // A quest item that is missing from the profile counts as zero and still gets its OWNED row.
    s.p.quest_items.erase(900);
    EXPECT_EQ(s.of(2, 9, 900).stats[0].value, "x0");

    s.d.items.at(401).attrs = {{"ARMOUR", "12"}};
    s.p.owned.insert(401);
    // 25 hours in seconds, which is shown as 1d 1h.
    s.p.rented[401] = kNow + 3600 * 25;
    const shop::Detail hood = s.of(3, 4, 401);
    // The item's own attribute comes first, then the restriction, then the rental, so the indices
    // below depend on that order.
    ASSERT_EQ(hood.stats.size(), 3u);
    EXPECT_EQ(hood.stats[1].label, "RESTRICTION");
    EXPECT_EQ(hood.stats[1].value, "WOMEN ONLY");
    EXPECT_EQ(hood.stats[1].mode, 2u);
    EXPECT_TRUE(hood.stats[1].better);
    EXPECT_EQ(hood.stats[2].label, "RENTED");
    EXPECT_EQ(hood.stats[2].value, "1d 1h left");
    EXPECT_EQ(hood.state, "1d 1h left");
    // Item 400 is not rented, so the restriction is its last row.
    EXPECT_EQ(s.of(2, 4, 400).stats.back().value, "MEN ONLY");
    EXPECT_TRUE(s.of(2, 0, 100).stats.back().label != "RESTRICTION") << "anyone's item";
}

}  // namespace
}  // namespace shop_test
