// Infected: patient zero, bites, the return to human at a new round, the zombies' push and
// revival, the counter line, and one round from its set-up to the zombies' win.
#include <cstdlib>

#include "fixture.hpp"

namespace modes_test {
namespace {

using actor::WeaponKind;
namespace infected = modes::infected;

struct Infected : ModeWorld {
    Sys spread, upkeep;
    Infected() : ModeWorld(session::Infected) {
        actor::ActorData data;
        data.catalogue = catalogue({weapon(2050000, WeaponKind::Pistol, "Pistol"),
                                    weapon(2010001, WeaponKind::Dagger, "Dagger"),
                                    weapon(2010000, WeaponKind::Katana, "Katana")});
        w.insert_resource(std::move(data));
        w.insert_resource(infected::Picks{});
        spread = add_system(w, &infected::spread);
        upkeep = add_system(w, &infected::upkeep);
        spawns().solo = {
            {{-30, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, -1}}, {{30, 0, 0}, {-1, 0, 0}}};
        ::setenv("VORL_SEED", "7", 1);
    }
    ~Infected() { ::unsetenv("VORL_SEED"); }
    // A character holding a pistol and a dagger, the pistol in hand.
    Entity armed(const std::string& name, glm::vec3 at = glm::vec3(0.0f)) {
        const Entity e = character(name, game::Team::blue(), false, at);
        *w.get_mut<game::Loadout>(e) = game::Loadout{{{2050000, 12, 48}, {2010001, 0, 0}}, 0};
        return e;
    }
    void fight(std::uint32_t number) {
        round().state = 1;
        round().number = number;
    }
    void frame() {
        spread.run();
        upkeep.run();
    }
    bool zombie(Entity e) { return w.has<infected::Zombie>(e); }
};

TEST(Infected, PatientZeroIsDrawnOncePerRoundFromTheSeed) {
    // Seed 7: (7 x 0x9E3779B1) | 1 = 1401181143; one xorshift step gives 3861199400, whose
    // index among three is 2 and among two is 1. In the entity order (generation, then index
    // descending) the last spawned comes first.
    for (const char* seed : {"7", "+7"}) {
        Infected m;
        ::setenv("VORL_SEED", seed, 1);
        const Entity a = m.armed("A"), b = m.armed("B"), c = m.armed("C");
        m.fight(1);
        m.frame();
        EXPECT_TRUE(m.zombie(a)) << seed;
        EXPECT_FALSE(m.zombie(b) || m.zombie(c)) << seed;
        EXPECT_EQ(m.w.resource<infected::Picks>()->seed, 3861199400u);
        EXPECT_EQ(m.name(a), "A [ZOMBIE]");
        EXPECT_EQ(*m.w.get<game::Team>(a), game::Team::red());
        EXPECT_FLOAT_EQ(m.w.get<game::Mods>(a)->speed, 1.2f);
        EXPECT_FLOAT_EQ(m.w.get<game::Mods>(a)->damage, 1.0f);
        const game::Vitals v = *m.w.get<game::Vitals>(a);
        EXPECT_EQ((std::array{v.hp, v.ap, v.max_hp, v.max_ap}),
                  (std::array{200.0f, 100.0f, 200.0f, 100.0f}));
        const auto saved = *m.w.get<infected::Zombie>(a);
        EXPECT_EQ(saved.items, (std::vector<std::uint32_t>{2050000, 2010001}));
        EXPECT_EQ(saved.hand, 0u);
        // The blade in hand, alone.
        const auto equips = m.sent<game::Equip>();
        ASSERT_EQ(equips.size(), 1u);
        EXPECT_EQ(equips[0].target, a);
        ASSERT_EQ(equips[0].items.size(), 1u);
        EXPECT_EQ(equips[0].items[0].item, 2010001u);
        EXPECT_EQ(equips[0].slot, 0u);

        // The same round draws no second time; the next goes on from the generator: the
        // state 1835223448 gives index 1 among the three, human again.
        m.frame();
        EXPECT_FALSE(m.zombie(b) || m.zombie(c));
        m.send(game::NewRound{});
        m.frame();
        EXPECT_FALSE(m.zombie(a));
        m.fight(2);
        m.frame();
        EXPECT_EQ(m.w.resource<infected::Picks>()->seed, 1835223448u);
        EXPECT_TRUE(m.zombie(b));
        EXPECT_FALSE(m.zombie(a) || m.zombie(c));
    }
}

TEST(Infected, AZombiesKillTurnsItsVictimAndANewRoundTurnsEverybodyBack) {
    Infected m;
    const Entity z = m.armed("Zed"), h = m.armed("Hal"), k = m.armed("Kim");
    m.w.get_mut<engine::Name>(z)->value = "Zed [ZOMBIE]";  // tagged once, named without it
    // No blade, two pistols, the second in hand.
    *m.w.get_mut<game::Loadout>(h) = game::Loadout{{{2050000, 12, 48}, {2050000, 12, 48}}, 1};
    m.fight(1);
    m.round().number = 1;
    m.w.resource_mut<infected::Picks>()->round = 1;  // patient zero was drawn already
    // Zed is a zombie already.
    m.w.insert(z, infected::Zombie{{2050000, 2010001}, 1}, game::Team::red());
    m.w.get_mut<game::Vitals>(h)->hp = 40.0f;

    m.send(game::Killed{h, z, 2010001, false});  // Zed kills Hal
    m.send(game::Killed{z, k, 2050000, false});  // a survivor kills a zombie: nothing
    m.send(game::Killed{h, h, 0, false});        // a suicide: nothing
    m.frame();
    EXPECT_TRUE(m.zombie(h));
    EXPECT_FALSE(m.zombie(k));
    EXPECT_EQ(m.name(h), "Hal [ZOMBIE]");
    const game::Vitals bitten = *m.w.get<game::Vitals>(h);
    EXPECT_EQ((std::array{bitten.hp, bitten.ap, bitten.max_hp, bitten.max_ap}),
              (std::array{40.0f, 50.0f, 200.0f, 100.0f}));
    EXPECT_TRUE(m.sent<game::Equip>().empty());  // Hal had no blade: he keeps his pistol
    m.send(game::Killed{h, z, 2010001, false});  // zombie on zombie: nothing more
    m.frame();
    EXPECT_EQ(m.name(h), "Hal [ZOMBIE]");

    m.send(game::NewRound{});
    m.frame();
    for (Entity e : {z, h, k}) {
        EXPECT_FALSE(m.zombie(e));
        EXPECT_FALSE(m.w.has<game::Mods>(e));
        EXPECT_EQ(*m.w.get<game::Team>(e), game::Team::blue());
    }
    EXPECT_EQ(m.name(z), "Zed");
    const game::Vitals human = *m.w.get<game::Vitals>(h);
    EXPECT_EQ((std::array{human.hp, human.ap, human.max_hp, human.max_ap}),
              (std::array{100.0f, 50.0f, 100.0f, 50.0f}));
    // Each former zombie gets its loadout back with the weapon it held.
    const auto back = m.sent<game::Equip>();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].target, z);
    EXPECT_EQ(back[0].items.size(), 2u);
    EXPECT_EQ(back[0].slot, 1u);
    EXPECT_EQ(back[1].target, h);
    ASSERT_EQ(back[1].items.size(), 2u);
    EXPECT_EQ(back[1].items[0].item, 2050000u);
    EXPECT_EQ(back[1].slot, 1u);  // the hand saved when Hal was turned
}

