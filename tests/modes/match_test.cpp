// Whole matches on the sample arena, one per mode: the phases, the characters and the session
// with the mode rules, headless. Each mode starts with its own rules: the loadout the rules give,
// the rounds and their overlay, the dummies of training.
#include <chrono>
#include <thread>

#include "actor/fixture.hpp"
#include "actor/plugin.hpp"
#include "combat/combat.hpp"
#include "combat/fx.hpp"
#include "engine/ui/text_plugin.hpp"
#include "fixture.hpp"
#include "modes/dynduel/dynduel.hpp"
#include "modes/infected/infected.hpp"
#include "phase/phase.hpp"
#include "session/rules/rules.hpp"
#include "session/session.hpp"

namespace modes_test {
namespace {

using namespace engine::render;
namespace phase = vorl::phase;

// A headless program with one match in it, advanced by hand. The constructor only assembles the
// app; enter() then updates until the match screen is reached, and after that a test moves time
// with frames() or driven() and reads the world through w. Since w refers into app, app has to
// stay declared before it.
struct Match {
    engine::App app;
    engine::World& w = app.world();
    // With `rival`, a second fighter joins at match entry (the bots are not in the program yet).
    Match(const char* mode, bool rival = false, std::optional<float> die_at = {},
          const char* map = "arena") {
        app.add_plugins(engine::CorePlugin{});
        // Every update advances the clock by 16,666,667 ns, a sixtieth of a second, however long
        // it really takes. The frame counts in the tests rest on this: 60 frames are 1 s and 185
        // are about 3.08 s.
        app.insert_resource(engine::TimeUpdateStrategy{16'666'667});
        app.insert_resource(phase::Mount{actor_test::sample(), "sample"});
        phase::Launch launch;
        launch.setup.map = map;
        // The mode is looked up by its name. A name that matches none of the 18 leaves the setup's
        // default mode in place without an error, so a misspelt one would test the wrong mode.
        for (std::uint8_t m = 0; m < 18; ++m)
            if (std::string_view(session::kModeNames[m]) == mode) launch.setup.mode = m;
        launch.die_at = die_at;
        launch.respawn = 2.0f;
        app.insert_resource(std::move(launch));
        app.init_asset<Mesh>();
        app.init_asset<Image>();
        app.init_asset<StandardMaterial>();
        app.init_asset<SkinnedMeshInverseBindposes>();
        // The tests write Equip and Killed straight into their Messages resources, so these have
        // to be registered even where no system sends them.
        app.add_message<game::Equip>().add_message<game::Afflict>().add_message<game::Damage>();
        app.add_message<game::Killed>().add_message<game::PlaySound>();
        app.add_message<vorl::combat::Vfx>();
        // No effect table: the berserker's aura cannot be made, everything else of the role is.
        app.insert_resource(vorl::combat::Fx{});
        app.insert_resource(vorl::effect::Clock{});
        app.insert_resource(vorl::effect::TxaRegistry{});
        app.add_plugins(phase::PhasePlugin{}, actor::ActorPlugin{}, session::SessionPlugin{});
        // The rival is spawned by a hook at match entry, because there is no match to join while
        // the app is being built. It carries the Bot mark that rival() searches for, and an empty
        // loadout, so whatever it holds comes from the rules of the mode.
        if (rival)
            phase::on_enter_match(app, [](engine::World& world, const phase::Launch&) {
                world.spawn(engine::Name{"Rival"}, engine::Transform{},
                            engine::Visibility::Inherited, game::Vitals{}, game::Score{},
                            game::Loadout{}, game::Bot{});
            });
        app.finish_plugins();
    }
    // Updates until the match screen is current and tells whether it got there. The 1 ms pause
    // lets real time pass as well as game time; after 2000 updates, at least 2 s, it gives up, so
    // a match that cannot start fails the test instead of hanging it.
    bool enter() {
        for (int i = 0; i < 2000; ++i) {
            if (w.resource<engine::State<phase::Screen>>()->get() == phase::Screen::Match) break;
            app.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return w.resource<engine::State<phase::Screen>>()->get() == phase::Screen::Match;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app.update();
    }
    // Gives the null entity unless exactly one entity has the Player mark. loadout() uses the
    // result without a check, so it is meant for after enter() has succeeded.
    Entity player() {
        auto one = engine::Query<Entity, engine::With<game::Player>>(w).single();
        return one ? *one : Entity::null();
    }
    std::vector<std::uint32_t> loadout() {
        std::vector<std::uint32_t> out;
        for (const game::Weapon& weapon : w.get<game::Loadout>(player())->weapons)
            out.push_back(weapon.item);
        return out;
    }
    // Frames with the character driver's part done by hand (it is not in the program yet): the
    // dead whose timer ran out come back.
    void driven(int n) {
        // The update comes first, so a rule sees a timer that has run out before the mark goes,
        // and sees the revival in the next frame. The entities are gathered before any is changed,
        // because removing a component while the query walks over them would disturb the walk.
        for (int i = 0; i < n; ++i) {
            app.update();
            std::vector<Entity> back;
            for (auto [e, dead] : engine::Query<Entity, const game::Dead&>(w))
                if (dead.respawn_in <= 0.0f) back.push_back(e);
            for (Entity e : back) w.remove<game::Dead>(e);
        }
    }
    // Needs the Bot mark to be on a single entity: in training, where the four dummies have it
    // too, this would give the null entity.
    Entity rival() {
        auto one = engine::Query<Entity, engine::With<game::Bot>>(w).single();
        return one ? *one : Entity::null();
    }
    // What the damage rule does at a kill.
    void kill(Entity victim, Entity killer) {
        w.insert(victim, game::Dead{});
        w.resource_mut<engine::Messages<game::Killed>>()->write({victim, killer, 2010000, false});
    }
    // Reads the live resource at each call. As the tests use it, state is 0 during the countdown,
    // 1 in the fight, 2 once the round is decided and 3 when there is nobody to play a round
    // against.
    const modes::Round& round() { return *w.resource<modes::Round>(); }
    std::string line(std::uint8_t which) {
        for (auto [l, text] : engine::Query<const modes::Line&, const engine::ui::Text&>(w))
            if (l.value == which) return text.text;
        return "no overlay";
    }
};

using Ids = std::vector<std::uint32_t>;

TEST(Match, GladiatorsHoldTheirBladeAlone) {
    for (const char* mode : {"gladiator", "team-gladiator"}) {
        Match m(mode);
        ASSERT_TRUE(m.enter());
        m.frames(2);
        EXPECT_EQ(m.loadout(), Ids{2010000}) << mode;
        EXPECT_EQ(m.w.get<game::Loadout>(m.player())->current, 0u);
        // New equipment is cut in the frame it is applied: never a gun in hand for a frame.
        m.w.resource_mut<engine::Messages<game::Equip>>()->write(
            {{{2010000, std::nullopt}, {2100001, std::nullopt}}, m.player(), 1});
        m.frames(1);
        EXPECT_EQ(m.loadout(), Ids{2010000}) << mode;
        // The message asked for slot 1, which is gone once the gun is cut, so the hand has to be
        // moved back to slot 0.
        EXPECT_EQ(m.w.get<game::Loadout>(m.player())->current, 0u);
    }
    Match dm("dm");
    ASSERT_TRUE(dm.enter());
    dm.frames(2);
    // The counterpart: without the gladiator rule the guns stay, so the single blade above is the
    // work of the mode and not of the sample's equipment.
    EXPECT_EQ(dm.loadout(), (Ids{2010000, 2050000, 2100001}));  // the default loadout
}

TEST(Match, GunmenGetABladeAndAGunFromOneOfEachKind) {
    Match m("gunman");
    ASSERT_TRUE(m.enter());
    ASSERT_TRUE(m.w.contains_resource<game::Arsenal>());
    EXPECT_EQ(m.w.resource<game::Arsenal>()->items.size(), 13u);  // kinds 0 to 12
    // The generator starts from a constant seed and the player is the only one to be armed, which
    // is why exact ids can be expected. Another fighter armed earlier would use up the first draws
    // and shift them.
    m.frames(3);
    const Ids held = m.loadout();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0], 2010000u);  // the match's first draws: the katana and the rifle
    EXPECT_EQ(held[1], 2100001u);
    EXPECT_EQ(m.w.get<game::Loadout>(m.player())->current, 1u);
}

TEST(Match, TheGunGameStartsOnTheRocketWithTheKatanaForLast) {
    Match m("gungame");
    ASSERT_TRUE(m.enter());
    const Ids& ladder = m.w.resource<game::Arsenal>()->items;
    ASSERT_EQ(ladder.size(), 12u);
    EXPECT_EQ(ladder.front(), 2110000u);
    EXPECT_EQ(ladder.back(), 2010000u);
    // One frame is not enough: a newcomer is given its step in the first, and the clock line can
    // name it as leader only from the following one.
    m.frames(3);
    EXPECT_EQ(m.w.get<modes::gungame::Step>(m.player())->step, 0u);
    EXPECT_EQ(m.loadout(), (Ids{2110000, 2010000}));
    EXPECT_EQ(m.w.resource<session::Clock>()->mode_text, "STEP 1/12   LEADER Player 1/12");
}

TEST(Match, LeavesNothingOfItsModeBehind) {
    // The death time of 30 s is there only so that DieAt exists; the few frames run here end long
    // before it.
    Match m("gungame", false, 30.0f);
    ASSERT_TRUE(m.enter());
    m.frames(1);
    ASSERT_TRUE(m.w.contains_resource<modes::Spawns>());
    ASSERT_TRUE(m.w.contains_resource<modes::DieAt>());
    ASSERT_TRUE(m.w.contains_resource<game::Arsenal>());
    // This only queues the change of screen, which is carried out during the updates that follow.
    // The three checks before it make the absences below mean removal and not that the resources
    // were never made.
    m.w.resource_mut<engine::NextState<phase::Screen>>()->set(phase::Screen::Menu);
    m.frames(2);
    EXPECT_FALSE(m.w.contains_resource<modes::Spawns>());
    EXPECT_FALSE(m.w.contains_resource<modes::DieAt>());
    EXPECT_FALSE(m.w.contains_resource<game::Arsenal>());
}

TEST(Match, TrainingPutsFourDummiesBeforeThePlayer) {
    Match m("training");
    ASSERT_TRUE(m.enter());
    m.frames(1);
    int dummies = 0;
    // The query also demands a home, a spawn point and the Bot mark, so a dummy lacking one of
    // them is not counted and the total falls short of 4.
    for (auto [name, home] :
         engine::Query<const engine::Name&, const game::SpawnAt&, engine::With<modes::Home>,
                       engine::With<game::Bot>>(m.w)) {
        EXPECT_TRUE(name.value.starts_with("Dummy ")) << name.value;
        ++dummies;
    }
    EXPECT_EQ(dummies, 4);
}

TEST(Match, TheBerserkerIsTheFirstToKill) {
    Match m("berserker", true);
    ASSERT_TRUE(m.enter());
    m.frames(1);
    auto rival = engine::Query<Entity, engine::With<game::Bot>>(m.w).single();
    ASSERT_TRUE(rival);
    // Only the message is written, without the Dead mark, so the role is given on the report of
    // the kill while the rival still stands.
    m.w.resource_mut<engine::Messages<game::Killed>>()->write({*rival, m.player(), 0, false});
    m.frames(2);
    EXPECT_TRUE(m.w.has<modes::Berserker>(m.player()));
    EXPECT_EQ(m.w.get<engine::Name>(m.player())->value, "Player [BERSERKER]");
    EXPECT_EQ(m.w.get<game::Mods>(m.player())->damage, 1.5f);
}

TEST(Match, TheDeadComeBackAtAPointOfTheirList) {
    for (const char* mode : {"dm", "tdm"}) {
        Match m(mode, false, 0.1f);
        ASSERT_TRUE(m.enter());
        // Twelve frames are 0.2 s, past the death at 0.1 s.
        m.frames(12);
        const Entity me = m.player();
        ASSERT_TRUE(m.w.has<game::Dead>(me)) << mode;
        EXPECT_FLOAT_EQ(m.w.get<game::Dead>(me)->respawn_in, 2.0f) << mode;  // the driver counts
        // The driver is not in the program yet: the point comes in the last 0.6 s.
        m.w.get_mut<game::Dead>(me)->respawn_in = 0.5f;
        m.frames(1);
        ASSERT_TRUE(m.w.has<game::SpawnAt>(me)) << mode;
        const auto& spawns = *m.w.resource<modes::Spawns>();
        const auto& list = std::string_view(mode) == "tdm" ? spawns.team1 : spawns.solo;
        const glm::vec3 at = m.w.get<game::SpawnAt>(me)->position;
        // The test asks only that the point is in the right list, so it does not depend on which
        // one the rule picks: the solo list in dm, the first team's in tdm.
        EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const modes::SpawnPoint& p) {
            return p.position == at;
        })) << mode;
    }
}

