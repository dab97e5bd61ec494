// The mode plugin: which rules run in which mode, and the match-scoped state back at its
// defaults for every match.
#include "actor/stores.hpp"
#include "combat/fx.hpp"
#include "engine/render/render.hpp"
#include "fixture.hpp"
#include "phase/phase.hpp"
#include "session/rules/rules.hpp"

namespace modes_test {
namespace {

using actor::WeaponKind;

// What one frame of the mode chain did, rule by rule.
struct Ran {
    // The tests fill these flags by position, so a new or moved flag means changing the
    // initialiser lists too. The default, all false, stands for a frame in which none of the rules
    // acted.
    bool respawn = false, rounds = false, spectate = false, overlay = false, tally = false,
         berserker = false, gunman = false, gungame = false, gladiator = false;
    // Compares all flags, so a mode fails when a rule it should not have runs, as well as when its
    // own is missing.
    friend bool operator==(const Ran&, const Ran&) = default;
};
// Lets a failed comparison print the flags by name. It has to stay in the namespace of Ran, where
// the test library's look-up finds it.
std::ostream& operator<<(std::ostream& s, const Ran& r) {
    return s << "respawn " << r.respawn << ", rounds " << r.rounds << ", spectate " << r.spectate
             << ", overlay " << r.overlay << ", tally " << r.tally << ", berserker " << r.berserker
             << ", gunman " << r.gunman << ", gungame " << r.gungame << ", gladiator "
             << r.gladiator;
}

// One frame of a match in that mode, with a character or message for every rule to act on.
Ran one_frame(std::optional<std::uint8_t> mode) {
    engine::App app;
    app.add_plugins(engine::CorePlugin{}, modes::ModesPlugin{});
    app.add_message<game::Killed>().add_message<game::Damage>().add_message<game::Equip>();
    app.add_message<game::PlaySound>();
    engine::World& w = app.world();
    // A fixed step in place of the real clock: the outcome does not hang on the machine's speed,
    // and time does pass, which the round timer needs to leave zero.
    w.insert_resource(engine::TimeUpdateStrategy{16'666'667});
    // Without a mode the Rules resource is left out altogether, while everything the rules could
    // act on is still there.
    if (mode) {
        session::Rules rules;
        rules.mode = *mode;
        rules.respawn_time = 0.5f;
        w.insert_resource(rules);
    }
    w.insert_resource(session::Clock{});
    w.insert_resource(modes::Spawns{{{{1, 0, 1}, {0, 0, -1}}}, {}, {}});
    actor::ActorData data;
    data.catalogue = catalogue(
        {weapon(10, WeaponKind::Katana, "Katana"), weapon(20, WeaponKind::Pistol, "Pistol")});
    w.insert_resource(std::move(data));
    // Inserted by hand because insert_mode_resources is not called here. The ids must match the
    // catalogue above.
    w.insert_resource(game::Arsenal{{10, 20}});
    w.insert_resource(vorl::combat::Fx{});  // no effect table: the berserker wears no aura
    actor_test::insert_fx_stores(w);

    // The huge timer keeps the local player dead throughout the frame, while "Other" is a living
    // character whom the view can turn to.
    w.spawn(engine::Name{"Me"}, game::Player{}, game::Dead{1e6f});
    w.spawn(engine::Name{"Other"}, game::Vitals{}, engine::Transform{});
    const Entity corpse = w.spawn(engine::Name{"Corpse"}, game::Dead{2.0f});
    game::Loadout two;
    // Two weapons serve several checks: a cut to one shows the gladiator rule, and slot 1 exists
    // for an Equip message to name.
    two.weapons = {{10, 0, 0}, {20, 0, 0}};
    const Entity armed = w.spawn(engine::Name{"Armed"}, two);
    w.spawn(engine::render::Camera3d{});
    const Entity a = w.spawn(engine::Name{"A"}), b = w.spawn(engine::Name{"B"});
    w.resource_mut<modes::Round>()->queue = {a, b};
    // A known starting point with two fighters queued and the timer at its default. The rounds
    // check below looks for a departure from it.
    w.resource_mut<modes::Round>()->state = 1;
    game::Damage hit;
    hit.attacker = a;
    hit.target = b;
    hit.amount = 5.0f;
    w.resource_mut<engine::Messages<game::Damage>>()->write(hit);
    game::Killed kill;
    kill.attacker = a;
    kill.victim = b;
    // Both messages must be written before the update, since the rules get only that one frame to
    // read them. Killer and victim differ because a suicide would not make a berserker.
    w.resource_mut<engine::Messages<game::Killed>>()->write(kill);

    app.update();
    Ran r;
    r.respawn = w.has<game::SpawnAt>(corpse);
    const modes::Round& round = *w.resource<modes::Round>();
    // Either trace is enough: the timer has moved, or the state has already left the 1 set above.
    r.rounds = round.timer > 0.0f || round.state != 1;
    r.spectate = w.resource<game::Spectate>()->target.has_value();
    r.overlay = !engine::Query<Entity, engine::With<modes::Overlay>>(w).empty();
    r.tally = !round.tally.empty();
    r.berserker = w.has<modes::Berserker>(a);
    std::uint64_t cursor = 0;
    // The cursor starts at 0 to take in the messages already sent during the update. Only those
    // for slot 1 count, so an Equip for slot 0 leaves the flag false.
    for (const game::Equip* e : w.resource<engine::Messages<game::Equip>>()->collect(cursor))
        r.gunman |= e->slot == 1;
    r.gungame = w.has<modes::gungame::Step>(armed);
    r.gladiator = w.get<game::Loadout>(armed)->weapons.size() == 1;
    return r;
}

TEST(ModeGates, EachModeRunsItsOwnRules) {
    const Ran respawn{true, false, false, false, false, false, false, false, false};
    const Ran rounds{false, true, true, true, false, false, false, false, false};
    // Each special mode starts from one of the two base sets and adds a single flag: tournament
    // has rounds, spectate and overlay from its base, plus tally.
    Ran gladiator = respawn, tournament = rounds, berserker = respawn, gunman = respawn,
        gungame = respawn;
    gladiator.gladiator = true;
    tournament.tally = true;
    berserker.berserker = true;
    gunman.gunman = true;
    gungame.gungame = true;
    // The index is the mode number, so the entries must keep the order of the mode constants; one
    // inserted in the middle would shift every later expectation.
    const Ran modes_table[18] = {
        respawn,     // dm
        respawn,     // tdm
        gladiator,   // gladiator
        gladiator,   // team gladiator
        rounds,      // elimination
        rounds,      // assassinate
        rounds,      // duel
        respawn,     // training
        respawn,     // quest
        berserker,   // berserker
        tournament,  // tournament
        gunman,      // gunman
        rounds,      // spy
        respawn,     // blitzkrieg
        rounds,      // clan war
        gungame,     // gun game
        rounds,      // infected
        Ran{},       // dynamic duels: none of these
    };
    for (std::uint8_t mode = 0; mode < 18; ++mode)
        EXPECT_EQ(one_frame(mode), modes_table[mode]) << vorl::session::kModeNames[mode];
    // The gates have to cope with a world that has no Rules resource, and then let none of these
    // rules run.
    EXPECT_EQ(one_frame(std::nullopt), Ran{}) << "no match rules";
}

TEST(ModeGates, EveryMatchStartsWithFreshModeState) {
    engine::App app;
    app.add_plugins(engine::CorePlugin{}, modes::ModesPlugin{});
    app.init_state(vorl::phase::Screen::Match);
    engine::World& w = app.world();
    app.update();
    w.resource_mut<modes::Round>()->number = 4;
    w.resource_mut<modes::GunmanSeed>()->state = 9;
    w.resource_mut<game::Spectate>()->target = w.spawn_empty();
    // This only requests the change; the transition happens in the next update. The values set
    // above must be dirty before it, or the defaults below would prove nothing.
    w.resource_mut<engine::NextState<vorl::phase::Screen>>()->set(vorl::phase::Screen::Menu);
    app.update();
    // Read in the menu, with no second match entered: the 4 and the 9 must be gone once the match
    // has been left.
    EXPECT_EQ(w.resource<modes::Round>()->number, 0u);
    EXPECT_EQ(w.resource<modes::GunmanSeed>()->state, 0u);
    EXPECT_FALSE(w.resource<game::Spectate>()->target);
}

}  // namespace
}  // namespace modes_test
