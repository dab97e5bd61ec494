// The bot spawner: where the bots start and face, their names, bodies, items and fresh brains,
// and what a match without bots or without spawn points gets; the bot settings of a match entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "actor/stores.hpp"
#include "bot/detail/systems.hpp"
#include "phase/phase.hpp"
#include "session/rules/rules.hpp"
#include "support/systems.hpp"

namespace vorl::bot {
namespace {

using test_support::add_system;

// Tolerance for values that went through sine, cosine or a quaternion; values that are merely
// passed on are compared exactly.
constexpr float kEps = 1e-4f;

// The forward of a heading: (-sin h, 0, -cos h).
glm::vec3 forward_of(float h) {
    // Heading 0 gives (0, 0, -1) and a quarter turn gives (-1, 0, 0), so a positive heading turns
    // left. The placement tests use this to turn a returned yaw back into a direction.
    return {-std::sin(h), 0.0f, -std::cos(h)};
}

// A player standing at `at`, turned `yaw` about the up axis (0 faces -Z).
engine::Transform player_at(glm::vec3 at, float yaw) {
    // The angle is in radians. Turning -Z by a quarter about +Y gives -X, which agrees with
    // forward_of, so player yaws and bot yaws can be compared directly.
    engine::Transform t;
    t.translation = at;
    t.rotation = glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    return t;
}

// The row is spaced 1.5 m apart and centred 0.35 m to the player's right, whatever its length: two
// bots stand at 0.35 - 0.75 = -0.4 and 0.35 + 0.75 = 1.1.
TEST(BotPlacement, AheadOfThePlayerInARowFacingIt) {
    // Turned a quarter to the left: forward is -X and the right hand is -Z.
    const engine::Transform player = player_at({2.0f, 1.0f, 3.0f}, glm::half_pi<float>());
    const struct {
        std::size_t n;
        std::vector<float> lateral;
    } rows[] = {{1, {0.35f}}, {2, {-0.4f, 1.1f}}, {3, {-1.15f, 0.35f, 1.85f}}};
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.n; ++i) {
            const Placement p = placement_ahead(i, row.n, 5.0f, player);
            // The right hand is -Z here, so a lateral offset is subtracted from z. A single bot is
            // expected at x = 2 - 5 = -3 and z = 3 - 0.35 = 2.65, at the player's own height.
            const glm::vec3 expected = player.translation + glm::vec3(-5.0f, 0.0f, -row.lateral[i]);
            EXPECT_NEAR(glm::distance(p.position, expected), 0.0f, kEps) << row.n << " " << i;
            // It looks straight at the player.
            const glm::vec3 to_player = player.translation - p.position;
            const glm::vec3 look = forward_of(p.yaw);
            // A zero cross product only shows that the two directions lie on one line. The dot
            // product after it rules out a bot that looks straight away from the player.
            EXPECT_NEAR(look.x * to_player.z - look.z * to_player.x, 0.0f, kEps);
            EXPECT_GT(look.x * to_player.x + look.z * to_player.z, 0.0f);
        }
}

// Bot i takes point (i + 1) % count, so the first point is used last. With a single point the
// remainder is 0 for each bot and they all share it; an empty list yields no placement at all.
TEST(BotPlacement, SpawnPointsFromTheSecondOnWrappingAround) {
    const std::vector<level::SpawnPoint> three = {
        {{0, 0, 0}, {0, 0, -1}}, {{10, 0, 0}, {1, 0, 0}}, {{20, 0, 0}, {0, 0, 1}}};
    const float used[] = {10, 20, 0, 10};  // points 1, 2, 0, 1
    for (std::size_t i = 0; i < 4; ++i) {
        const auto p = placement_at_spawn(i, three);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->position.x, used[i]);
        const level::SpawnPoint& point = three[(i + 1) % 3];
        // The yaw is checked through the direction it produces, not as an angle, because angles a
        // full turn apart mean the same heading.
        EXPECT_NEAR(glm::distance(forward_of(p->yaw), point.direction), 0.0f, kEps);
    }
    const std::vector<level::SpawnPoint> one = {{{5, 0, 5}, {0, 0, -1}}};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(placement_at_spawn(i, one)->position.x, 5.0f);
    EXPECT_FALSE(placement_at_spawn(0, {}));
}