TEST(Match, RoundModesPlayRoundsWithTheirOverlay) {
    struct Case {
        const char* mode;
        const char* title;
        const char* detail;
    } cases[] = {
        {"elimination", "ROUND 1", "ELIMINATE THE OTHER TEAM - NO RESPAWN UNTIL THE ROUND ENDS"},
        {"clanwar", "ROUND 1", "ELIMINATE THE OTHER TEAM - NO RESPAWN UNTIL THE ROUND ENDS"},
        {"duel", "ROUND 1", "PLAYER VS RIVAL"},
        {"tournament", "FINAL", "PLAYER VS RIVAL"},
        {"assassinate", "ROUND 1", "YOU ARE YOUR TEAM'S VIP - STAY ALIVE!"},
    };
    for (const Case& c : cases) {
        Match m(c.mode, true);
        ASSERT_TRUE(m.enter());
        // Four frames are about 0.07 s, so some 2.93 s of the 3 s countdown remain and the overlay
        // still reads 3.
        m.frames(4);
        const modes::Round& round = *m.w.resource<modes::Round>();
        EXPECT_EQ(round.number, 1u) << c.mode;
        EXPECT_EQ(round.state, 0) << c.mode;
        EXPECT_EQ(m.line(0), c.title) << c.mode;
        EXPECT_EQ(m.line(1), std::string(c.detail) + "\nSTARTS IN 3") << c.mode;
    }

    // A map without team spawn points: the teams start at its general ones.
    Match yard("elimination", true, {}, "yard");
    ASSERT_TRUE(yard.enter());
    yard.frames(4);
    EXPECT_EQ(yard.w.resource<modes::Round>()->number, 1u);
    const auto& spawns = *yard.w.resource<modes::Spawns>();
    const auto general = vorl::level::spawn_points(*yard.w.resource<vorl::level::Level>());
    // Each team gets the whole general list; it is not split between them.
    ASSERT_EQ(spawns.team1.size(), general.size());
    EXPECT_EQ(spawns.team2.size(), general.size());
    EXPECT_EQ(yard.w.get<game::SpawnAt>(yard.player())->position, general.back().position);

    // Alone, the round modes play freely: no round, an empty overlay.
    Match alone("duel");
    ASSERT_TRUE(alone.enter());
    alone.frames(3);
    EXPECT_EQ(alone.w.resource<modes::Round>()->state, 3);
    EXPECT_EQ(alone.line(0), "");
}