TEST(Infected, ZombiesPushWhomTheyHitAndComeBackFarFromTheSurvivors) {
    Infected m;
    const Entity z = m.armed("Zed", {0, 0, 0});
    const Entity y = m.armed("Yan", {0, 5, 0});
    const Entity h = m.armed("Hal", {3, 0, 4});
    const Entity k = m.armed("Kim", {-28, 0, 0});
    m.w.insert(z, infected::Zombie{}, game::Team::red());
    m.w.insert(y, infected::Zombie{}, game::Team::red());
    m.w.insert(k, game::Push{{1, 2.5f, 1}});
    m.fight(1);
    m.w.resource_mut<infected::Picks>()->round = 1;

    struct Hit {
        Entity from, to;
        float amount;
    };
    // From the side: 6 m/s away from the zombie; from straight above: only the old vertical
    // part; no damage, a zombie hit and a survivor's hit push nobody.
    for (const Hit& hit : {Hit{z, h, 10}, Hit{y, k, 10}, Hit{z, k, 0}, Hit{h, z, 10}, Hit{z, y, 5}})
        m.send(game::Damage{std::nullopt, hit.to, hit.from, hit.amount});
    m.w.get_mut<engine::Transform>(y)->translation = {-28, 5, 0};
    m.frame();
    const glm::vec3 push = m.w.get<game::Push>(h)->impulse;
    EXPECT_NEAR(push.x, 3.6f, 1e-5f);
    EXPECT_NEAR(push.z, 4.8f, 1e-5f);
    EXPECT_EQ(push.y, 0.0f);
    EXPECT_EQ(m.w.get<game::Push>(k)->impulse, glm::vec3(0, 2.5f, 0));
    EXPECT_FALSE(m.w.has<game::Push>(z) || m.w.has<game::Push>(y));

    // Outside the fight nobody is pushed and a dead zombie stays down.
    m.w.remove<game::Push>(h);
    m.w.insert(z, game::Dead{1'000'000.0f});
    m.w.insert(h, game::Dead{1'000'000.0f});
    m.round().state = 2;
    m.send(game::Damage{std::nullopt, k, y, 10});
    m.frame();
    EXPECT_FALSE(m.w.has<game::Push>(h));
    EXPECT_EQ(m.w.get<game::Push>(k)->impulse, glm::vec3(0, 2.5f, 0));
    EXPECT_FLOAT_EQ(m.w.get<game::Dead>(z)->respawn_in, 1'000'000.0f);
    EXPECT_EQ(m.w.resource<session::Clock>()->mode_text, "SURVIVORS 1   ZOMBIES 2   ROUND 1");

    // In the fight the dead zombie comes back in 3 s at the point farthest from Kim, the one
    // living survivor; the dead survivor is left alone.
    m.round().state = 1;
    m.frame();
    EXPECT_FLOAT_EQ(m.w.get<game::Dead>(z)->respawn_in, 3.0f);
    EXPECT_EQ(m.w.get<game::SpawnAt>(z)->position, glm::vec3(30, 0, 0));
    EXPECT_FLOAT_EQ(m.w.get<game::Dead>(h)->respawn_in, 1'000'000.0f);
    EXPECT_FALSE(m.w.has<game::SpawnAt>(h));
}

