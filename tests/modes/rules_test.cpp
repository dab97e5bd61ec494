// The gladiator's one weapon, whom a dead player watches, and the tournament's damage tally.
#include "fixture.hpp"

namespace modes_test {
namespace {

using game::Team;

// Each id becomes a weapon whose other two fields are zero. The index is stored unchecked, so a
// case can hold one that is past the end of its list, such as 4 with a single weapon.
game::Loadout loadout_of(std::vector<std::uint32_t> items, std::size_t current) {
    game::Loadout l;
    for (std::uint32_t id : items) l.weapons.push_back({id, 0, 0});
    l.current = current;
    return l;
}

// Keeps the order of the weapons, so a comparison also shows which entry survived and not just how
// many.
std::vector<std::uint32_t> items_of(const game::Loadout& l) {
    std::vector<std::uint32_t> out;
    for (const game::Weapon& w : l.weapons) out.push_back(w.item);
    return out;
}

TEST(Gladiator, KeepsTheFirstEntryOfEveryNewOrChangedLoadout) {
    struct Case {
        std::uint8_t mode;
        std::vector<std::uint32_t> items;
        std::size_t current;
        std::vector<std::uint32_t> kept;
    } cases[] = {
        {session::Gladiator, {1, 2, 3}, 2, {1}},
        {session::TeamGladiator, {7}, 4, {7}},
        {session::Gladiator, {}, 1, {}},
        {session::Dm, {1, 2, 3}, 2, {1, 2, 3}},  // other modes: untouched
    };
    for (const Case& c : cases) {
        ModeWorld m(c.mode);
        const Entity e = m.character("A");
        m.w.insert(e, loadout_of(c.items, c.current));
        // The loadout is already in place when the system is added, and the first run must still
        // take it as new.
        Sys sys = add_system(m.w, &modes::gladiator);
        sys.run();
        const game::Loadout& l = *m.w.get<game::Loadout>(e);
        EXPECT_EQ(items_of(l), c.kept) << int(c.mode);
        // A cut must also reset the index, since the old one may point past what is left: 2 of {1,
        // 2, 3} becomes 0, and so does 1 with an empty list. In Dm the 2 stays.
        EXPECT_EQ(l.current, c.mode == session::Dm ? c.current : 0u) << int(c.mode);
    }

    // Its own cut is not seen again; a later equipment change is cut again.
    ModeWorld m(session::Gladiator);
    const Entity e = m.character("A");
    m.w.insert(e, loadout_of({1, 2}, 1));
    Sys sys = add_system(m.w, &modes::gladiator);
    sys.run();
    // The tick is moved on before the second run, so a write by that run would carry a later tick
    // than the cut and fail the comparison. Without the increment a needless second write could go
    // unnoticed.
    const engine::Tick cut = test_support::changed_at<game::Loadout>(m.w, e);
    m.w.increment_change_tick();
    sys.run();
    EXPECT_EQ(test_support::changed_at<game::Loadout>(m.w, e), cut);
    test_support::edit<game::Loadout>(m.w, e) = loadout_of({4, 5, 6}, 2);
    sys.run();
    EXPECT_EQ(items_of(*m.w.get<game::Loadout>(e)), std::vector<std::uint32_t>{4});
}

// The base is constructed first, so w exists when sys is initialised from it. The button resources
// follow in the constructor body, before any frame runs. me stays unset until the test spawns its
// player.
struct Watch : ModeWorld {
    Sys sys = add_system(w, &modes::spectate);
    Entity me;
    Watch() : ModeWorld(session::Elimination) {
        w.insert_resource(engine::ButtonInput<engine::KeyCode>{});
        w.insert_resource(engine::ButtonInput<engine::MouseButton>{});
    }
    // An empty result stands for the player's own view. The resource is dereferenced without a
    // check, so it has to exist by the time of the call.
    std::optional<Entity> watched() { return w.resource<game::Spectate>()->target; }
    // Plays one frame: last frame's button events are dropped, the wanted presses are made, the
    // system runs once, and the buttons are let go. The release at the end lets the next frame's
    // press start from a button that is up, so two calls with space set are two separate presses.
    void frame(bool space = false, bool click = false) {
        auto& keys = *w.resource_mut<engine::ButtonInput<engine::KeyCode>>();
        auto& mouse = *w.resource_mut<engine::ButtonInput<engine::MouseButton>>();
        keys.clear();
        mouse.clear();
        if (space) keys.press(engine::KeyCode::Space);
        if (click) mouse.press(engine::MouseButton::Left);
        sys.run();
        keys.release_all();
        mouse.release_all();
    }
};

TEST(Spectate, WatchesTeamMatesFirstInEntityOrderAndStepsOnASpaceOrClick) {
    Watch s;
    s.me = s.character("Me", Team::red(), true);
    const Entity mate_a = s.character("Ann", Team::red());
    // Y is spawned after X and so precedes it in entity order, which is why enemies[1] is expected
    // as the first enemy further down.
    std::vector<Entity> enemies = {s.character("X", Team::blue()), s.character("Y", Team::blue())};
    const Entity mate_b = s.character("Bo", Team::red());
    // Entity order: generation up, then index down, so the later spawn comes first.
    s.frame();
    EXPECT_FALSE(s.watched());  // alive: the own view
    s.w.insert(s.me, game::Dead{1e6f});
    s.frame();
    EXPECT_EQ(s.watched(), mate_b);
    s.frame(true, true);  // both in one frame: one step
    // Bo was spawned after Ann and is watched first. One step leads to Ann, the next wraps round
    // to Bo; X and Y stay out of the cycle while a team-mate lives.
    EXPECT_EQ(s.watched(), mate_a);
    s.frame(true);
    EXPECT_EQ(s.watched(), mate_b);

    // The last team-mate falls: the first living enemy, whatever the buttons.
    s.w.insert(mate_a, game::Dead{1e6f});
    // Bo is the one being watched here. The space pressed in the same frame must not step on from
    // the newly chosen enemy, or X would be watched instead of Y.
    s.w.insert(mate_b, game::Dead{1e6f});
    s.frame(true);
    EXPECT_EQ(s.watched(), enemies[1]);
    for (Entity e : enemies) s.w.insert(e, game::Dead{1e6f});
    s.frame();
    EXPECT_FALSE(s.watched());  // nobody left

    // With nobody watched, a character that lives again is picked up without a button press.
    s.w.remove<game::Dead>(enemies[0]);
    s.frame();
    EXPECT_EQ(s.watched(), enemies[0]);
    // X is still alive at this point, so the target is dropped because the player lives, not for
    // want of someone to watch.
    s.w.remove<game::Dead>(s.me);  // revived for the next round
    s.frame();
    EXPECT_FALSE(s.watched());
}

TEST(Spectate, APlayerWithoutATeamCyclesThroughEverybody) {
    Watch s;
    // With no team there are no mates to prefer: red A and blue B form one cycle, B first as the
    // later spawn. The dead player is not part of it.
    s.me = s.character("Me", {}, true);
    const Entity a = s.character("A", Team::red());
    const Entity b = s.character("B", Team::blue());
    s.w.insert(s.me, game::Dead{1e6f});
    s.frame();
    EXPECT_EQ(s.watched(), b);
    s.frame(false, true);
    EXPECT_EQ(s.watched(), a);
    s.frame(false, true);
    EXPECT_EQ(s.watched(), b);
}

TEST(DuelDamage, CountsTheFightersHitsOnEachOtherDuringTheFight) {
    ModeWorld m(session::Tournament);
    Sys sys = add_system(m.w, &modes::duel_damage);
    const Entity a = m.character("A"), b = m.character("B"), c = m.character("C");
    // Sends one hit and runs the system at once, so each hit is judged by the round state, queue
    // and protection in force when it is made.
    const auto hit = [&](Entity from, Entity to, float amount) {
        game::Damage d;
        d.attacker = from;
        d.target = to;
        d.amount = amount;
        m.send(d);
        sys.run();
    };
    m.round().state = 1;
    hit(a, b, 25.0f);  // fewer than two fighters queued: nothing
    EXPECT_TRUE(m.round().tally.empty());

    // The first two in the queue are the fighters; C waits in third place, so hits on C do not
    // count. The 25 sent before the queue was filled must not be caught up on, or A would end with
    // 60.
    m.round().queue = {a, b, c};
    hit(a, b, 25.0f);
    hit(a, b, 10.0f);
    hit(b, a, 40.0f);
    hit(a, c, 50.0f);  // not the other fighter
    hit(a, a, 50.0f);  // himself
    hit(a, b, 0.0f);
    hit(a, b, -5.0f);
    m.w.insert(b, game::Protected{1.0f});
    hit(a, b, 30.0f);  // still protected
    m.w.remove<game::Protected>(b);
    m.round().state = 2;
    hit(a, b, 30.0f);  // after the round
    // The tally is kept by attacker: 25 + 10 = 35 for A and 40 for B. Vectors compare in order, so
    // A, who hit first, has to come first. Zero and negative amounts leave the sums as they are.
    const std::vector<std::pair<Entity, float>> expected = {{a, 35.0f}, {b, 40.0f}};
    EXPECT_EQ(m.round().tally, expected);
}

}  // namespace
}  // namespace modes_test