// Indices 0 to 63 walk through one shuffled list of names. From 64 on the list repeats with i / 64
// + 1 appended, so index 64 gets a 2 and index 128 a 3.
TEST(BotNames, TheSeedsOrderThenNumbersFromThe65thBot) {
    // Worked out by hand from the shuffle for these seeds.
    EXPECT_EQ(bot_name(12345, 0), "Viper");
    EXPECT_EQ(bot_name(12345, 1), "ButterflyX");
    EXPECT_EQ(bot_name(12345, 63), "Tumbleweed");
    EXPECT_EQ(bot_name(7, 1), "Crimson");
    // 6 | 1 is 7, so seeds 6 and 7 lead to the same shuffle and must agree on the name.
    EXPECT_EQ(bot_name(6, 1), "Crimson");  // the lowest bit is set before the shuffle
    EXPECT_EQ(bot_name(12345, 64), "Viper2");
    EXPECT_EQ(bot_name(12345, 65), "ButterflyX2");
    EXPECT_EQ(bot_name(12345, 128), "Viper3");
    std::set<std::string> first;
    // The list has to be a permutation: a name handed out twice within the first 64 bots would
    // leave the set smaller than 64.
    for (std::size_t i = 0; i < 64; ++i) first.insert(bot_name(12345, i));
    EXPECT_EQ(first.size(), 64u);
}

TEST(BotBrain, StartsWithItsOwnGeneratorSideAndPlace) {
    const Placement at{{1, 2, 3}, 0.5f};
    // Bot i starts at ((i + 1) * 305419897) | 1. For i = 1 the product is 610839794, which is
    // even, so the start becomes 610839795; for i = 0 it is odd already and stays as it is.
    const std::uint32_t rng[] = {305419897u, 610839795u, 916259691u, 1221679589u};
    for (std::size_t i = 0; i < 4; ++i) {
        const BotAi ai = fresh_brain(i, at);
        EXPECT_EQ(ai.rng, rng[i]);
        EXPECT_EQ(ai.side, i % 2 == 0 ? 1.0f : -1.0f);
        EXPECT_EQ(ai.yaw, 0.5f);
        // The stuck check starts from the place where the bot is put, not from the origin.
        EXPECT_EQ(ai.stuck_from, at.position);
        EXPECT_EQ(ai.reaction, 2.5f);
        EXPECT_EQ(ai.unseen, kLargest);
    }
    // Wrapping at 32 bits, with the lowest bit set: (14 * 0x12345679) mod 2^32 is even.
    EXPECT_EQ(fresh_brain(13, at).rng, (14u * 305419897u) | 1u);
    // Shows that the product is even, so the expectation before it holds only if the lowest bit
    // really is set.
    EXPECT_EQ(((14u * 305419897u) & 1u), 0u);
}

// A match world for the spawner: the sample's characters, a floor, the map's spawn dummies.
struct Match {
    engine::App app;
    // Refers to the world inside app and must be declared after it, since members are initialised
    // in the order they are declared.
    engine::World& w = app.world();

    // The actor data is loaded while the level is still at hand, because the level is then moved
    // into the world. Dummies and seed are replaced before the resources go in, so the spawner
    // sees only the final values.
    explicit Match(std::vector<map::Dummy> dummies, std::uint64_t seed = 12345) {
        actor_test::init_character_stores(app);
        level::Level level = actor_test::sample_level();
        level.map.dummies = std::move(dummies);
        actor::ActorData data = *actor::load_actor_data(level);
        data.seed = seed;
        w.insert_resource(std::move(level));
        w.insert_resource(std::move(data));
    }
    // Runs the spawner once. Settings such as BotCount, and any player, must be in the world
    // before this call.
    void run() { add_system(w, &spawn_bots).run(); }