TEST(Infected, TheCounterLineShowsRoundOneBeforeTheFirstRound) {
    Infected m;
    m.armed("A");
    m.armed("B");
    m.upkeep.run();
    EXPECT_EQ(m.w.resource<session::Clock>()->mode_text, "SURVIVORS 2   ZOMBIES 0   ROUND 1");
}

TEST(Infected, ARoundFromItsSetUpToTheZombiesWin) {
    Infected m;
    m.rules().ready_time = 1.0f;
    m.rules().round_time = 60.0f;
    Sys rounds = add_system(m.w, &modes::rounds);
    const Entity me = m.character("Me", std::nullopt, true);
    *m.w.get_mut<game::Loadout>(me) = game::Loadout{{{2010000, 0, 0}}, 0};
    const Entity a = m.armed("A"), b = m.armed("B");
    const auto frame = [&] {
        m.tick(0.1f);
        rounds.run();
        m.spread.run();
        m.upkeep.run();
        // The driver's part: the dead whose timer ran out come back.
        std::vector<Entity> back;
        for (auto [e, dead] : engine::Query<Entity, const game::Dead&>(m.w))
            if (dead.respawn_in <= 0.0f) back.push_back(e);
        for (Entity e : back) m.w.remove<game::Dead>(e);
    };
    frame();
    EXPECT_EQ(m.round().number, 1u);
    for (int i = 0; i < 12 && m.round().state != 1; ++i) frame();
    ASSERT_EQ(m.round().state, 1);
    frame();
    std::vector<Entity> humans, zombies;
    for (Entity e : {me, a, b}) (m.zombie(e) ? zombies : humans).push_back(e);
    ASSERT_EQ(zombies.size(), 1u);
    // Patient zero bites one and kills the other.
    m.send(game::Killed{humans[0], zombies[0], 2010000, false});
    frame();
    EXPECT_TRUE(m.zombie(humans[0]));
    m.w.insert(humans[1], game::Dead{1'000'000.0f});
    m.send(game::Killed{humans[1], zombies[0], 2010000, false});
    frame();
    EXPECT_EQ(m.round().state, 2);
    EXPECT_EQ(m.round().wins[0], 1u);
    EXPECT_NE(m.round().detail.find("ZOMBIES win the round"), std::string::npos)
        << m.round().detail;
    EXPECT_EQ(m.w.resource<session::Clock>()->mode_text, "SURVIVORS 0   ZOMBIES 3   ROUND 1");
}

}  // namespace
}  // namespace modes_test
