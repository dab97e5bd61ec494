// How joiners are named, equipped and placed on the host.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.hpp"
#include "net/match/detail/remote.hpp"

namespace vorl::net {
namespace {

TEST(Joiner, NamesAreCleanedCutAndMadeUnique) {
    struct Case {
        std::string hello, shown;
    };
    const std::vector<Case> cases = {
        {"   ", "Player"},
        {"", "Player"},
        {"abcdefghijklmnopqrstuvwxyzabcd", "abcdefghijklmnopqrst"},
        {"a\tb\nc", "abc"},
        {"\xC2\xA0"
         "Ann"
         "\xC2\xA0",
         "Ann"},  // no-break spaces at the ends
        {"\xC2\x85"
         "Bo",
         "Bo"},                                      // a C1 control character
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // two-byte characters count once
    };
    for (const Case& c : cases) EXPECT_EQ(sanitize_name(c.hello), c.shown) << c.hello;
    // Twenty characters, then trimmed: the spaces kept among the first twenty go too.
    EXPECT_EQ(sanitize_name(std::string(19, 'x') + "   yy"), std::string(19, 'x'));

    // unique_name also records the name it hands out in the list, which is why the same call gives
    // Player, then Player 2, then Player 3. Numbering after a clash starts at 2.
    std::vector<std::string> taken = {"Host"};
    EXPECT_EQ(unique_name("Host", taken), "Host 2");
    EXPECT_EQ(unique_name("Player", taken), "Player");
    EXPECT_EQ(unique_name("Player", taken), "Player 2");
    EXPECT_EQ(unique_name("Player", taken), "Player 3");
}

TEST(Joiner, ItemsTheHostCannotShowAreDropped) {
    const auto& data = net_test::sample_data();
    // The ids come in signed, so -1 has to go before the result becomes unsigned; 999 and 0 are
    // dropped too. The ids that remain keep their order.
    EXPECT_EQ(known_items({static_cast<std::int32_t>(net_test::kPistols), 999, -1, 0,
                           static_cast<std::int32_t>(net_test::kKatana)},
                          data),
              (std::vector<std::uint32_t>{net_test::kPistols, net_test::kKatana}));
}

TEST(Joiner, TheSpawnPointFarthestFromEveryone) {
    const std::vector<level::SpawnPoint> points = {
        {{0, 0, 0}, {0, 0, -1}}, {{20, 0, 0}, {1, 0, 0}}, {{-20, 0, 0}, {0, 0, 1}}};
    // The one player stands at x = -19, which is 19, 39 and 1 away from the three points, so the
    // second wins. The result sits 0.1 above the point.
    Placement p = choose_spawn(points, {{-19, 0, 0}});
    EXPECT_EQ(p.position, glm::vec3(20, 0.1f, 0));
    EXPECT_FLOAT_EQ(p.yaw, std::atan2(-1.0f, -0.0f));
    // Nobody there: the last point; no points: the middle of the map.
    EXPECT_EQ(choose_spawn(points, {}).position, glm::vec3(-20, 0.1f, 0));
    // The sign of the zero counts here: atan2(-0, -1) is minus pi, while a positive zero would
    // give plus pi and fail the comparison.
    EXPECT_FLOAT_EQ(choose_spawn(points, {}).yaw, std::atan2(-0.0f, -1.0f));
    EXPECT_EQ(choose_spawn({}, {{1, 2, 3}}).position, glm::vec3(0, 0.1f, 0));
    EXPECT_EQ(choose_spawn({}, {}).yaw, 0.0f);
}

TEST(Joiner, ARecordsIntentSwitchesOnlyToAnotherSlotThatExists) {
    game::Loadout loadout;
    loadout.weapons.resize(2);
    loadout.current = 0;
    Record r;
    // Pitch is clamped, so -2.0 comes out as -1.3. The hand becomes a switch only if it differs
    // from the current slot and lies below the slot count: of 1, 0 and 2, only 1 switches.
    r.intent.pitch = -2.0f;
    r.hand = 1;
    EXPECT_EQ(intent_of(r, loadout).switch_to, std::optional<std::size_t>(1));
    EXPECT_FLOAT_EQ(intent_of(r, loadout).pitch, -1.3f);
    r.hand = 0;
    EXPECT_EQ(intent_of(r, loadout).switch_to, std::nullopt);
    r.hand = 2;
    EXPECT_EQ(intent_of(r, loadout).switch_to, std::nullopt);
}

}  // namespace
}  // namespace vorl::net