    struct Bot {
        std::string name;
        glm::vec3 position;
        bool woman;
        BotAi ai;
        std::vector<std::uint32_t> items;
    };
    // In spawn order: the generator's start tells each bot's index.
    std::vector<Bot> bots() {
        // The query order is not relied on. Only entities with the Bot tag and all the listed
        // components are collected, so a player never shows up in the result.
        std::vector<Bot> out;
        for (auto [name, place, motor, ai, loadout] :
             engine::Query<const engine::Name&, const engine::Transform&, const game::Motor&,
                           const BotAi&, const game::Loadout&, engine::With<game::Bot>>(w)) {
            std::vector<std::uint32_t> items;
            for (const game::Weapon& weapon : loadout.weapons) items.push_back(weapon.item);
            out.push_back({name.value, place.translation, motor.woman, ai, items});
        }
        // Dividing the start value by the multiplier gives index + 1, and the bit that may have
        // been set does not change the quotient. This holds up to index 13: fifteen times the
        // multiplier no longer fits in 32 bits. It also needs generators that have not been
        // advanced since the spawn.
        std::sort(out.begin(), out.end(), [](const Bot& a, const Bot& b) {
            return a.ai.rng / 305419897u < b.ai.rng / 305419897u;
        });
        return out;
    }
};

// Spawn dummies at x = 0, 10, 20 m (centimetres, Z up), facing +Y (the game's -Z).
std::vector<map::Dummy> three_spawns() {
    // With k = 2 the dummy lies at 2000 cm, which the spawner has to turn into x = 20 m.
    std::vector<map::Dummy> d;
    for (int k = 0; k < 3; ++k)
        d.push_back({"spawn_solo_" + std::to_string(k), {k * 1000.0f, 0.0f, 0.0f}, {0, 1, 0}});
    // A dummy that is no spawn point. If it were taken for one, the count of three points and the
    // wrap-around of the bots would both change.
    d.push_back({"item_hp", {500.0f, 0.0f, 0.0f}, {0, 1, 0}});
    return d;
}

TEST(SpawnBots, FourBotsOnThreeSpawnPoints) {
    Match m(three_spawns());
    m.w.insert_resource(BotCount{4});
    m.run();
    const auto bots = m.bots();
    ASSERT_EQ(bots.size(), 4u);
    // The fourth bot wraps around: (3 + 1) % 3 = 1, so it shares x = 10 with the first.
    const float x[] = {10, 20, 0, 10};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bots[i].name, bot_name(12345, i));
        EXPECT_NEAR(bots[i].position.x, x[i], kEps) << i;
        // Bodies alternate by index: even bots are men and odd ones women. Later tests rely on
        // this to tell which bots a change affects.
        EXPECT_EQ(bots[i].woman, i % 2 == 1) << i;
        EXPECT_EQ(bots[i].ai.side, i % 2 == 0 ? 1.0f : -1.0f);
        EXPECT_EQ(bots[i].ai.stuck_from, bots[i].position);
        // The order counts too: the loadout must hold the items in the sequence of kBotItems.
        EXPECT_EQ(bots[i].items, (std::vector<std::uint32_t>(kBotItems.begin(), kBotItems.end())));
    }
    // The spawner leaves the map's points behind as a resource, already converted to metres and in
    // the order of the dummies.
    const Spawns* spawns = m.w.resource<Spawns>();
    ASSERT_TRUE(spawns);
    ASSERT_EQ(spawns->points.size(), 3u);
    EXPECT_NEAR(spawns->points[2].x, 20.0f, kEps);
}

TEST(SpawnBots, NoCountOrZeroMeansNoBotsAndNothingInserted) {
    // The first pass has no BotCount resource at all and the second has one holding 0; both must
    // leave the world without bots and without Spawns.
    for (const bool zero : {false, true}) {
        Match m(three_spawns());
        if (zero) m.w.insert_resource(BotCount{0});
        m.run();
        EXPECT_TRUE(m.bots().empty());
        EXPECT_FALSE(m.w.contains_resource<Spawns>());
    }
}

