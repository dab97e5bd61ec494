// The spawn table of a match and the choice of the farthest point.
#include "fixture.hpp"

namespace modes_test {
namespace {

using vorl::map::Dummy;
using P = modes::SpawnPoint;

TEST(FarthestSpot, TakesThePointWhoseNearestPositionIsFarthestTheLaterOnTies) {
    // Four points 10 m apart on the x axis, so x alone tells which one was chosen.
    const std::vector<P> line = {{{0, 0, 0}, {0, 0, -1}},
                                 {{10, 0, 0}, {0, 0, -1}},
                                 {{20, 0, 0}, {0, 0, -1}},
                                 {{30, 0, 0}, {0, 0, -1}}};
    struct Case {
        const char* what;
        std::vector<glm::vec3> positions;
        float x;
    } cases[] = {
        {"nobody: the last point", {}, 30},
        {"one at the start: the far end", {{0, 0, 0}}, 30},
        {"one at each end: a middle point, the later of the two", {{0, 0, 0}, {30, 0, 0}}, 20},
        {"the nearest counts, not the sum", {{29, 0, 0}, {31, 0, 0}, {-40, 0, 0}}, 0},
        {"height counts too", {{0, 50, 0}, {30, 0, 0}}, 0},
        {"a NaN position is passed over", {{NAN, 0, 0}, {30, 0, 0}}, 0},
    };
    // For each point the distance to its nearest position is taken, and the largest wins.
    // Positions at 0 and 30 give 0, 10, 10, 0: a tie that goes to the later point, 20. Positions
    // at 29, 31 and -40 give 29, 19, 9, 1, so 0 wins. With one position 50 up, the point at 0 has
    // min(50, 30) = 30; on the flat it would have 0 and lose.
    for (const Case& c : cases)
        EXPECT_EQ(modes::farthest_spot(line, c.positions).position.x, c.x) << c.what;
    // A lone point is returned even when someone stands right on it.
    EXPECT_EQ(modes::farthest_spot({line[1]}, {{10, 0, 0}}).position.x, 10.0f);
}

// Runs the system in a fresh world whose level holds just these dummies. If no table appears, the
// failure is recorded and an empty table returned, so the caller never dereferences a missing
// resource.
modes::Spawns table_of(std::vector<Dummy> dummies) {
    engine::World w;
    vorl::level::Level level;
    level.map.dummies = std::move(dummies);
    w.insert_resource(std::move(level));
    add_system(w, &modes::spawn_table).run();
    EXPECT_TRUE(w.contains_resource<modes::Spawns>());
    return w.contains_resource<modes::Spawns>() ? *w.resource<modes::Spawns>() : modes::Spawns{};
}

// The points are in metres, so a dummy at x 100 shows up as 1. Order is kept, which makes the
// lists below order-sensitive.
std::vector<float> xs(const std::vector<P>& points) {
    std::vector<float> out;
    for (const P& p : points) out.push_back(p.position.x);
    return out;
}

TEST(SpawnTable, SortsTheDummiesByPrefixAndFallsBackToTheGeneralPoints) {
    struct Case {
        const char* what;
        std::vector<Dummy> dummies;
        std::vector<float> solo, team1, team2;
    } cases[] = {
        {"solo only: the teams get the general points",
         {{"spawn_solo_01", {100, 0, 0}, {0, 1, 0}},
          {"spawn_npc_a", {900, 0, 0}, {0, 1, 0}},
          {"spawn_solo_02", {200, 0, 0}, {0, 1, 0}}},
         {1, 2},
         {1, 2},
         {1, 2}},
        {"longer names count, case does not match",
         {{"spawn_team1x", {100, 0, 0}, {0, 1, 0}},
          {"Spawn_solo_01", {200, 0, 0}, {0, 1, 0}},
          {"spawn_team2_07", {300, 0, 0}, {0, 1, 0}}},
         {1, 3},
         {1},
         {3}},
        {"no dummy at all: three empty lists", {}, {}, {}, {}},
        {"only npc and other dummies: the map's first dummy everywhere",
         {{"camera", {400, 0, 0}, {0, 1, 0}}, {"spawn_npc_boss", {500, 0, 0}, {0, 1, 0}}},
         {4},
         {4},
         {4}},
    };
    // In the second case Spawn_solo_01 matches no prefix because of its capital, so solo is empty
    // and takes the general points, 1 and 3, while each team keeps its own. The npc dummy at 900
    // never appears in the first case. In the last no general point exists, so the camera at 400,
    // first in the map, fills all three lists.
    for (const Case& c : cases) {
        const modes::Spawns s = table_of(c.dummies);
        EXPECT_EQ(xs(s.solo), c.solo) << c.what;
        EXPECT_EQ(xs(s.team1), c.team1) << c.what;
        EXPECT_EQ(xs(s.team2), c.team2) << c.what;
    }
}

TEST(SpawnTable, TurnsCentimetresZUpIntoMetresYUp) {
    // Three dummies with the same name give three points in the same order; a repeated name
    // replaces nothing.
    const auto points = modes::collect_spawn_tables({{"spawn_solo", {100, 200, 300}, {0, 1, 0}},
                                                     {"spawn_solo", {0, 0, 0}, {0, 0, 0}},
                                                     {"spawn_solo", {0, 0, 0}, {0, 3, 4}}},
                                                    "spawn_solo");
    ASSERT_EQ(points.size(), 3u);
    // Lengths are divided by 100 and y and z change places: (100, 200, 300) becomes (1, 3, 2).
    // Directions get the same swap without the division, and are brought to length one, which is
    // why a zero direction needs a value of its own.
    EXPECT_EQ(points[0].position, glm::vec3(1, 3, 2));
    EXPECT_EQ(points[0].direction, glm::vec3(0, 0, 1));
    EXPECT_EQ(points[1].direction, glm::vec3(0, 0, -1));  // no length: facing -Z
    EXPECT_NEAR(points[2].direction.y, 0.8f, 1e-6f);      // (0, 4, 3) / 5
    EXPECT_NEAR(points[2].direction.z, 0.6f, 1e-6f);
}

}  // namespace
}  // namespace modes_test
