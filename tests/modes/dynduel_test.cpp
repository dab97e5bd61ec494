// Dynamic duels: the arenas and the waiting line, the pause, fight and decision of each duel,
// the challenger, the local player's view and mode line, and fighters who leave.
#include "fixture.hpp"

namespace modes_test {
namespace {

namespace dynduel = modes::dynduel;

struct Duels : ModeWorld {
    Sys sys;
    Duels() : ModeWorld(session::Dynduel) {
        w.insert_resource(dynduel::Running{});
        w.insert_resource(engine::ButtonInput<engine::KeyCode>{});
        sys = add_system(w, &dynduel::dynduel);
        rules().round_time = 5.0f;
        spawns().team1 = {{{-20, 0, 0}, {1, 0, 0}}, {{-20, 0, 8}, {1, 0, 0}}};
        spawns().team2 = {
            {{20, 0, 0}, {-1, 0, 0}}, {{20, 0, 8}, {-1, 0, 0}}, {{-19, 0, 0}, {-1, 0, 0}}};
    }
    // One frame of 1/8 s (exact in binary) of the rule, then the driver's part: the dead whose
    // timer ran out come back.
    void frame() {
        tick(0.125f);
        sys.run();
        std::vector<Entity> back;
        for (auto [e, dead] : engine::Query<Entity, const game::Dead&>(w))
            if (dead.respawn_in <= 0.0f) back.push_back(e);
        for (Entity e : back) w.remove<game::Dead>(e);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Frames until the arena is in that phase (at most 100).
    void until(std::uint32_t fighting, std::size_t i = 0) {
        for (int k = 0; k < 100 && arena(i).fighting != fighting; ++k) frame();
        ASSERT_EQ(arena(i).fighting, fighting);
    }
    const dynduel::Running& running() { return *w.resource<dynduel::Running>(); }
    const dynduel::Arena& arena(std::size_t i = 0) { return running().arenas->at(i); }
    const std::string& line() { return w.resource<session::Clock>()->mode_text; }
    bool shown(Entity e) { return *w.get<engine::Visibility>(e) != engine::Visibility::Hidden; }
    void kill(Entity e) { w.insert(e, game::Dead{5.0f}); }
    std::vector<Entity> waiting() { return {running().waiting.begin(), running().waiting.end()}; }
};

TEST(Dynduel, ThreeFightersOneArenaAndTheWaitingLine) {
    Duels d;
    const Entity a = d.character("A"), b = d.character("B");
    const Entity me = d.character("Me", std::nullopt, true);
    d.frame();
    // The player first, then the others in entity order: B (the higher index) before A.
    ASSERT_TRUE(d.running().arenas);
    ASSERT_EQ(d.running().arenas->size(), 1u);
    EXPECT_EQ(d.arena().first, me);
    EXPECT_EQ(d.arena().second, b);
    EXPECT_EQ(d.waiting(), std::vector<Entity>{a});
    EXPECT_TRUE(d.w.has<game::Dead>(a));
    EXPECT_EQ(d.line(), "ARENA 1/1   STREAK 0");

    // The first fight starts after 1 s: both come back at their points with the arena's pairing.
    d.frames(6);
    EXPECT_EQ(d.arena().fighting, 0u);
    d.frame();
    EXPECT_EQ(d.arena().fighting, 1u);
    EXPECT_EQ(*d.w.get<game::Team>(me), game::Team::duel(0));
    EXPECT_EQ(d.w.get<game::SpawnAt>(me)->position, glm::vec3(-20, 0, 8));  // the last point
    EXPECT_EQ(d.w.get<game::SpawnAt>(b)->position, glm::vec3(20, 0, 0));    // the farthest
    EXPECT_FALSE(d.w.has<game::Dead>(me));
    EXPECT_FLOAT_EQ(d.w.get<game::Dead>(a)->respawn_in, 1'000'000.0f);

    // Shown from the next frame, when the pairing is in; a death in the first 0.5 s counts
    // only once they have passed.
    d.frame();
    EXPECT_TRUE(d.shown(me) && d.shown(b));
    EXPECT_FALSE(d.shown(a));  // waiting, without a pairing
    d.kill(b);
    d.frames(3);
    EXPECT_EQ(d.arena().fighting, 1u);
    d.frame();
    EXPECT_EQ(d.arena().fighting, 0u);
    EXPECT_EQ(d.arena().second, a);  // the challenger takes the loser's place
    EXPECT_EQ(d.arena().outgoing, b);
    EXPECT_EQ(d.waiting(), std::vector<Entity>{b});
    EXPECT_EQ(d.running().streaks.at(me), 1u);
    EXPECT_EQ(d.line(), "ARENA 1/1   STREAK 1");
    EXPECT_FLOAT_EQ(d.w.get<game::Dead>(b)->respawn_in, 1'000'000.0f);  // held dead

    // After the 3 s pause the challenger fights; the loser's pairing goes.
    d.frames(23);
    EXPECT_EQ(d.arena().fighting, 0u);
    d.frame();
    EXPECT_EQ(d.arena().fighting, 1u);
    EXPECT_FALSE(d.w.has<game::Team>(b));
    d.frame();
    EXPECT_FALSE(d.shown(b));
    EXPECT_TRUE(d.shown(a));

    // Both alive at the round time with equal health and armour: the first wins on time, and
    // the time decision counts as a kill.
    d.frames(39);
    EXPECT_EQ(d.arena().fighting, 1u);
    d.frame();
    EXPECT_EQ(d.arena().fighting, 0u);
    EXPECT_EQ(d.arena().second, b);
    EXPECT_EQ(d.waiting(), std::vector<Entity>{a});
    EXPECT_EQ(d.w.get<game::Score>(me)->kills, 1u);
    EXPECT_EQ(d.w.get<game::Score>(a)->deaths, 1u);
    EXPECT_TRUE(d.w.has<game::Dead>(a));
    EXPECT_EQ(d.running().streaks.at(me), 2u);
}

TEST(Dynduel, ALosingPlayerWatchesAndQueues) {
    Duels d;
    const Entity me = d.character("Me", std::nullopt, true);
    const Entity b = d.character("B"), a = d.character("A");
    d.frame();
    d.until(1);
    EXPECT_EQ(d.arena().second, a);  // A was spawned last: first in the entity order
    // A has more health and armour when the time is up: it wins.
    d.w.get_mut<game::Vitals>(me)->hp = 60.0f;
    d.until(0);
    EXPECT_EQ(d.arena().first, b);
    EXPECT_EQ(d.waiting(), std::vector<Entity>{me});
    EXPECT_EQ(d.running().streaks.count(me), 0u);
    EXPECT_EQ(d.line(), "ARENA 1/1 WATCHING   QUEUE #1");
    // The watched arena's living fighter is spectated: B is held dead until its fight.
    EXPECT_EQ(d.w.resource<game::Spectate>()->target, a);
    d.until(1);
    d.frame();
    EXPECT_EQ(d.w.resource<game::Spectate>()->target, b);
    // Space with one arena stays on it.
    d.w.resource_mut<engine::ButtonInput<engine::KeyCode>>()->press(engine::KeyCode::Space);
    d.frame();
    EXPECT_EQ(d.running().watched, 0u);
}

TEST(Dynduel, TwoFightersAlternateWithThemselvesAsChallengers) {
    Duels d;
    const Entity me = d.character("Me", std::nullopt, true);
    const Entity rival = d.character("Rival");
    d.frame();
    d.until(1);
    d.kill(me);
    d.until(0);
    EXPECT_EQ(d.arena().first, me);  // its own challenger
    EXPECT_TRUE(d.waiting().empty());
    EXPECT_EQ(d.line(), "ARENA 1/1 WATCHING   YOU ARE NEXT");
    d.until(1);
    d.frame();
    EXPECT_FALSE(d.w.has<game::Dead>(me));
    EXPECT_EQ(d.line(), "ARENA 1/1   STREAK 0");
    EXPECT_EQ(d.running().streaks.at(rival), 1u);
}

TEST(Dynduel, FightersWhoLeaveNeverComeBackAsChallengers) {
    Duels d;
    const Entity a = d.character("A"), b = d.character("B"), c = d.character("C");
    const Entity e = d.character("E"), f = d.character("F");
    d.frame();
    // F against E, C against B; A waits.
    ASSERT_EQ(d.running().arenas->size(), 2u);
    EXPECT_EQ(d.arena(0).first, f);
    EXPECT_EQ(d.arena(1).second, b);
    EXPECT_EQ(d.waiting(), std::vector<Entity>{a});
    d.w.despawn(a);
    d.until(1);
    d.kill(e);  // nobody else waits now, so E challenges again
    d.until(0);
    EXPECT_EQ(d.arena(0).second, e);
    EXPECT_TRUE(d.waiting().empty());
    // A fighter who left counts as alive until the time is up, then as beaten; the winner
    // keeps its arena and waits there for someone to come.
    d.w.despawn(b);
    d.until(0, 1);
    EXPECT_EQ(d.arena(1).first, c);
    EXPECT_EQ(d.w.get<game::Score>(c)->kills, 1u);
    EXPECT_TRUE(d.waiting().empty());
    d.frames(40);
    EXPECT_EQ(d.arena(1).fighting, 0u);
    EXPECT_EQ(d.arena(1).first, c);

    // Nobody fights as the local player, so Space moves the view on, round the arenas.
    auto& keys = *d.w.resource_mut<engine::ButtonInput<engine::KeyCode>>();
    for (std::size_t expect : {1u, 0u}) {
        keys.press(engine::KeyCode::Space);
        d.frame();
        keys.release(engine::KeyCode::Space);
        keys.clear();
        EXPECT_EQ(d.running().watched, expect);
        EXPECT_EQ(d.line().substr(0, 9), "ARENA " + std::to_string(expect + 1) + "/2");
    }
}

TEST(Dynduel, OneCharacterIsNoDuel) {
    Duels d;
    d.character("Me", std::nullopt, true);
    d.frames(16);
    EXPECT_FALSE(d.running().arenas);
    EXPECT_EQ(d.line(), "");
}

}  // namespace
}  // namespace modes_test