TEST(SpawnBots, AheadNeedsExactlyOnePlayer) {
    // BotAhead only applies when there is a single player to stand in front of. With none or with
    // two, the bots fall back to the map's spawn points.
    for (const int players : {0, 1, 2}) {
        Match m(three_spawns());
        m.w.insert_resource(BotCount{1});
        m.w.insert_resource(BotAhead{5.0f});
        for (int k = 0; k < players; ++k) m.w.spawn(engine::Transform{}, game::Player{});
        m.run();
        const auto bots = m.bots();
        ASSERT_EQ(bots.size(), 1u);
        // The player stands at the origin facing -Z with +X on the right, which puts a single bot
        // at (0.35, 0, -5). In the fallback, bot 0 takes point 1 at x = 10.
        const glm::vec3 expected =
            players == 1 ? glm::vec3(0.35f, 0.0f, -5.0f) : glm::vec3(10.0f, 0.0f, 0.0f);
        EXPECT_NEAR(glm::distance(bots[0].position, expected), 0.0f, kEps) << players;
    }
}

TEST(SpawnBots, WithoutSpawnPointsTheyStartBesideThePlayerWithAWarning) {
    // No dummies and no BotAhead: the spawner has to find places near the player by itself.
    Match m({});
    m.w.insert_resource(BotCount{2});
    m.w.spawn(player_at({4.0f, 0.0f, 4.0f}, 0.0f), game::Player{});
    testing::internal::CaptureStderr();
    m.run();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("no spawn points"), std::string::npos) << log;
    const auto bots = m.bots();
    ASSERT_EQ(bots.size(), 2u);
    for (const auto& b : bots) {
        EXPECT_TRUE(std::isfinite(b.position.x) && std::isfinite(b.position.z));
        // The exact places are left open; they only have to lie within 5 m of the player.
        EXPECT_LT(glm::distance(b.position, glm::vec3(4.0f, 0.0f, 4.0f)), 5.0f);
    }
    // The resource is inserted even though it has no points, unlike in a match without bots, where
    // it is absent.
    EXPECT_TRUE(m.w.resource<Spawns>()->points.empty());
}

TEST(SpawnBots, ARerunDuringTheMatchAddsNoBots) {
    Match m(three_spawns());
    m.w.insert_resource(BotCount{2});
    // BotCount still says 2 on the second run, so the spawner must notice that the bots are
    // already there; otherwise there would be four.
    const auto sys = add_system(m.w, &spawn_bots);
    sys.run();
    sys.run();
    EXPECT_EQ(m.bots().size(), 2u);
}

// The woman's base model is not there: every second bot cannot be built. Each is named once and
// left out, and the bots after it still come.
TEST(SpawnBots, ABotThatCannotBeBuiltIsLeftOutAndTheOthersStillCome) {
    Match m(three_spawns());
    // Entry 1 is the woman's. It is changed after the data was loaded and before the spawner runs,
    // so loading succeeds and only building the odd bots fails.
    m.w.resource_mut<actor::ActorData>()->characters[1].base = "model/woman/gone.elu";
    m.w.insert_resource(BotCount{4});
    testing::internal::CaptureStderr();
    m.run();
    const std::string log = testing::internal::GetCapturedStderr();
    const auto bots = m.bots();
    ASSERT_EQ(bots.size(), 2u) << log;
    EXPECT_EQ(bots[0].name, bot_name(12345, 0));
    // The second bot in the list has index 2, not 1: the name of a bot that is left out is not
    // passed on to the next.
    EXPECT_EQ(bots[1].name, bot_name(12345, 2));
    for (std::size_t i : {1, 3}) {
        const std::string line = "bot " + bot_name(12345, i) + " left out: ";
        EXPECT_NE(log.find(line), std::string::npos) << log;
        // The first and the last match being at the same position means that the line occurs
        // exactly once.
        EXPECT_EQ(log.find(line), log.rfind(line)) << log;
    }
    EXPECT_NE(log.find("model/woman/gone.elu"), std::string::npos) << log;
}

