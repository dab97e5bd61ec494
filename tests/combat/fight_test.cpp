// Two characters fight on the sample arena through the program's gameplay plugins: a shot and
// sword blows wound and kill, the kill reaches the score, the match limit, the profile's earnings
// and the killcam. The character driver's part (playing the requested clips) is stood in for.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include <glm/geometric.hpp>

#include "actor/fixture.hpp"
#include "actor/spawner.hpp"
#include "combat/combat.hpp"
#include "game/plugin/plugin.hpp"
#include "killcam/killcam.hpp"
#include "melee/fixture.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "session/session.hpp"
#include "view/shot.hpp"

namespace vorl {
namespace {

using engine::Entity;
using engine::World;
using namespace engine::render;

constexpr std::uint32_t kKatana = 2010000, kRifle = 2100001;

struct Match {
    engine::App app;
    World& w = app.world();
    Entity player, bot;
    std::uint64_t wound_cursor = 0, kill_cursor = 0;
    std::vector<combat::Wounded> wounded;  // gathered by slash_until_dead

    explicit Match(std::optional<std::uint32_t> kill_limit) {
        app.add_plugins(engine::CorePlugin{});
        app.insert_resource(engine::TimeUpdateStrategy{16'666'667});
        app.insert_resource(view::Shot{"unused.png"});  // leaves the user's profile alone
        app.insert_resource(phase::Mount{actor_test::sample(), "sample"});
        phase::Launch launch;
        launch.setup.map = "arena";
        launch.setup.kill_limit = kill_limit;
        launch.setup.loadout = {kKatana, kRifle};
        launch.at = glm::vec3(0, 0, 0);
        launch.yaw = 0.0f;
        app.insert_resource(std::move(launch));
        app.init_asset<Mesh>();
        app.init_asset<Image>();
        app.init_asset<StandardMaterial>();
        app.init_asset<SkinnedMeshInverseBindposes>();
        app.add_plugins(phase::PhasePlugin{}, game::GamePlugin{});
        app.finish_plugins();
        for (int i = 0; i < 2000 && screen() != phase::Screen::Match; ++i) {
            app.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(screen(), phase::Screen::Match);
        player = *engine::Query<Entity, engine::With<game::Player>>(w).single();

        // A bot 1.2 m in front of the player, facing it.
        actor::SpawnSpec spec;
        spec.name = "Rival";
        spec.items = {kKatana, kRifle};
        spec.position = glm::vec3(0, 0, -1.2f);
        spec.yaw = 3.1415927f;
        spec.bot = true;
        auto spawned = test_support::add_system(w, [&](actor::ActorSpawner s) -> engine::Result<> {
            auto e = actor::spawn_character(s, spec);
            if (!e) return e.error();
            bot = *e;
            return {};
        });
        spawned.run();
        app.update();
        // Both stand on the ground, as the driver's movement summary would say.
        w.get_mut<game::Motor>(player)->grounded = true;
        w.get_mut<game::Motor>(bot)->grounded = true;
    }
    phase::Screen screen() { return w.resource<engine::State<phase::Screen>>()->get(); }
    const game::Vitals& vitals(Entity e) { return *w.get<game::Vitals>(e); }
    std::vector<combat::Wounded> wounds() {
        std::vector<combat::Wounded> out;
        for (const auto* m : w.resource<engine::Messages<combat::Wounded>>()->collect(wound_cursor))
            out.push_back(*m);
        return out;
    }
    std::vector<game::Killed> kills() {
        std::vector<game::Killed> out;
        for (const auto* m : w.resource<engine::Messages<game::Killed>>()->collect(kill_cursor))
            out.push_back(*m);
        return out;
    }
    // The shooter fires its rifle at the other's chest.
    void shoot(Entity shooter, Entity at) {
        const glm::vec3 from =
            w.get<engine::Transform>(shooter)->translation + glm::vec3(0, 1.3f, 0);
        const glm::vec3 to = w.get<engine::Transform>(at)->translation + glm::vec3(0, 1.2f, 0);
        w.resource_mut<engine::Messages<game::Fire>>()->write({shooter, kRifle, from, to - from});
        app.update();
    }
    // The player slashes away, a press every tenth of a second, until the bot is dead.
    std::vector<game::Killed> slash_until_dead(int max_frames = 900) {
        std::vector<game::Killed> seen;
        for (int i = 0; i < max_frames && seen.empty(); ++i) {
            w.get_mut<game::Intent>(player)->fire = i % 6 < 3;
            app.update();
            for (const auto& k : kills()) seen.push_back(k);
            for (const auto& h : wounds()) wounded.push_back(h);
        }
        w.get_mut<game::Intent>(player)->fire = false;
        return seen;
    }
};

TEST(Fight, ShotsAndBladesWoundAndKillUpToTheKillLimit) {
    Match m(2);
    ASSERT_FALSE(m.bot.is_null());
    EXPECT_TRUE(m.w.get<melee::Melee>(m.player));
    EXPECT_TRUE(m.w.get<combat::Spread>(m.bot));
    m.wounds();

    // A rifle round: half of its 35 to the armour.
    m.shoot(m.player, m.bot);
    EXPECT_FLOAT_EQ(m.vitals(m.bot).hp, 82.5f);
    EXPECT_FLOAT_EQ(m.vitals(m.bot).ap, 32.5f);
    auto hits = m.wounds();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].victim, m.bot);
    EXPECT_EQ(hits[0].attacker, m.player);

