// The NPC frame on a bare world: the frame-time cap, the think rate, the hold, the dying wait
// and the death clip, an action cut short by death, the locomotion clip and the frame's heals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "npc/fixture.hpp"

namespace vorl::npc {
namespace {

using namespace test;

// NPCs driven by the brain system, one frame per step.
struct Frames : Fight {
    // Built once in the constructor and run again by each step(), so it must be assigned before
    // the first step.
    test_support::Sys system;

    Frames() {
        // This Roster is a world resource, separate from the roster member inherited from Fight.
        // The brain system runs on the world, so skills it has to find go into the resource, as
        // the heal test does; start_action() is handed the member.
        w.insert_resource(Roster{});
        w.insert_resource(actor::ActorData{});
        system = test_support::add_system(w, &run);
    }
    // Maximum health stays 100 whatever hp is given, so a heal can be checked both below the cap
    // and against it.
    Entity npc(Brain b, glm::vec3 at = glm::vec3(0.0f), float hp = 100.0f) {
        return w.spawn(game::Npc{}, std::move(b), Transform::from_translation(at),
                       game::Vitals{hp, 0.0f, 100.0f, 0.0f});
    }
    // The clock moves before the system runs, so dt is the length of the frame the system sees. It
    // counts in whole nanoseconds, and the fraction is cut off.
    void step(float dt) {
        w.resource_mut<engine::Time<>>()->advance_by(static_cast<std::int64_t>(dt * 1e9));
        system.run();
    }
    // The entity must still have its Brain: the pointer is dereferenced unchecked.
    const Brain& brain(Entity e) { return *w.get<Brain>(e); }
};

// A table NPC of team 1. Its next_melee of 1000 lies far beyond the few seconds that these tests
// run.
Brain grunt(NpcModelRef anims = {}) {
    Brain b = brain_of(1);
    b.anims = std::move(anims);
    b.next_melee = 1000.0f;
    return b;
}

// The entry state is fixed to "a", so the states passed in must include one of that name.
Brain imp(const std::string& states, NpcModelRef anims = {}) {
    auto fsms = load_aifsm("<XML><FSM name=\"m\" entrystate=\"a\">" + states + "</FSM></XML>");
    EXPECT_TRUE(fsms) << fsms.error().text;
    auto stats = std::make_shared<NpcStats>();
    stats->name = "imp";
    stats->height = 1.8f;
    stats->die_sound = "imp_die";
    // The second value is the groggy recovery per second; 0 here, and the recovery test swaps in
    // 2.
    stats->mind = FsmMind{fsms->at("m"), 0.0f};
    Brain b;
    b.def = stats;
    b.anims = std::move(anims);
    // One slot per state is needed, as the state number indexes them. Minus infinity makes each
    // state look entered endlessly long ago.
    b.state_entered.assign(fsms->at("m")->states.size(), -INFINITY);
    b.started = true;
    return b;
}

// With steps of 0.05 s the sound and the blow fall due in different frames, so a test can tell
// them apart. The angle of 400 strikes all round and the range is 2 m, so the way the NPC faces
// does not matter.
ActionRef swing_action() {
    auto a = std::make_shared<ActionDef>();
    a->name = "swing";
    a->animation = "swing";
    MeleeShot blow;
    blow.damage = 20.0f;
    blow.range = 200.0f;
    blow.angle = 400.0f;
    a->events = {{0.05f, SoundEvent{"swish"}}, {0.1f, blow}};
    return a;
}

TEST(NpcFrame, AFrameOfTwoTenthsCountsFiveHundredths) {
    Frames f;
    Brain held = grunt();
    held.hold_until = 100.0f;
    held.repath_timer = 1.0f;
    const Entity up = f.npc(std::move(held), {0, 3, 0});
    Brain dead = grunt();
    // The value is the seconds since death, not a flag: it counts up from 1.0 to 1.05 in the
    // capped frame.
    dead.dead = 1.0f;
    const Entity body = f.npc(std::move(dead), {5, 0, 0});
    Brain busy = grunt(clips({{"swing", 1.0f}}));
    start_action(busy, nullptr, f.roster, swing_action());
    const Entity swinging = f.npc(std::move(busy), {-5, 0, 0});
    f.step(0.2f);
    const Brain& h = f.brain(up);
    EXPECT_FLOAT_EQ(h.anim_time, 0.05f);
    EXPECT_FLOAT_EQ(h.think_clock, 0.05f);
    EXPECT_FLOAT_EQ(h.repath_timer, 0.95f);
    // The speed changes first and the fall then uses the new speed: 25 m/s² x 0.05 s = 1.25 m/s,
    // and 1.25 x 0.05 = 0.0625 m. Counting the full 0.2 s would give 5 m/s.
    EXPECT_FLOAT_EQ(h.fall_speed, -1.25f);
    EXPECT_NEAR(f.w.get<Transform>(up)->translation.y, 3.0f - 0.0625f, 1e-4f);
    EXPECT_FLOAT_EQ(*f.brain(body).dead, 1.05f);
    EXPECT_FLOAT_EQ(f.brain(swinging).action->time, 0.05f);
}

TEST(NpcFrame, GroggyWearsOffAtItsRecoveryRate) {
    // 2 a second for a state machine's NPC, also between thinks; not while held, never for a
    // table NPC; never below 0.
    Frames f;
    Brain b = imp(R"(<STATE name="a"/>)");
    // Stats sit behind a shared pointer, so they are copied, changed and put back whole. This
    // comes before held is copied from b, which gives both the same recovery rate.
    auto stats = std::make_shared<NpcStats>(*b.def);
    stats->mind = FsmMind{std::get<FsmMind>(b.def->mind).fsm, 2.0f};
    b.def = stats;
    b.groggy = 1.0f;
    Brain held = b;
    held.hold_until = 100.0f;
    Brain table = grunt();
    table.groggy = 1.0f;
    const Entity a = f.npc(std::move(b));
    const Entity h = f.npc(std::move(held));
    const Entity t = f.npc(std::move(table));
    for (int i = 0; i < 4; ++i) f.step(0.05f);
    // Four frames take 4 x 0.05 x 2 = 0.4 from 1.0. The eight that follow would take 0.8 more and
    // end at -0.2 without the floor at 0.
    EXPECT_NEAR(f.brain(a).groggy, 0.6f, 1e-5f);
    EXPECT_EQ(f.brain(h).groggy, 1.0f);
    EXPECT_EQ(f.brain(t).groggy, 1.0f);
    for (int i = 0; i < 8; ++i) f.step(0.05f);
    EXPECT_EQ(f.brain(a).groggy, 0.0f);
}

TEST(NpcFrame, TenThinksASecondSpreadOverFrames) {
    // Idle table NPCs add 0.1 s of idle time at each think.
    Frames f;
    Brain early = grunt();
    Brain late = grunt();
    // Half a think period ahead: at 60 frames a second a think falls due about every six frames,
    // so the two NPCs stay about three frames apart.
    late.think_clock = 0.05f;
    const Entity a = f.npc(std::move(early));
    const Entity b = f.npc(std::move(late));
    int thinks_a = 0, thinks_b = 0, together = 0;
    for (int frame = 0; frame < 120; ++frame) {
        // Idle time grows only when a think happens here, so comparing it before and after the
        // step shows which NPC thought.
        const float ia = f.brain(a).idle_time, ib = f.brain(b).idle_time;
        f.step(1.0f / 60.0f);
        const bool ta = f.brain(a).idle_time > ia, tb = f.brain(b).idle_time > ib;
        thinks_a += ta;
        thinks_b += tb;
        together += ta && tb;
    }
    // Two seconds at ten thinks a second make 20; the margin of one covers rounding at the ends.
    EXPECT_NEAR(thinks_a, 20, 1);
    EXPECT_NEAR(thinks_b, 20, 1);
    EXPECT_EQ(together, 0);
    // One think per frame at most, the rest kept for the next.
    Brain behind = grunt();
    // 0.19 + 0.05 = 0.24 s is enough for two thinks, but one is taken and 0.14 s stays on the
    // clock.
    behind.think_clock = 0.19f;
    const Entity c = f.npc(std::move(behind));
    f.step(0.05f);
    EXPECT_NEAR(f.brain(c).idle_time, 0.1f, 1e-6f);
    EXPECT_NEAR(f.brain(c).think_clock, 0.14f, 1e-5f);
}

TEST(NpcFrame, AHeldNpcFallsButNeverTakesATarget) {
    Frames f;
    f.target({0, 0, -3}, 0);
    Brain b = grunt();
    b.hold_until = 1.0f;
    const Entity npc = f.npc(std::move(b), {0, 2, 0});
    // Half a second, well inside the hold that ends at 1.0 s on the world clock. The 40 frames
    // further down reach about 1.17 s, which leaves more than one think period after the hold to
    // find the target.
    for (int i = 0; i < 30; ++i) f.step(1.0f / 60.0f);
    EXPECT_FALSE(f.brain(npc).target);
    EXPECT_EQ(f.brain(npc).idle_time, 0.0f);
    EXPECT_LT(f.w.get<Transform>(npc)->translation.y, 1.8f);
    for (int i = 0; i < 40; ++i) f.step(1.0f / 60.0f);
    EXPECT_TRUE(f.brain(npc).target);
}

TEST(NpcFrame, AStateMachineNpcDiesAfterItsDyingWait) {
    // Marked dead, it goes on thinking, hold or not, and dies once the mark is 1.5 s old.
    for (const std::string die_sound : {"imp_die", ""}) {
        Frames f;
        // The transition has no condition, so a single think moves the NPC from state 0 to state
        // 1. That is how the test sees that it still thinks.
        Brain b = imp(R"(<STATE name="a"><TRANS next="b"/></STATE><STATE name="b"/>)",
                      clips({{"die", 1.0f}}));
        b.hold_until = 100.0f;
        auto stats = std::make_shared<NpcStats>(*b.def);
        stats->die_sound = die_sound;
        b.def = stats;
        const Entity npc = f.npc(std::move(b), {2, 0, 0});
        f.w.insert(npc, game::Dead{});
        // 29 steps make 1.45 s, just short of the wait. Two more reach 1.55 s, which passes it
        // even if rounding leaves the first a little under 1.5.
        for (int i = 0; i < 29; ++i) f.step(0.05f);
        EXPECT_FALSE(f.brain(npc).dead);
        EXPECT_EQ(f.brain(npc).state, 1u);  // it thought
        EXPECT_TRUE(read_all<game::PlaySound>(f.w).empty());
        f.step(0.05f);
        f.step(0.05f);
        ASSERT_TRUE(f.brain(npc).dead);
        EXPECT_EQ(f.brain(npc).anim, "die");
        const auto sounds = read_all<game::PlaySound>(f.w);
        // An empty name must send no message at all, rather than a message with an empty name.
        if (die_sound.empty()) {
            EXPECT_TRUE(sounds.empty());
        } else {
            ASSERT_EQ(sounds.size(), 1u);
            EXPECT_EQ(sounds[0].name, "imp_die");
            // The sound comes from 1 m above the feet, which stand at (2, 0, 0).
            EXPECT_EQ(sounds[0].position, glm::vec3(2, 1, 0));
        }
    }
}

TEST(NpcFrame, ATableNpcDiesAtOnceWithOneOfItsDeathClips) {
    const struct {
        NpcModelRef anims;
        float lo, hi;  // the draw
        const char* clip;
        bool draws;
    } cases[] = {
        {clips({{"die", 1.0f}, {"die2", 1.0f}}), 0.5f, 1.0f, "die", true},
        {clips({{"die", 1.0f}, {"die2", 1.0f}}), 0.0f, 0.5f, "die2", true},
        {clips({{"die", 1.0f}}), 0.0f, 0.5f, "die", false},
    };
    for (const auto& c : cases) {
        Frames f;
        Brain b = grunt(c.anims);
        // A draw below 0.5 picks die2 and one from 0.5 up picks die. A draw changes the generator
        // state, so comparing it with the saved one shows whether any was made; with a single
        // death clip none is.
        b.rng = seed_for(c.lo, c.hi);
        const std::uint32_t rng = b.rng;
        auto stats = std::make_shared<NpcStats>(*b.def);
        stats->die_sound = "never";  // table NPCs sound their death through clip events
        b.def = stats;
        // The action and the speeds are set before death so that the checks below can see them
        // cleared.
        start_action(b, nullptr, f.roster, swing_action());
        b.speed = b.want_speed = 3.0f;
        const Entity npc = f.npc(std::move(b));
        f.w.insert(npc, game::Dead{});
        f.step(0.05f);
        const Brain& d = f.brain(npc);
        ASSERT_TRUE(d.dead) << c.clip;
        EXPECT_FLOAT_EQ(*d.dead, 0.05f);
        EXPECT_EQ(d.anim, c.clip);
        EXPECT_EQ(d.rng != rng, c.draws) << c.clip;
        EXPECT_FALSE(d.action);
        EXPECT_EQ(d.speed, 0.0f);
        EXPECT_EQ(d.want_speed, 0.0f);
        EXPECT_TRUE(read_all<game::PlaySound>(f.w).empty());
        f.step(0.05f);
        f.step(0.05f);
        // The mark stays on the NPC, yet the count runs on through three frames instead of
        // starting again at each.
        EXPECT_FLOAT_EQ(*f.brain(npc).dead, 0.15f);
    }
}

TEST(NpcFrame, ABlowCutShortByDeathNeverLands) {
    // A swing sounds at 0.05 s and strikes at 0.1 s: alive, both; in the dying wait only the
    // sound; a table NPC drops the swing as it dies.
    const struct {
        const char* what;
        bool machine, marked;
        std::size_t sounds, hits;
    } cases[] = {
        {"alive", true, false, 1, 1},
        {"in the dying wait", true, true, 1, 0},
        {"a table NPC", false, true, 0, 0},
    };
    for (const auto& c : cases) {
        Frames f;
        const Entity victim = f.target({0, 0, -1}, 0);
        Brain b = c.machine ? imp(R"(<STATE name="a"/>)") : grunt();
        auto stats = std::make_shared<NpcStats>(*b.def);
        // Both kinds of NPC are put on team 1, which makes the victim of team 0 hostile to them.
        stats->team = 1;
        stats->die_sound.clear();
        b.def = stats;
        // These brains have no clips, so the events run on the action's own time.
        start_action(b, nullptr, f.roster, swing_action());
        const Entity npc = f.npc(std::move(b));
        if (c.marked) f.w.insert(npc, game::Dead{});
        // 0.2 s takes the swing past its blow at 0.1 s but stays far inside the 1.5 s dying wait,
        // so the marked state machine is not yet dead when the blow falls due.
        for (int i = 0; i < 4; ++i) f.step(0.05f);
        std::size_t swishes = 0;
        for (const game::PlaySound& s : read_all<game::PlaySound>(f.w))
            swishes += s.name == "swish";
        EXPECT_EQ(swishes, c.sounds) << c.what;
        const auto hits = read_all<game::Damage>(f.w);
        EXPECT_EQ(hits.size(), c.hits) << c.what;
        if (!hits.empty()) {
            EXPECT_EQ(hits[0].target, victim);
        }
    }
}

TEST(NpcFrame, TheRunClipAboveThreeTenthsOfAMetreASecond) {
    // The limit itself still idles: only a speed goal above 0.3 m/s picks the run clip.
    for (const auto& [want, clip] : {std::pair{0.3f, "idle"}, {0.31f, "run"}}) {
        Frames f;
        Brain b = grunt(clips({{"run", 1.0f}, {"idle", 1.0f}}));
        b.hold_until = 100.0f;  // keeps its speed goal
        b.want_speed = want;
        b.move_dir = {1, 0, 0};
        const Entity npc = f.npc(std::move(b));
        f.step(1.0f / 60.0f);
        EXPECT_EQ(f.brain(npc).anim, clip) << want;
    }
    // A running action or a death keeps its own clip.
    Frames f;
    Brain b = grunt(clips({{"run", 1.0f}, {"idle", 1.0f}, {"swing", 1.0f}}));
    start_action(b, nullptr, f.roster, swing_action());
    const Entity npc = f.npc(std::move(b));
    f.step(1.0f / 60.0f);
    EXPECT_EQ(f.brain(npc).anim, "swing");
}

TEST(NpcFrame, TheFramesHealsReachLivingNpcsOfTheHealersSide) {
    Frames f;
    SkillDef heal;
    heal.id = 9;
    heal.effecttype = 6;
    heal.effectarea = 2.0f;
    heal.mod.heal = 15.0f;
    f.w.resource_mut<Roster>()->tables.skills = {{9, heal}};
    Brain healer = grunt(clips({{"cast", 1.0f}}));
    auto cast = std::make_shared<ActionDef>();
    cast->name = "cast";
    cast->animation = "cast";
    // Due at time 0, so the heal goes out in the first frame, and the single step below must both
    // cast and apply it.
    cast->events = {{0.0f, HealEvent{9}}};
    start_action(healer, nullptr, f.roster, cast);
    // The healer is reached by its own heal: 90 + 15 would be 105 and stops at the maximum of 100.
    const Entity self = f.npc(std::move(healer), glm::vec3(0.0f), 90.0f);
    const Entity mate = f.npc(grunt(), {1, 0, 0}, 50.0f);
    // Within the 2 m radius and on the right side, so only the Dead mark keeps it at 50.
    const Entity fallen = f.npc(grunt(), {0, 0, 1}, 50.0f);
    f.w.insert(fallen, game::Dead{});
    const Entity far = f.npc(grunt(), {2.5f, 0, 0}, 50.0f);
    Brain red = grunt();
    auto stats = std::make_shared<NpcStats>(*red.def);
    stats->team = 0;
    red.def = stats;
    // Also within the radius, so only its team keeps the heal from it; the one at 2.5 m fails on
    // distance alone.
    const Entity enemy = f.npc(std::move(red), {-1, 0, 0}, 50.0f);
    f.step(1.0f / 60.0f);
    EXPECT_EQ(f.w.get<game::Vitals>(self)->hp, 100.0f);
    EXPECT_EQ(f.w.get<game::Vitals>(mate)->hp, 65.0f);
    EXPECT_EQ(f.w.get<game::Vitals>(fallen)->hp, 50.0f);
    EXPECT_EQ(f.w.get<game::Vitals>(far)->hp, 50.0f);
    EXPECT_EQ(f.w.get<game::Vitals>(enemy)->hp, 50.0f);
}

}  // namespace
}  // namespace vorl::npc