TEST(SpawnBots, OneSeedGivesTheSameNamesAndLooks) {
    // Each call builds a complete new match, so equal results can only come from the seed and not
    // from state left over in a world.
    auto looks = [](std::uint64_t seed) {
        Match m(three_spawns(), seed);
        m.w.insert_resource(BotCount{3});
        m.run();
        std::vector<std::pair<std::string, std::string>> out;
        for (auto [name, actor, ai] :
             engine::Query<const engine::Name&, const actor::Actor&, const BotAi&>(m.w))
            out.push_back({name.value, character::format_look(actor.look)});
        return out;
    };
    const auto first = looks(99);
    EXPECT_EQ(first, looks(99));
    // Another seed dresses the same bots otherwise.
    const auto other = looks(12345);
    ASSERT_EQ(first.size(), other.size());
    bool any_differs = false;
    // Only the looks are compared. The names depend on the seed as well and would hide a look that
    // ignores it.
    for (std::size_t i = 0; i < first.size(); ++i)
        any_differs |= first[i].second != other[i].second;
    EXPECT_TRUE(any_differs);
    // Each bot's seed is its own: the three men of six bots are not dressed alike.
    Match m(three_spawns(), 99);
    m.w.insert_resource(BotCount{6});
    m.run();
    std::set<std::string> men;
    for (auto [actor, motor] :
         engine::Query<const actor::Actor&, const game::Motor&, engine::With<game::Bot>>(m.w))
        if (!motor.woman) men.insert(character::format_look(actor.look));
    // The men are bots 0, 2 and 4. Two different looks among the three are enough, so a chance
    // repeat does not fail the test.
    EXPECT_GT(men.size(), 1u);
}

TEST(BotPlugin, TheMatchEntryTurnsTheLaunchIntoBotSettings) {
    using menu::Net;
    // The setup asks for 5 bots in each case, so any other count comes from the mode or the
    // network role: training, hosting and joining give 0, a clan war gives 7.
    const struct {
        const char* what;
        std::uint8_t mode;
        Net::Role net;
        std::optional<float> ahead;
        std::uint64_t count;
    } cases[] = {
        {"dm", session::Dm, Net::Role::None, std::nullopt, 5},
        {"training", session::Training, Net::Role::None, std::nullopt, 0},
        {"clan war", session::Clanwar, Net::Role::None, std::nullopt, 7},
        {"hosting", session::Dm, Net::Role::Host, std::nullopt, 0},
        {"joining", session::Dm, Net::Role::Join, std::nullopt, 0},
        {"lined up", session::Dm, Net::Role::None, 4.5f, 5},
    };
    for (const auto& c : cases) {
        engine::App app;
        app.add_plugins(phase::PhasePlugin{}, BotPlugin{});
        phase::Launch launch;
        launch.setup.mode = c.mode;
        launch.setup.net.role = c.net;
        launch.setup.bots = 5;
        launch.setup.bot_skill = 0.8f;
        launch.bots_ahead = c.ahead;
        engine::World& w = app.world();
        // Taken as a copy, because the steps get the world to change and the loop must not walk a
        // list that lives inside it.
        const auto steps = w.resource<phase::EnterSteps>()->steps;
        for (const auto& step : steps) step(w, launch);
        // The count is present even when it is 0, while BotAhead exists only if the launch asked
        // for it.
        ASSERT_TRUE(w.resource<BotCount>()) << c.what;
        EXPECT_EQ(w.resource<BotCount>()->value, c.count) << c.what;
        EXPECT_EQ(w.resource<BotSkill>()->value, 0.8f) << c.what;
        EXPECT_EQ(w.contains_resource<BotAhead>(), c.ahead.has_value()) << c.what;
        if (c.ahead) {
            EXPECT_EQ(w.resource<BotAhead>()->value, *c.ahead);
        }
        // Leaving the match takes them away.
        const auto& removed = w.resource<phase::MatchScope>()->removed;
        for (engine::TypeId id : {engine::type_id<BotCount>(), engine::type_id<BotAhead>(),
                                  engine::type_id<BotSkill>(), engine::type_id<Spawns>()})
            EXPECT_NE(std::find(removed.begin(), removed.end(), id), removed.end());
    }
}

}  // namespace
}  // namespace vorl::bot
