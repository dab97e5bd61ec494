// The two conditions of the blitzkrieg systems on bare worlds: the mode, a missing rules
// resource and a state left over from an earlier match.
#include <gtest/gtest.h>

#include "blitz/blitz.hpp"
#include "engine/world.hpp"

namespace vorl::blitz {
namespace {

TEST(BlitzConditions, OnlyTheBlitzkriegModeWithItsStateIsLive) {
    struct Case {
        std::optional<std::uint8_t> mode;  // none: no rules
        bool state;
        bool on;
        bool live;
    };
    for (const Case& c : std::initializer_list<Case>{{session::Blitzkrieg, true, true, true},
                                                     {session::Blitzkrieg, false, true, false},
                                                     {session::Quest, true, false, false},
                                                     {session::Clanwar, false, false, false},
                                                     {std::nullopt, true, false, false}}) {
        engine::World w;
        if (c.mode) w.insert_resource(session::Rules{.mode = *c.mode});
        if (c.state) w.insert_resource(Blitz{});
        EXPECT_EQ(engine::Condition(&on).eval(w), c.on) << int(c.mode.value_or(255)) << c.state;
        EXPECT_EQ(engine::Condition(&live).eval(w), c.live) << int(c.mode.value_or(255)) << c.state;
    }
}

}  // namespace
}  // namespace vorl::blitz