TEST(Match, ASpyRoundFromTheDrawToTheSpysDeath) {
    Match m("spy", true);
    ASSERT_TRUE(m.enter());
    // The sample lists the arena for 300 s with the spies located after 120: the default round
    // time gives way to the map's.
    ASSERT_TRUE(m.w.contains_resource<modes::SpyCfg>());
    EXPECT_FLOAT_EQ(m.w.resource<session::Rules>()->round_time, 300.0f);
    EXPECT_FLOAT_EQ(m.w.resource<modes::SpyCfg>()->locate_after, 120.0f);
    // 110 frames are 1.83 s, just short of the draw, and the 20 after them bring it to 2.17 s,
    // just past it. The pair pins the moment from both sides.
    m.driven(110);  // the spies are drawn 2 s into the match
    EXPECT_EQ(m.round().number, 0u);
    m.driven(20);
    ASSERT_EQ(m.round().number, 1u);
    ASSERT_EQ(m.round().spies.size(), 1u);
    const Entity spy = m.round().spies[0];
    // The draw may fall on either fighter, so the roles are read from the round, and the kit
    // expected of the player below follows from them.
    const Entity tracker = spy == m.player() ? m.rival() : m.player();
    m.driven(185);  // the ready time: the fight, with the kits
    ASSERT_EQ(m.round().state, 1);
    const Ids spy_kit{601006, 601003, 2200002, 2200001};
    const Ids tracker_kit{2010000, 2050000, 2100001, 601004, 601005};
    EXPECT_EQ(m.loadout(), spy == m.player() ? spy_kit : tracker_kit);
    m.kill(spy, tracker);
    m.driven(2);
    EXPECT_EQ(m.round().state, 2);
    EXPECT_NE(m.round().detail.find("TRACKERS win the round"), std::string::npos)
        << m.round().detail;
    // The spy tables go with the match.
    m.w.resource_mut<engine::NextState<phase::Screen>>()->set(phase::Screen::Menu);
    m.frames(2);
    EXPECT_FALSE(m.w.contains_resource<modes::SpyCfg>());
}

