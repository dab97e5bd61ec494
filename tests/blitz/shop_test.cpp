// The upgrade purchase: prices by step, refusals, body armour and big magazines at purchase, the
// message, and the prices or honour that are not numbers.
#include <gtest/gtest.h>

#include <limits>

#include "blitz/blitz.hpp"

namespace vorl::blitz {
namespace {

// Armour, slot 2, gives absolute points per step; big magazines, slot 4, give shares that add up
// over the steps. The four prices differ, so a wrong step shows in the honor left.
Table shop_table() {
    Table t;
    t.upgrade_cost = {300, 400, 500, 600};
    t.upgrade_values[2] = {10, 20, 30, 40};
    t.upgrade_values[4] = {0.25f, 0.25f, 0.5f, 0.5f};
    return t;
}

TEST(BlitzShop, PricesRefusalsAndTheLastStep) {
    const Table t = shop_table();
    game::Vitals v;
    std::vector<game::Weapon> items;
    // One short of the first price. A refusal must leave both the honor and the level as they
    // were.
    Honor h{.honor = 299, .earned = 299};
    Purchase p = buy_upgrade(t, h, 0, v, items);
    EXPECT_FALSE(p.bought);
    EXPECT_EQ(p.message, "Weapon power needs 300 honor");
    EXPECT_EQ(h.honor, 299.0f);
    EXPECT_EQ(h.levels[0], 0);

    h.honor = 300;
    p = buy_upgrade(t, h, 0, v, items);
    EXPECT_TRUE(p.bought);
    EXPECT_EQ(p.message, "WEAPON POWER STEP 1 (-300 HONOR)");
    EXPECT_EQ(h.honor, 0.0f);
    // Spending lowers only the balance. The total earned keeps its 299, and raising the balance by
    // hand above did not touch it either.
    EXPECT_EQ(h.earned, 299.0f);
    EXPECT_EQ(h.levels[0], 1);

    h.honor = 10000;
    for (int step = 2; step <= 4; ++step) EXPECT_TRUE(buy_upgrade(t, h, 0, v, items).bought);
    EXPECT_EQ(h.honor, 10000.0f - 400 - 500 - 600);
    // 8500 honor would pay for more, so this refusal comes from the level: there is no fifth price
    // to look up.
    p = buy_upgrade(t, h, 0, v, items);
    EXPECT_FALSE(p.bought);
    EXPECT_EQ(p.message, "Weapon power is at its last step");
    EXPECT_EQ(h.honor, 10000.0f - 400 - 500 - 600);
    EXPECT_EQ(h.levels[0], 4);
    EXPECT_EQ(h.levels[1], 0);
}

TEST(BlitzShop, BodyArmourAndBigMagazinesActAtPurchase) {
    const Table t = shop_table();
    game::Vitals v{.hp = 100, .ap = 50, .max_hp = 100, .max_ap = 50};
    std::vector<game::Weapon> items = {{.item = 1, .reserve = 50}, {.item = 2, .reserve = 0}};
    Honor h{.honor = 100000};
    ASSERT_TRUE(buy_upgrade(t, h, 2, v, items).bought);
    EXPECT_EQ(v.hp, 110.0f);
    EXPECT_EQ(v.ap, 60.0f);
    EXPECT_EQ(v.max_hp, 110.0f);
    EXPECT_EQ(v.max_ap, 60.0f);
    ASSERT_TRUE(buy_upgrade(t, h, 2, v, items).bought);
    // Each purchase adds only its own step's value, to the current and the maximum figures alike:
    // 100 + 10 + 20 = 130, and for armour 50 + 10 + 20 = 80.
    EXPECT_EQ(v.hp, 130.0f);
    EXPECT_EQ(v.max_ap, 80.0f);

    ASSERT_TRUE(buy_upgrade(t, h, 4, v, items).bought);  // 50 x 1.25 / 1 = 62.5 rounds to 63
    EXPECT_EQ(items[0].reserve, 63u);
    // Set back to 50 so that the second step gives a whole number. The reserve is scaled by the
    // new total over the old one, since the first step's 1.25 is already in it: 50 x 1.5 / 1.25 =
    // 60.
    items[0].reserve = 50;
    ASSERT_TRUE(buy_upgrade(t, h, 4, v, items).bought);  // 50 x 1.5 / 1.25
    EXPECT_EQ(items[0].reserve, 60u);
    EXPECT_EQ(items[1].reserve, 0u);
    EXPECT_EQ(v.hp, 130.0f);
}

TEST(BlitzShop, BotsBuyTheFirstSlotTheyCanPayInTheirOrder) {
    const Table t = shop_table();
    game::Vitals v;
    std::vector<game::Weapon> items;
    Honor h{.honor = 300};
    auto p = bot_purchase(t, h, v, items);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->message, "BODY ARMOUR STEP 1 (-300 HONOR)");
    EXPECT_FALSE(bot_purchase(t, h, v, items));  // 0 honour left

    // 350 is not enough for the first choice, and the bot does not save up for it: it takes the
    // next slot in its order that it can pay.
    h = Honor{.honor = 350, .levels = {0, 0, 1, 0, 0, 0}};  // armour step 2 costs 400
    p = bot_purchase(t, h, v, items);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->message, "WEAPON POWER STEP 1 (-300 HONOR)");

    // Armour is at its last step, and second steps in slots 0 and 1 cost 400, so the first slot in
    // the order that 300 can pay is 4.
    h = Honor{.honor = 300, .levels = {1, 1, 4, 0, 0, 0}};  // then rapid fire, big magazines
    p = bot_purchase(t, h, v, items);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->message, "BIG MAGAZINES STEP 1 (-300 HONOR)");
    EXPECT_EQ(h.levels, (std::array<std::uint8_t, 6>{1, 1, 4, 0, 1, 0}));
}

TEST(BlitzShop, APriceOrHonourThatIsNotANumberIsRefused) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float price;
        float honor;
    };
    // A comparison with NaN is false whichever way it is put, so a plain test for too little honor
    // would let the first two rows through. A price of minus infinity would pass as cheap, and
    // infinite honor would never run down; both are refused too.
    for (const Case& c :
         std::initializer_list<Case>{{nan, 500}, {300, nan}, {-inf, 500}, {300, inf}}) {
        Table t = shop_table();
        t.upgrade_cost[0] = c.price;
        game::Vitals v;
        std::vector<game::Weapon> items;
        Honor h{.honor = c.honor};
        EXPECT_FALSE(buy_upgrade(t, h, 0, v, items).bought) << c.price << ' ' << c.honor;
        EXPECT_EQ(h.levels[0], 0);
    }
}

}  // namespace
}  // namespace vorl::blitz
