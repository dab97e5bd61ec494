// The reward of a finished match over a table of results: minutes, the MVP factors, the medal
// cap, the two minimums and settings that would turn an amount negative or not a number.
#include <gtest/gtest.h>

#include <limits>

#include "blitz/blitz.hpp"

namespace vorl::blitz {
namespace {

Table reward_table() {
    Table t;
    t.base_exp = 10;
    t.base_bounty = 20;
    t.win_mvp_bonus = {0.5f, 0.5f, 1.0f};
    t.lose_mvp_bonus = {0.2f, 0.2f, 0.5f};
    t.minute_bonus_medal = 1;
    t.minute_bonus_medal_max = 5;
    t.winner_medal = 3;
    t.loser_medal = 1;
    return t;
}

TEST(BlitzReward, AmountsByResultAndMvp) {
    struct Case {
        float time;
        bool victory, mvp;
        std::uint32_t minutes, xp, bounty, medals;
    };
    for (const Case& c : std::initializer_list<Case>{
             {630, true, true, 10, 150, 300, 16},  // medals (1 + 1) x (min(10, 5) + 3)
             {630, true, false, 10, 100, 200, 8},  // no MVP: no factor
             {630, false, true, 10, 120, 240, 9},  // draw or defeat as MVP: 1.5 x (5 + 1)
             {120, false, false, 2, 20, 40, 3},    // under the medal cap
             {120, false, true, 2, 24, 48, 5},     // 1.5 x 3 = 4.5 rounds away from zero
             {59.9f, true, true, 0, 0, 0, 6}}) {   // only the medal formula pays
        const Outcome o = reward_outcome(reward_table(), c.time, c.victory, c.mvp, 50);
        EXPECT_FALSE(o.note) << c.time;
        EXPECT_EQ(o.minutes, c.minutes) << c.time;
        EXPECT_EQ(o.xp, c.xp) << c.time << c.victory << c.mvp;
        EXPECT_EQ(o.bounty, c.bounty) << c.time << c.victory << c.mvp;
        EXPECT_EQ(o.medals, c.medals) << c.time << c.victory << c.mvp;
        EXPECT_EQ(o.victory, c.victory);
        EXPECT_EQ(o.mvp, c.mvp);
    }
}

TEST(BlitzReward, MinimumsRefuseAndBadSettingsPayNothing) {
    Table t = reward_table();
    t.min_time = 60;
    t.min_honor = 100;
    Outcome o = reward_outcome(t, 59, true, true, 500);
    EXPECT_EQ(o.note, "needs 60 s of play");
    EXPECT_EQ(o.xp + o.bounty + o.medals, 0u);
    EXPECT_TRUE(o.victory);
    EXPECT_TRUE(o.mvp);
    o = reward_outcome(t, 600, true, false, 99.5f);
    EXPECT_EQ(o.note, "needs 100 honor");
    EXPECT_EQ(o.minutes, 10u);
    EXPECT_EQ(o.xp + o.bounty + o.medals, 0u);

    t = reward_table();
    t.base_exp = -10;
    t.base_bounty = std::numeric_limits<float>::quiet_NaN();
    t.minute_bonus_medal_max = std::numeric_limits<float>::quiet_NaN();  // no cap
    o = reward_outcome(t, 630, true, false, 0);
    EXPECT_EQ(o.xp, 0u);
    EXPECT_EQ(o.bounty, 0u);
    EXPECT_EQ(o.medals, 13u);
    EXPECT_EQ(reward_outcome(t, -5, true, false, 0).minutes, 0u);
    EXPECT_EQ(reward_outcome(t, 1e30f, true, false, 0).minutes, 4294967295u);
}

}  // namespace
}  // namespace vorl::blitz