    // The sword in hand: blows until the bot falls.
    const auto first = m.slash_until_dead();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].victim, m.bot);
    EXPECT_EQ(first[0].attacker, m.player);
    EXPECT_EQ(first[0].weapon, kKatana);
    EXPECT_EQ(m.wounded.size(), 4u);  // 115 points of armour and health, 30 a blow
    EXPECT_EQ(m.vitals(m.bot).hp, 0.0f);
    EXPECT_TRUE(m.w.get<game::Dead>(m.bot));
    EXPECT_EQ(m.w.get<game::Score>(m.player)->kills, 1u);
    EXPECT_EQ(m.w.get<game::Score>(m.bot)->deaths, 1u);
    EXPECT_EQ(m.w.resource<profile::MatchGain>()->xp, 10u);  // the kill's earnings
    EXPECT_FALSE(m.w.resource<session::Clock>()->result);

    // Back on its feet, as the driver brings it back: the second kill ends the match.
    m.w.remove<game::Dead>(m.bot);
    *m.w.get_mut<game::Vitals>(m.bot) = game::Vitals{};
    m.app.update();
    const auto second = m.slash_until_dead();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(m.w.get<game::Score>(m.player)->kills, 2u);
    ASSERT_TRUE(m.w.resource<session::Clock>()->result);
    EXPECT_EQ(*m.w.resource<session::Clock>()->result, "VICTORY");
    EXPECT_TRUE(m.w.contains_resource<game::Frozen>());
}

TEST(Fight, ThePlayersDeathStartsTheKillcam) {
    Match m(std::nullopt);
    ASSERT_FALSE(m.bot.is_null());
    std::vector<game::Killed> kills;
    for (int i = 0; i < 20 && kills.empty(); ++i) {
        m.shoot(m.bot, m.player);
        for (const auto& k : m.kills()) kills.push_back(k);
    }
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0].victim, m.player);
    EXPECT_EQ(kills[0].attacker, m.bot);
    EXPECT_EQ(m.w.get<game::Score>(m.bot)->kills, 1u);
    m.app.update();
    const auto& cam = m.w.resource<killcam::Active>()->running;
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->killer, m.bot);
    EXPECT_EQ(m.w.resource<profile::MatchGain>()->xp, 0u);
}

}  // namespace
}  // namespace vorl
