// Death timers, respawn points, spawn protection and its blink, and the die-at hook.
#include "fixture.hpp"

namespace modes_test {
namespace {

using game::Team;

// The time given with a death is replaced by the mode's own: 5.0 becomes 7.5 in deathmatch, and
// even 0.2 becomes 1'000'000 in a round mode. A given 0 is kept, although the respawn time is 7.5.
TEST(DeadAdded, SetsTheTimerByModeAndLeavesAnInstantRevival) {
    struct Case {
        std::uint8_t mode;
        float given, expected;
    } cases[] = {
        {session::Dm, 5.0f, 7.5f},            // the respawn time
        {session::Duel, 5.0f, 1'000'000.0f},  // round modes: until the set-up
        {session::Elimination, 0.2f, 1'000'000.0f},
        {session::Dm, 0.0f, 0.0f},  // revived at once, as the round set-up asks
    };
    for (const Case& c : cases) {
        ModeWorld m(c.mode);
        m.rules().respawn_time = 7.5f;
        Sys sys = add_system(m.w, &modes::dead_added);
        const Entity e = m.character("A");
        m.w.insert(e, game::Dead{c.given});
        sys.run();
        EXPECT_EQ(m.w.get<game::Dead>(e)->respawn_in, c.expected) << int(c.mode);
        // Only a new death is set: a timer counted down later stays.
        test_support::edit<game::Dead>(m.w, e).respawn_in = 3.0f;
        // The edit changes an existing component and adds none, so the second run must leave the
        // 3.0 alone.
        sys.run();
        EXPECT_EQ(m.w.get<game::Dead>(e)->respawn_in, 3.0f);
    }
}

// The points differ in x by list: 10 on either side for solo, -20 for red's team1 and 20 for
// blue's team2. The chosen position therefore tells which list was used.
struct Respawn : ModeWorld {
    Sys sys = add_system(w, &modes::respawn_spots);
    explicit Respawn(std::uint8_t mode) : ModeWorld(mode) {
        spawns().solo = {{{-10, 0, 0}, {1, 0, 0}}, {{10, 0, 0}, {-1, 0, 0}}};
        spawns().team1 = {{{-20, 0, 5}, {0, 0, 1}}};
        spawns().team2 = {{{20, 0, 5}, {0, 0, 1}}};
    }
    // Returns nullopt while no spawn point has been chosen, so that "not yet" can be compared like
    // a position.
    std::optional<glm::vec3> spot_of(Entity e) {
        const auto* s = w.get<game::SpawnAt>(e);
        return s ? std::optional(s->position) : std::nullopt;
    }
};

TEST(RespawnSpots, ChoosesInTheLastMomentsFromTheListOfTheModeAndTeam) {
    struct Case {
        const char* what;
        std::uint8_t mode;
        std::optional<Team> team;
        // Seconds left until the respawn. The choice is made from 0.6 s on, that value included.
        // No time passes in this test, so the system sees just this number.
        float timer;
        std::optional<glm::vec3> spot;
    } cases[] = {
        {"far from the living", session::Dm, {}, 0.5f, glm::vec3(10, 0, 0)},
        {"exactly 0.6 s left", session::Dm, {}, 0.6f, glm::vec3(10, 0, 0)},
        {"0.61 s left: not yet", session::Dm, {}, 0.61f, std::nullopt},
        {"team deathmatch, blue", session::Tdm, Team::blue(), 0.1f, glm::vec3(20, 0, 5)},
        {"team deathmatch, red", session::Tdm, Team::red(), 0.1f, glm::vec3(-20, 0, 5)},
        {"team deathmatch, a duel side", session::Tdm, Team::duel(1), 0.1f, glm::vec3(10, 0, 0)},
        {"deathmatch ignores the team", session::Dm, Team::blue(), 0.1f, glm::vec3(10, 0, 0)},
    };
    for (const Case& c : cases) {
        Respawn r(c.mode);
        // One unit from the solo point at -10 and 19 from the one at 10, so the point farthest
        // from the living is 10. A duel side in team deathmatch has no list of its own and chooses
        // from the solo points too.
        r.character("living", {}, false, {-9, 0, 0});
        const Entity dead = r.character("dead", c.team);
        r.w.insert(dead, game::Dead{c.timer});
        r.sys.run();
        EXPECT_EQ(r.spot_of(dead), c.spot) << c.what;
    }
}

TEST(RespawnSpots, WithNobodyAliveTheLastPointAndWithoutPointsTheOrigin) {
    Respawn r(session::Dm);
    const Entity dead = r.character("dead");
    r.w.insert(dead, game::Dead{0.2f});
    const Entity home = r.character("dummy");
    r.w.insert(home, game::Dead{0.2f}, modes::Home{});
    r.sys.run();
    EXPECT_EQ(r.spot_of(dead), glm::vec3(10, 0, 0));
    EXPECT_FALSE(r.spot_of(home));  // a home is never chosen for

    // The dead character still holds the point from the first run. That it changes to the origin
    // shows that the choice is made anew on a later run, not kept.
    r.spawns().solo.clear();
    r.sys.run();
    EXPECT_EQ(r.spot_of(dead), glm::vec3(0, 0, 0));
    EXPECT_EQ(r.w.get<game::SpawnAt>(dead)->facing, glm::vec3(0, 0, -1));
}

struct Protect : ModeWorld {
    Sys sys = add_system(w, &modes::protect);
    explicit Protect(std::uint8_t mode = session::Dm) : ModeWorld(mode) {}
    // No app loop runs here, so the buffers of the Revived messages are turned over by hand after
    // the system.
    void frame(float dt) {
        tick(dt);
        sys.run();
        w.resource_mut<engine::Messages<modes::Revived>>()->update();
    }
    engine::Visibility seen(Entity e) { return *w.get<engine::Visibility>(e); }
};

TEST(Protect, GivesTheRevivedProtectionThatBlinksAndEnds) {
    Protect p;
    p.rules().protect_time = 2.0f;
    const Entity e = p.character("A");
    // A revival is seen as the removal of Dead, so the component has to be there first and then be
    // taken away before the frame.
    p.w.insert(e, game::Dead{0.0f}, game::SpawnAt{});
    p.w.remove<game::Dead>(e);  // the driver revives it
    p.frame(0.0f);
    ASSERT_TRUE(p.w.has<game::Protected>(e));
    EXPECT_FALSE(p.w.has<game::SpawnAt>(e));  // the next death gets a new point

    // Hidden while floor(left * 8) is odd: [1.875, 2) hidden, [1.75, 1.875) shown, ...
    struct Step {
        float dt;
        engine::Visibility v;
    } steps[] = {
        {0.05f, engine::Visibility::Hidden},     // 1.95
        {0.10f, engine::Visibility::Inherited},  // 1.85
        {0.15f, engine::Visibility::Hidden},     // 1.70
        {1.60f, engine::Visibility::Inherited},  // 0.10: shown in the last eighth
        {0.20f, engine::Visibility::Inherited},  // over
    };
    float left = 2.0f;
    // Traced through: 1.95 * 8 = 15.6 gives 15, odd and hidden; 1.85 gives 14, shown; 1.70 gives
    // 13, hidden; 0.10 gives 0, shown. The last step goes below zero, and the character must end
    // up visible. The variable left merely labels a failure.
    for (const Step& s : steps) {
        p.frame(s.dt);
        left -= s.dt;
        EXPECT_EQ(p.seen(e), s.v) << "left " << left;
    }
    EXPECT_FALSE(p.w.has<game::Protected>(e));
}

TEST(Protect, SparesHomesAndRoundModesAndGivesNothingWithoutATime) {
    struct Case {
        const char* what;
        std::uint8_t mode;
        float protect_time;
        bool home;
        // Two separate effects of a revival: dropping the used spawn point and giving protection.
        // Without a protection time the point is still dropped, while homes and round modes skip
        // both.
        bool spawn_kept, protected_;
    } cases[] = {
        {"no protection time", session::Dm, 0.0f, false, false, false},
        // A training dummy keeps its home point after its first death too.
        {"a home", session::Training, 2.0f, true, true, false},
        {"round modes: the set-up protects", session::Duel, 2.0f, false, true, false},
    };
    for (const Case& c : cases) {
        Protect p(c.mode);
        p.rules().protect_time = c.protect_time;
        const Entity e = p.character("A");
        p.w.insert(e, game::Dead{0.0f}, game::SpawnAt{});
        if (c.home) p.w.insert(e, modes::Home{});
        p.w.remove<game::Dead>(e);
        p.frame(0.0f);
        EXPECT_EQ(p.w.has<game::SpawnAt>(e), c.spawn_kept) << c.what;
        EXPECT_EQ(p.w.has<game::Protected>(e), c.protected_) << c.what;
    }
}

TEST(DieAt, KillsTheLivingPlayerOnceAtItsTime) {
    ModeWorld m(session::Dm);
    // With a respawn time of 0 the player would be back at once; the hook holds the timer at 0.1 s
    // or more.
    m.rules().respawn_time = 0.0f;
    m.w.insert_resource(modes::DieAt{10.0f});
    const Entity me = m.character("Me", {}, true);
    const Entity bot = m.character("Bot");
    Sys sys = add_system(m.w, &modes::die_at);

    m.clock().elapsed = 9.99f;
    sys.run();
    EXPECT_FALSE(m.w.has<game::Dead>(me));
    // The hook fires when the clock reaches its time, that moment included; 9.99 was too early.
    m.clock().elapsed = 10.0f;
    sys.run();
    ASSERT_TRUE(m.w.has<game::Dead>(me));
    EXPECT_EQ(m.w.get<game::Dead>(me)->respawn_in, 0.1f);  // at least 0.1 s
    EXPECT_EQ(m.w.get<game::Vitals>(me)->hp, 0.0f);
    EXPECT_EQ(m.w.get<game::Score>(me)->deaths, 1u);
    EXPECT_FALSE(m.w.has<game::Dead>(bot));
    // The resource is removed once it has fired, so a later run cannot kill the player again.
    EXPECT_FALSE(m.w.contains_resource<modes::DieAt>());

    // Already dead when it fires: nobody dies, the hook is spent all the same.
    ModeWorld late(session::Dm);
    late.w.insert_resource(modes::DieAt{1.0f});
    const Entity dead = late.character("Me", {}, true);
    // The clock is past the hook's time, but the player is already dead. The death count staying
    // at 0 shows that this death is not counted a second time.
    late.w.insert(dead, game::Dead{3.0f});
    late.clock().elapsed = 2.0f;
    add_system(late.w, &modes::die_at).run();
    EXPECT_EQ(late.w.get<game::Score>(dead)->deaths, 0u);
    EXPECT_FALSE(late.w.contains_resource<modes::DieAt>());
}

}  // namespace
}  // namespace modes_test