TEST(Match, AnInfectedRoundEndsWhenTheZombiesHaveEverybody) {
    Match m("infected", true);
    ASSERT_TRUE(m.enter());
    m.driven(2);
    ASSERT_EQ(m.round().number, 1u);
    m.driven(185);
    ASSERT_EQ(m.round().state, 1);
    // Taken before the kill, since afterwards both fighters are zombies and the first one could no
    // longer be told apart.
    const bool player_turned = m.w.has<modes::infected::Zombie>(m.player());
    const Entity zombie = player_turned ? m.player() : m.rival();
    const Entity human = player_turned ? m.rival() : m.player();
    ASSERT_TRUE(m.w.has<modes::infected::Zombie>(zombie));
    EXPECT_EQ(m.w.resource<session::Clock>()->mode_text, "SURVIVORS 1   ZOMBIES 1   ROUND 1");
    m.kill(human, zombie);
    m.driven(2);
    EXPECT_EQ(m.round().state, 2);
    EXPECT_TRUE(m.w.has<modes::infected::Zombie>(human));  // bitten
    // The headline goes by the side the player was on when the kill came: a player bitten last
    // reads ROUND LOST, although it is a zombie itself by then.
    EXPECT_EQ(m.round().headline, player_turned ? "ROUND WON" : "ROUND LOST");
    EXPECT_EQ(m.w.resource<session::Clock>()->mode_text, "SURVIVORS 0   ZOMBIES 2   ROUND 1");
}

