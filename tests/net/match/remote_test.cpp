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
        // The last control of each range goes; blanks inside stay.
        {"a\x1F"
         "b\x7F"
         "c\xC2\x9F"
         "d e",
         "abcd e"},
        // White space beyond ASCII at the ends: U+2000, U+200A, U+2028, U+2029, U+202F,
        // U+205F, U+3000, U+1680; the zero-width space U+200B is none.
        {"\xE2\x80\x80\xE2\x80\xA8\xE2\x80\xAF\xE3\x80\x80"
         "Cy"
         "\xE2\x80\x8A\xE2\x80\xA9\xE2\x81\x9F\xE1\x9A\x80",
         "Cy"},
        {"\xE2\x80\x8B"
         "Di",
         "\xE2\x80\x8B"
         "Di"},
    };
    for (const Case& c : cases) EXPECT_EQ(sanitize_name(c.hello), c.shown) << c.hello;
    // Twenty characters, then trimmed: the spaces kept among the first twenty go too.
    EXPECT_EQ(sanitize_name(std::string(19, 'x') + "   yy"), std::string(19, 'x'));

    std::vector<std::string> taken = {"Host"};
    EXPECT_EQ(unique_name("Host", taken), "Host 2");
    EXPECT_EQ(unique_name("Player", taken), "Player");
    EXPECT_EQ(unique_name("Player", taken), "Player 2");
    EXPECT_EQ(unique_name("Player", taken), "Player 3");
}

TEST(Joiner, ItemsTheHostCannotShowAreDropped) {
    const auto& data = net_test::sample_data();
    EXPECT_EQ(known_items({static_cast<std::int32_t>(net_test::kPistols), 999, -1, 0,
                           static_cast<std::int32_t>(net_test::kKatana)},
                          data),
              (std::vector<std::uint32_t>{net_test::kPistols, net_test::kKatana}));
}

// The look-up of an item's model is by its name in lower case, whatever letters it has.
TEST(Joiner, AnItemsModelIsFoundByItsLowerCaseName) {
    actor::ActorData data;
    const auto item = [&](std::uint32_t id, std::optional<std::string> mesh, bool weapon) {
        actor::ItemDef def;
        def.id = id;
        def.mesh_name = std::move(mesh);
        if (weapon) def.weapon = actor::WeaponDef{};
        data.catalogue.items[id] = def;
    };
    item(1, "AZ_Blade", true);
    item(2, "az_blade", false);  // not a weapon
    item(3, std::nullopt, true);
    item(4, "Bow", true);  // no such model
    data.catalogue.weapon_models["az_blade"] = actor::WeaponModel{"az_blade", "az.elu", 0, 0};
    EXPECT_EQ(known_items({1, 2, 3, 4}, data), (std::vector<std::uint32_t>{1}));
}

// A joiner's record moves its character at most `reach` towards where it wants, and never
// farther out of the map's box than 2 m sideways, 20 m up and 60 m down.
TEST(Joiner, AMoveStaysWithinItsReachAndNearTheMap) {
    col::MapCollision map;
    map.box_min = {-10, 0, -10};
    map.box_max = {10, 5, 10};
    const glm::vec3 from(0, 1, 0);
    EXPECT_EQ(bounded_position(from, {0, 1, 8}, 4.0f, &map), glm::vec3(0, 1, 4));
    EXPECT_EQ(bounded_position(from, {0, 1, 3}, 4.0f, &map), glm::vec3(0, 1, 3));
    EXPECT_EQ(bounded_position(from, {50, 50, -50}, 1000.0f, &map), glm::vec3(12, 25, -12));
    EXPECT_EQ(bounded_position(from, {-50, -100, 50}, 1000.0f, &map), glm::vec3(-12, -60, 12));
    // A map without faces bounds nothing.
    EXPECT_EQ(bounded_position(from, {50, 50, -50}, 1000.0f, nullptr), glm::vec3(50, 50, -50));
    const col::MapCollision empty;
    EXPECT_EQ(bounded_position(from, {50, 50, -50}, 1000.0f, &empty), glm::vec3(50, 50, -50));
}

TEST(Joiner, TheSpawnPointFarthestFromEveryone) {
    const std::vector<level::SpawnPoint> points = {
        {{0, 0, 0}, {0, 0, -1}}, {{20, 0, 0}, {1, 0, 0}}, {{-20, 0, 0}, {0, 0, 1}}};
    Placement p = choose_spawn(points, {{-19, 0, 0}});
    EXPECT_EQ(p.position, glm::vec3(20, 0.1f, 0));
    EXPECT_FLOAT_EQ(p.yaw, std::atan2(-1.0f, -0.0f));
    // Nobody there: the last point; no points: the middle of the map.
    EXPECT_EQ(choose_spawn(points, {}).position, glm::vec3(-20, 0.1f, 0));
    EXPECT_FLOAT_EQ(choose_spawn(points, {}).yaw, std::atan2(-0.0f, -1.0f));
    EXPECT_EQ(choose_spawn({}, {{1, 2, 3}}).position, glm::vec3(0, 0.1f, 0));
    EXPECT_EQ(choose_spawn({}, {}).yaw, 0.0f);
}

TEST(Joiner, ARecordsIntentSwitchesOnlyToAnotherSlotThatExists) {
    game::Loadout loadout;
    loadout.weapons.resize(2);
    loadout.current = 0;
    Record r;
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
