// Buying, selling and equipping against a table of profiles, with the refusal texts.
#include <limits>

#include "fixture.hpp"

namespace shop_test {
namespace {

// Largest value a 32-bit bounty can hold. The overflow test places bounties just below it.
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// Starting profile for the rules tests: 101 sits in slot 0, 201 in both slots 1 and 2, and the 0
// entries are empty slots. Both items are owned too, so a test that equips something else has to
// add it to `owned` first.
profile::Profile player(std::uint32_t bounty, std::uint64_t xp = 0) {
    profile::Profile p;
    p.bounty = bounty;
    p.xp = xp;
    p.equipped = {101, 201, 201, 0, 0, 0, 0, 0, 0};
    p.owned = {101, 201};
    return p;
}

// The rows that break two rules at once pin the order of the checks. Item 101 is owned and not
// sold, and gets "Not for sale"; item 200 with 10 bounty and 0 xp is both too high in level and
// too dear, and gets "Level too low".
TEST(ShopRules, BuyingChecksPriceOwnershipLevelAndBountyInThatOrder) {
    const shop::ShopData d = catalogue();
    struct Case {
        const char* what;
        std::uint32_t id;
        std::uint32_t bounty;
        std::uint64_t xp;
        std::optional<std::string> refusal;
        std::uint32_t bounty_after;
    };
    // The prices show in the accepted rows: 2000 - 1500 makes item 100 cost 500, and 5000 - 3800
    // makes item 200 cost 1200. The rows at 500 and 499 bounty then sit on both sides of the price
    // limit, as those at 99 and 100 xp do for the level.
    const Case cases[] = {
        {"enough bounty", 100, 2000, 0, std::nullopt, 1500},
        {"the whole bounty", 100, 500, 0, std::nullopt, 0},
        {"one bounty short", 100, 499, 0, "Not enough bounty", 499},
        {"owned", 201, 5000, 0, "Already owned", 5000},
        {"owned and not sold", 101, 5000, 0, "Not for sale", 5000},
        {"not sold", 900, 5000, 0, "Not for sale", 5000},
        {"level 1 at 99 xp", 200, 5000, 99, "Level too low", 5000},
        {"level 2 at 100 xp", 200, 5000, 100, std::nullopt, 3800},
        {"level before bounty", 200, 10, 0, "Level too low", 10},
    };
    for (const Case& c : cases) {
        profile::Profile p = player(c.bounty, c.xp);
        const profile::Profile before = p;
        EXPECT_EQ(shop::try_buy(p, d.items.at(c.id)), c.refusal) << c.what;
        EXPECT_EQ(p.bounty, c.bounty_after) << c.what;
        // A refused purchase must leave the whole profile as it was, so it is compared with the
        // copy taken before the call, not just by its bounty.
        if (c.refusal) {
            EXPECT_EQ(p, before) << c.what;
        } else {
            EXPECT_TRUE(p.owned.contains(c.id)) << c.what;
            EXPECT_EQ(p.equipped, before.equipped) << c.what << ": buying does not equip";
        }
    }
}

TEST(ShopRules, SellingNeedsAnOwnedUnequippedBoughtItem) {
    const shop::ShopData d = catalogue();
    struct Case {
        const char* what;
        std::uint32_t id;
        std::optional<std::string> refusal;
    };
    // One profile is shared by all rows, and each refused row breaks a single rule: 400 is left
    // out of `owned`, 201 is in two slots from player(), 500 is put on the chest, and 300 is owned
    // but also has a rental entry.
    profile::Profile p = player(1000);
    p.owned.insert({100, 300, 500});
    p.equipped[profile::Chest] = 500;
    p.rented[300] = 4000000000;
    const Case cases[] = {
        {"owned", 100, std::nullopt},
        {"not owned", 400, "Not owned"},
        {"equipped in two slots", 201, "Unequip it first"},
        {"equipped clothing", 500, "Unequip it first"},
        {"rented", 300, "A rental cannot be sold"},
    };
    for (const Case& c : cases) {
        // Every row sells from its own copy, so the sale of 100 cannot affect the rows after it.
        profile::Profile q = p;
        // can_sell must give the same answer as the sale itself. It runs first on the same copy,
        // so a change made by it would also show in the comparison with `p` below.
        EXPECT_EQ(shop::can_sell(q, d.items.at(c.id)), c.refusal) << c.what;
        EXPECT_EQ(shop::try_sell(q, d.items.at(c.id)), c.refusal) << c.what;
        if (c.refusal) {
            EXPECT_EQ(q, p) << c.what;
        } else {
            // For item 100, which sells for 250, this means 1000 + 250 = 1250.
            EXPECT_EQ(q.bounty, 1000 + d.items.at(c.id).sell) << c.what;
            EXPECT_FALSE(q.owned.contains(c.id)) << c.what;
        }
    }
}

TEST(ShopRules, QuestItemsSellOneAtATimeAndACountOfZeroIsNotHeld) {
    // Copied by value, because the catalogue is a temporary that is gone at the end of this
    // statement; a reference into it would dangle.
    const shop::Item gem = catalogue().items.at(900);
    // Item 900 is never put in `owned`: for a quest item the count in `quest_items` decides
    // whether it is held.
    profile::Profile p = player(0);
    p.quest_items[900] = 3;
    EXPECT_EQ(shop::try_sell(p, gem), std::nullopt);
    EXPECT_EQ(p.quest_items.at(900), 2u);
    EXPECT_EQ(p.bounty, 75u);
    EXPECT_EQ(shop::try_sell(p, gem), std::nullopt);
    EXPECT_EQ(shop::try_sell(p, gem), std::nullopt);
    EXPECT_FALSE(p.quest_items.contains(900)) << "a count of 1 sold removes the entry";
    EXPECT_EQ(shop::try_sell(p, gem), "Not owned");
    // Three sales at 75 each make 225, and the refused fourth adds nothing.
    EXPECT_EQ(p.bounty, 225u);

    // A stored count of 0 is nothing to sell: no wrap to the largest count.
    p.quest_items[900] = 0;
    EXPECT_EQ(shop::can_sell(p, gem), "Not owned");
    EXPECT_EQ(shop::try_sell(p, gem), "Not owned");
    // The refusal leaves the zero entry in place. Only a sale that uses up the last piece erases
    // it.
    EXPECT_EQ(p.quest_items.at(900), 0u);
    EXPECT_EQ(p.bounty, 225u);
}

TEST(ShopRules, ASaleThatWouldOverflowTheBountyIsRefused) {
    const shop::Item blade = catalogue().items.at(100);  // sells for 250
    // kMax - 250 plus the sale price of 250 lands exactly on kMax. One more, as in `full`, would
    // give kMax + 1, which wraps to 0 in 32 bits.
    profile::Profile p = player(kMax - 250);
    p.owned.insert(100);
    profile::Profile full = p;
    full.bounty = kMax - 249;
    EXPECT_EQ(shop::try_sell(full, blade), std::string(shop::kBountyFull));
    EXPECT_TRUE(full.owned.contains(100)) << "the item stays";
    EXPECT_EQ(full.bounty, kMax - 249);
    EXPECT_EQ(shop::try_sell(p, blade), std::nullopt) << "up to the largest bounty exactly";
    EXPECT_EQ(p.bounty, kMax);
}

// Slots are numbered from 0, and the rows use melee 0, primary 1, secondary 2, item 3, head 4 and
// chest 5. Slots 0 and 2 refuse to be emptied; 3 and 5 allow it.
TEST(ShopRules, EquippingNeedsOwnershipAndTheFitAndOnlyClothesComeOff) {
    const shop::ShopData d = catalogue();
    profile::Profile p = player(0);
    p.owned.insert({100, 200, 300, 400, 401, 500});
    struct Case {
        const char* what;
        std::size_t slot;
        std::optional<std::uint32_t> id;  // none: take off
        bool woman;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"a blade in the melee slot", 0, 100, false, std::nullopt},
        {"a gun in the secondary slot", 2, 200, false, std::nullopt},
        {"a blade in the primary slot", 1, 100, false, "Does not fit this slot"},
        {"not owned", 1, 999, false, "Not owned"},
        {"a man's helmet on a man", 4, 400, false, std::nullopt},
        {"a man's helmet on a woman", 4, 400, true, "Does not fit this slot"},
        {"a woman's helmet on a man", 4, 401, false, "Does not fit this slot"},
        {"a woman's helmet on a woman", 4, 401, true, std::nullopt},
        {"a helmet on the chest", 5, 400, false, "Does not fit this slot"},
        {"empty melee", 0, std::nullopt, false, "This slot cannot be empty"},
        {"empty secondary", 2, std::nullopt, false, "This slot cannot be empty"},
        {"empty item slot", 3, std::nullopt, false, std::nullopt},
        {"empty chest", 5, std::nullopt, false, std::nullopt},
    };
    // A ranged item would fit slot 1, so missing ownership is the only reason left to refuse it.
    shop::Item stranger = item(999, "range", "range", 1);
    for (const Case& c : cases) {
        profile::Profile q = p;
        q.equipped[c.slot] = 7;  // something to replace or take off
        // A null item asks try_equip to take off what the slot holds.
        const shop::Item* target =
            !c.id ? nullptr : (*c.id == 999 ? &stranger : &d.items.at(*c.id));
        EXPECT_EQ(shop::try_equip(q, c.slot, target, c.woman), c.refusal) << c.what;
        // After a refusal the marker 7 must still be there. After a success the slot holds the new
        // id, or 0 when it was emptied.
        EXPECT_EQ(q.equipped[c.slot], c.refusal ? 7 : c.id.value_or(0)) << c.what;
    }
    // A slot past the nine is no slot.
    profile::Profile r = p;
    // The valid slots are 0 to 8. Item 100 is owned here, so the refusal comes from the slot
    // alone.
    EXPECT_EQ(shop::try_equip(r, 9, &d.items.at(100), false), "Does not fit this slot");
    EXPECT_EQ(r, p);
    // No level check, and the same gun may sit in both ranged slots.
    profile::Profile q = player(0, 0);
    q.owned.insert(200);
    // With 0 xp this gun cannot be bought, as the buying test shows, but once owned it can be
    // worn. The second call must not clear slot 1.
    EXPECT_EQ(shop::try_equip(q, 1, &d.items.at(200), false), std::nullopt);
    EXPECT_EQ(shop::try_equip(q, 2, &d.items.at(200), false), std::nullopt);
    EXPECT_EQ(q.equipped[1], 200u);
    EXPECT_EQ(q.equipped[2], 200u);
}

// For melee, range and custom items the slot word is ignored, hence the "x". For equip items it
// must match the section, including its case. Sex 'a' fits both, 'f' only a woman, and 'm' only a
// man; an unknown letter such as 'x' counts as a man's.
TEST(ShopRules, TheFitRuleComparesKindAndSlotWordsExactly) {
    struct Case {
        const char* kind;
        const char* slot;
        char32_t sex;
        std::size_t section;
        bool man, woman;
    };
    const Case cases[] = {
        {"melee", "x", U'a', 0, true, true},      {"range", "x", U'a', 1, true, true},
        {"range", "x", U'a', 2, true, true},      {"range", "x", U'a', 0, false, false},
        {"custom", "x", U'a', 3, true, true},     {"equip", "head", U'a', 4, true, true},
        {"equip", "Head", U'a', 4, false, false}, {"equip", "feet", U'a', 8, true, true},
        {"equip", "feet", U'a', 7, false, false}, {"quest", "quest", U'a', 9, true, true},
        {"Melee", "x", U'a', 0, false, false},    {"equip", "legs", U'f', 7, false, true},
        {"equip", "legs", U'm', 7, true, false},  {"equip", "legs", U'x', 7, true, false},
    };
    for (const Case& c : cases) {
        const shop::Item it = item(1, c.kind, c.slot, 1, 0, 0, c.sex);
        EXPECT_EQ(shop::item_fits(it, c.section, false), c.man) << c.kind << " " << c.slot;
        EXPECT_EQ(shop::item_fits(it, c.section, true), c.woman) << c.kind << " " << c.slot;
    }
}

// Parsing and choosing a section are separate steps. "10" parses to 10, and only then do both
// section functions fall back to 0. They also differ: 2 and 9 are kept for the inventory but give
// 0 for the shop.
TEST(ShopRules, EnvironmentNumbersAndTheSectionsTheyOpen) {
    struct Case {
        std::optional<std::string_view> text;
        std::optional<std::size_t> number;
        std::size_t shop, inventory;
    };
    // An optional plus sign and digits are accepted. A space on either side, a minus sign or a
    // number too large for the type gives no number at all, not a partial or wrapped one.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 0, 0},
        {"", std::nullopt, 0, 0},
        {"+", std::nullopt, 0, 0},
        {"-1", std::nullopt, 0, 0},
        {" 4", std::nullopt, 0, 0},
        {"4 ", std::nullopt, 0, 0},
        {"four", std::nullopt, 0, 0},
        {"+4", 4, 4, 4},
        {"2", 2, 0, 2},
        {"8", 8, 8, 8},
        {"9", 9, 0, 9},
        {"10", 10, 0, 0},
        {"99999999999999999999999", std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string shown(c.text.value_or("(unset)"));
        EXPECT_EQ(shop::parse_env_index(c.text), c.number) << shown;
        EXPECT_EQ(shop::shop_section_of(c.number), c.shop) << shown;
        EXPECT_EQ(shop::inventory_section_of(c.number), c.inventory) << shown;
    }
}

}  // namespace
}  // namespace shop_test