TEST(Match, DynamicDuelsPairTheFightersAndKeepTheWinner) {
    Match m("dynduel", true);
    ASSERT_TRUE(m.enter());
    m.driven(2);
    // Kept as a reference, so the checks further down see the state after the later frames without
    // fetching it again.
    const auto& running = *m.w.resource<modes::dynduel::Running>();
    ASSERT_TRUE(running.arenas);
    ASSERT_EQ(running.arenas->size(), 1u);
    EXPECT_EQ(running.arenas->front().first, m.player());
    m.driven(60);  // the first fight after 1 s
    ASSERT_EQ(running.arenas->front().fighting, 1u);
    EXPECT_EQ(*m.w.get<game::Team>(m.player()), game::Team::duel(0));
    m.kill(m.rival(), m.player());
    // 40 frames are 0.67 s: long enough for the fight to be closed and the streak counted, too
    // short for the next to begin.
    m.driven(40);
    EXPECT_EQ(running.arenas->front().fighting, 0u);
    EXPECT_EQ(running.streaks.at(m.player()), 1u);
    EXPECT_EQ(m.w.resource<session::Clock>()->mode_text, "ARENA 1/1   STREAK 1");
    // With the 40 frames before, this makes 230 since the kill, about 3.8 s, which is past the 3 s
    // wait. The loser has to be alive again for the second fight.
    m.driven(190);  // the rival is its own challenger after 3 s
    EXPECT_EQ(running.arenas->front().fighting, 1u);
    EXPECT_FALSE(m.w.has<game::Dead>(m.rival()));
}

}  // namespace
}  // namespace modes_test
