// The honour arithmetic of the table: starting honour, the income step and amount by team size,
// and the share of a victim's honour that a kill pays, with the divisors that would pay endless
// honour.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "blitz/blitz.hpp"
#include "engine/log.hpp"

namespace vorl::blitz {
namespace {

TEST(BlitzHonor, StartingHonorAndIncome) {
    Table t;
    t.start_honor = 100;
    t.auto_inc_honor = 10;
    t.auto_inc_honor_sec = 20;
    EXPECT_EQ(starting_honor(t, 0), 100.0f);
    EXPECT_EQ(starting_honor(t, 30), 115.0f);
    EXPECT_EQ(income_step(t), 20.0f);
    t.auto_inc_honor_sec = 0;
    EXPECT_FLOAT_EQ(income_step(t), 0.1f);
    t.auto_inc_honor_sec = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(income_step(t), 0.1f);

    t.leave_auto_inc_honor = {30, 20};  // a team of 3 takes 30, of 2 takes 20
    struct Case {
        std::size_t team;
        float want;
    };
    for (const Case& c : std::initializer_list<Case>{{0, 10}, {1, 10}, {2, 20}, {3, 30}, {4, 10}})
        EXPECT_EQ(income_amount(t, c.team), c.want) << c.team;
}

TEST(BlitzHonor, ADivisorOfZeroOrBelowPaysNothingAndIsReportedOnce) {
    engine::LogCapture capture;
    engine::capture_log_lines(&capture);
    bool logged = false;
    EXPECT_EQ(earned_share(120, 4, "singleTotalDiv", logged), 30.0f);
    EXPECT_FALSE(logged);
    for (float divisor : {0.0f, -0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        const float share = earned_share(120, divisor, "singleTotalDiv", logged);
        EXPECT_EQ(share, 0.0f) << divisor;
        EXPECT_TRUE(std::isfinite(share));
    }
    engine::capture_log_lines(nullptr);
    EXPECT_TRUE(logged);
    const std::string lines = capture.err + capture.out;
    EXPECT_NE(lines.find("singleTotalDiv"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("singleTotalDiv"), lines.rfind("singleTotalDiv")) << lines;
}

}  // namespace
}  // namespace vorl::blitz
