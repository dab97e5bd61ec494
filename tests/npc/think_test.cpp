// The thinks of both kinds of NPC against worked-out outcomes: a table NPC's target, flinch,
// fidget, skills, blow and distance; a state machine's target functions, senses, state changes
// with their functions, cool times, forced states and frame functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "npc/fixture.hpp"

namespace vorl::npc {
namespace {

using namespace test;

constexpr float kPi = 3.14159265358979f;

// A point `d` m away on the ground at `degrees` from the facing of yaw 0 (-Z), toward +X.
glm::vec3 at_angle(float d, float degrees) {
    // The facing turns into a ground vector with -Z as zero: 5 m at 0 degrees gives (0, 0, -5), at
    // 90 degrees (5, 0, 0). The sign is opposite to that of yaw, where a quarter turn toward +X is
    // -pi/2, so these degrees must not be used as a yaw.
    const float a = degrees * kPi / 180.0f;
    return {d * std::sin(a), 0.0f, -d * std::cos(a)};
}

// ---- table NPCs ----

NpcDef grunt_def() {
    NpcDef def;
    // The range of 100 cm sets the 1.35 m reach that the blow cases test. The view angle of 10
    // degrees lies below the 25 degree floor of the arc, so a test that wants a wider arc must set
    // its own.
    def.range = 100.0f;  // cm
    def.view_angle = 10.0f;
    return def;
}

// Builds a brain whose stats are its own, so a test may change one NPC without touching another.
// The speed of 3 m/s is the want_speed that later checks read as "walking". Health of 100 makes
// the hp given to think_at a percentage. Target, attacker and cooldowns stay at their defaults
// until the test sets them.
Brain table_npc(NpcDef def = grunt_def(), NpcModelRef anims = {}, bool boss = false) {
    auto stats = std::make_shared<NpcStats>();
    stats->name = "grunt";
    stats->team = 1;
    stats->height = 1.8f;
    stats->speed = 3.0f;
    stats->max_hp = 100.0f;
    stats->boss = boss;
    stats->mind = ClassicMind{std::move(def)};
    Brain b;
    b.def = stats;
    b.anims = std::move(anims);
    return b;
}

// One think of the NPC `self` standing at the origin.
void think_at(Fight& f, Entity self, Brain& b, float now, float hp = 100.0f,
              glm::vec3 pos = glm::vec3(0.0f)) {
    // What the NPC remembers lives in the brain and not in the entity, so tests can call this
    // repeatedly with rising `now` to play out cooldowns, and may pass a newly spawned entity as
    // `self` where its identity does not matter.
    f.act(
        self,
        [&](ThinkContext& ctx) {
            think(b, nullptr, ctx, pos, game::Vitals{hp, 0.0f, 100.0f, 0.0f});
        },
        now);
}

// Maps a missing action, or one without a definition, to "none", so that a check can compare by
// name in both cases without a null test.
std::string action_name(const Brain& b) {
    return b.action && b.action->def ? b.action->def->name : std::string("none");
}

// Each case stands the hostiles around an NPC at the origin, optionally presets a target and a
// last attacker, and checks who is the target after one think. The distances sit on both sides of
// the limits: 67.5 m for keeping a target or taking the attacker, 45 m for seeking the nearest, 12
// m for noticing without sight.
TEST(TableThink, KeepsOrChoosesItsTarget) {
    struct Case {
        const char* what;
        bool wall;
        std::vector<glm::vec3> hostiles;  // red candidates; the NPC is blue
        // These are indices and not entities because the entities exist only once the fight is
        // built. They match the places in f.candidates as long as the hostiles are the first ones
        // added.
        int target, attacker;             // indices into hostiles, -1 none
        int expect;
    };
    const std::vector<Case> cases = {
        {"a target 67.4 m away stays, though another is nearer",
         false,
         {{0, 0, -67.4f}, {0, 0, -5}},
         0,
         -1,
         0},
        {"at 67.5 m the nearest within 45 m is sought, not the last attacker",
         false,
         {{0, 0, -67.5f}, {0, 0, 30}, {0, 0, 20}},
         0,
         1,
         2},
        {"without a target the last attacker below 67.5 m comes first",
         false,
         {{60, 0, 0}, {0, 0, -5}},
         -1,
         0,
         0},
        {"an attacker 67.5 m away is passed over", false, {{67.5f, 0, 0}, {0, 0, -5}}, -1, 0, 1},
        {"the nearest exactly 45 m away is found", false, {{0, 0, 45}}, -1, -1, 0},
        {"none beyond 45 m", false, {{0, 0, 45.05f}}, -1, -1, -1},
        {"20 m away behind a wall: not chosen", true, {{0, 0, -20}}, -1, -1, -1},
        {"11 m away behind the same wall: chosen", true, {{0, 0, -11}}, -1, -1, 0},
        {"12 m away behind the wall: not chosen", true, {{0, 0, -12}}, -1, -1, -1},
        {"20 m away beside the wall, in sight: chosen", true, {{20, 0, -10}}, -1, -1, 0},
        {"the nearest unseen one is not traded for a farther one in sight",
         true,
         {{0, 0, -20}, {25, 0, 0}},
         -1,
         -1,
         -1},
    };
    for (const Case& c : cases) {
        Fight f(c.wall ? walled() : floor_faces());
        for (const glm::vec3& p : c.hostiles) f.add(p, 0);
        Brain b = table_npc();
        // A blow due at 100 s cannot start in a think at 1 s, so the case is about the choice of
        // target alone.
        b.next_melee = 100.0f;
        if (c.target >= 0) b.target = f.candidates[c.target].entity;
        if (c.attacker >= 0) b.attacker = f.candidates[c.attacker].entity;
        think_at(f, f.w.spawn(), b, 1.0f);
        if (c.expect < 0)
            EXPECT_FALSE(b.target) << c.what;
        else
            EXPECT_EQ(b.target, f.candidates[c.expect].entity) << c.what;
    }
    // The sight is taken from 1.2 m up: a wall 1.5 m high hides a target 20 m away.
    {
        // At 20 m the target is too far to be noticed without sight, so the wall decides. A line
        // from 1.2 m up meets the 1.5 m wall. One from the NPC's full 1.8 m down to 1.2 m at the
        // target would still be about 1.65 m high there and pass over it, so the case tells the
        // two heights apart.
        std::vector<col::Face> faces = floor_faces();
        col::test::box(faces, col::test::V(-5.0f, 0.0f, -5.2f), col::test::V(5.0f, 1.5f, -4.8f));
        Fight f(faces);
        f.add({0, 0, -20}, 0);
        Brain b = table_npc();
        think_at(f, f.w.spawn(), b, 1.0f);
        EXPECT_FALSE(b.target);
    }
    // A target that left the list (dead) gives way to the nearest.
    Fight f;
    const Candidate& other = f.add({0, 0, -8}, 0);
    Brain b = table_npc();
    // A spawned entity that was not added to the candidates stands for a target that has left the
    // list.
    b.target = f.w.spawn();
    think_at(f, f.w.spawn(), b, 1.0f);
    EXPECT_EQ(b.target, other.entity);
}

// Runs the flinch through its three gates: the draw that picks the clip, the 1.5 s wait between
// flinches, and the exceptions for bosses and for models without the clip.
TEST(TableThink, FlinchesOncePerSpellAndNeverAsABoss) {
    const NpcModelRef anims =
        clips({{"melee_attacked1", 0.5f}, {"melee_attacked2", 0.5f}, {"melee_attack", 1.0f}});
    // The clip by the draw: below 0.5 the first, else the second.
    for (const auto& [lo, hi, clip] :
         {std::tuple{0.45f, 0.5f, "melee_attacked1"}, {0.5f, 0.55f, "melee_attacked2"}}) {
        Fight f;
        f.add({0, 0, -5}, 0);
        Brain b = table_npc(grunt_def(), anims);
        // The two ranges meet at 0.5, so the pair pins the threshold from both sides: a draw just
        // below it gives the first clip, and one from 0.5 up gives the second.
        b.rng = seed_for(lo, hi);
        b.hurt = 10.0f;
        think_at(f, f.w.spawn(), b, 1.0f);
        EXPECT_EQ(action_name(b), "flinch") << clip;
        EXPECT_EQ(b.anim, clip);
        // The think at 1.0 s plus the 1.5 s wait gives 2.5 s, the earliest time of the next
        // flinch.
        EXPECT_FLOAT_EQ(b.next_flinch, 2.5f);
        EXPECT_EQ(b.want_speed, 0.0f);
        EXPECT_EQ(b.hurt, 0.0f);  // read and cleared
    }
    // Hit again 1.4 s later: no flinch, it chases; at 1.5 s even a slight hit makes it flinch.
    Fight f;
    f.add({0, 0, -5}, 0);
    const Entity self = f.w.spawn();
    Brain b = table_npc(grunt_def(), anims);
    b.hurt = 10.0f;
    think_at(f, self, b, 1.0f);
    b.hurt = 5.0f;
    // 2.4 s is before 2.5 s, so the hit does not stop the NPC. The unchanged next_flinch shows
    // that a refused hit does not push the wait further out.
    think_at(f, self, b, 2.4f);
    EXPECT_EQ(b.want_speed, 3.0f);
    EXPECT_FLOAT_EQ(b.next_flinch, 2.5f);
    b.hurt = 0.5f;
    // The limit itself counts as over: at exactly 2.5 s the NPC flinches again, and the next time
    // moves to 2.5 + 1.5 = 4.0 s. The hit of 0.5 shows that no larger amount is needed.
    think_at(f, self, b, 2.5f);
    EXPECT_EQ(b.want_speed, 0.0f);
    EXPECT_FLOAT_EQ(b.next_flinch, 4.0f);
    // A running flinch blocks nothing: the enemy steps in reach and is struck.
    f.candidates[0].pos = {0, 0, -1};
    think_at(f, self, b, 2.6f);
    EXPECT_EQ(action_name(b), "melee_attack");

    // A boss never flinches; nor an NPC without the clip that the draw names.
    for (const bool boss : {true, false}) {
        Fight g;
        g.add({0, 0, -5}, 0);
        // The second round gives the model only the second clip while the draw below 0.5 names the
        // first. The NPC must then go on chasing, without falling back on the clip it does have.
        Brain n = table_npc(grunt_def(), boss ? anims : clips({{"melee_attacked2", 0.5f}}), boss);
        n.rng = seed_for(0.0f, 0.5f);
        n.hurt = 10.0f;
        think_at(g, g.w.spawn(), n, 1.0f);
        EXPECT_EQ(action_name(n), "none") << boss;
        EXPECT_EQ(n.want_speed, 3.0f) << boss;
    }
}

TEST(TableThink, FidgetsAfterFourToEightIdleSeconds) {
    // Each idle think adds 0.1 s and draws; it fidgets once the idle time exceeds 4 + 4 x draw.
    const struct {
        const char* what;
        float lo, hi;  // the draw
        float idle;    // before the think
        bool fidgets;
    } cases[] = {
        {"a low draw: not at 4.0 s", 0.005f, 0.01f, 3.9f, false},
        {"a low draw: at 4.1 s", 0.005f, 0.01f, 4.0f, true},
        {"a high draw: not at 7.9 s", 0.99f, 0.995f, 7.8f, false},
        {"a high draw: at 8.0 s", 0.99f, 0.995f, 7.9f, true},
    };
    for (const auto& c : cases) {
        Fight f;
        Brain b = table_npc(grunt_def(), clips({{"neglect1", 2.0f}}));
        // The low draws put the limit between 4.02 and 4.04 s, so 3.9 + 0.1 = 4.0 s is too early
        // and 4.1 s is enough. The high ones put it between 7.96 and 7.98 s, so 7.9 s is too early
        // and 8.0 s is enough. The gap leaves room for float error.
        b.rng = seed_for(c.lo, c.hi);
        b.idle_time = c.idle;
        // Starting from a speed of 2 makes the check for 0 mean something: the idle think itself
        // must stop the NPC, whether or not it fidgets.
        b.want_speed = 2.0f;
        think_at(f, f.w.spawn(), b, 1.0f);
        EXPECT_EQ(b.want_speed, 0.0f) << c.what;
        EXPECT_EQ(action_name(b), c.fidgets ? "fidget" : "none") << c.what;
        if (c.fidgets) {
            EXPECT_EQ(b.anim, "neglect1");
            EXPECT_EQ(b.idle_time, 0.0f);
        } else {
            EXPECT_NEAR(b.idle_time, c.idle + 0.1f, 1e-5f) << c.what;
        }
    }
    // Without the clip it never fidgets; while busy it does not draw; a target ends the idling.
    Fight f;
    // The model has clips, but not neglect1. With 20 s idle the time is far beyond the largest
    // limit of 8 s, so only the missing clip can hold the fidget back. The idle time goes on
    // growing meanwhile.
    Brain b = table_npc(grunt_def(), clips({{"swing", 2.0f}}));
    b.idle_time = 20.0f;
    think_at(f, f.w.spawn(), b, 1.0f);
    EXPECT_EQ(action_name(b), "none");
    EXPECT_NEAR(b.idle_time, 20.1f, 1e-4f);
    auto swing = std::make_shared<ActionDef>();
    swing->name = "swing";
    swing->animation = "swing";
    start_action(b, nullptr, f.roster, swing);
    // The random state is compared rather than the outcome, because an unneeded draw while busy
    // would shift the results of the later ones without showing here otherwise.
    const std::uint32_t rng = b.rng;
    think_at(f, f.w.spawn(), b, 1.0f);
    EXPECT_EQ(b.rng, rng);
    f.add({0, 0, -5}, 0);
    think_at(f, f.w.spawn(), b, 1.0f);
    // Gaining a target sets the idle time to zero and does not merely pause it, so the next wait
    // starts from the beginning.
    EXPECT_EQ(b.idle_time, 0.0f);
}

// A bare skill has an id and a delay of 5000 ms, with no damage, effect or shot, which is why the
// plain one is refused below. A test adds the one field that gives the skill its kind. Used at 1
// s, it is ready again at 6 s.
SkillDef skill(std::uint32_t id) {
    SkillDef s;
    s.id = id;
    s.delay = 5000.0f;
    return s;
}

// Each case gives the NPC a single skill and a preset target, so the action after one think tells
// whether that skill's own condition held. The kinds differ in their conditions: a shot needs
// distance, aim and sight, a heal needs low health, and a cone needs its area and angle.
TEST(TableThink, ASkillIsUsedWhenItsConditionHolds) {
    SkillDef shoot = skill(1);
    // hitcheck makes this a shot. It is used from 2 to 30 m with both ends included, within 0.5
    // rad of the facing, and with a clear line. 0.5 rad is 28.6 degrees, hence the cases at 28 and
    // 29.
    shoot.hitcheck = true;
    SkillDef heal = skill(2);
    heal.effecttype = 6;
    SkillDef slow = skill(3);
    // A speed modifier alone, without damage, is enough for the skill to count as useful. So is
    // the named pre-effect of the next skill.
    slow.mod.speed = 50.0f;
    SkillDef stun = skill(4);
    stun.castingpreeffect = "ef_stun";
    SkillDef idle = skill(5);  // no damage and no effect: never used
    SkillDef burst = skill(6);
    burst.effecttype = 2;
    burst.mod.damage = 20.0f;
    SkillDef cone = skill(7);
    cone.mod.damage = 20.0f;
    cone.effectareamin = 2.0f;
    cone.effectarea = 6.0f;
    // The angle is the full width of the cone, so 90 degrees reaches 45 to either side: 44.9 is in
    // and 45.1 is out. The area runs from 2 to 6 m with both edges included.
    cone.effectangle = 90.0f;
    SkillDef ring = cone;
    ring.id = 8;
    // A full circle reaches 180 degrees to either side, so a target 170 degrees off is inside. The
    // distances are still those copied from the cone.
    ring.effectangle = 360.0f;
    const struct {
        const char* what;
        const SkillDef* s;
        float d, degrees, hp;
        bool wall;
        bool used;
    } cases[] = {
        {"shot at 2 m", &shoot, 2.0f, 0, 100, false, true},
        {"shot at 1.9 m", &shoot, 1.9f, 0, 100, false, false},
        {"shot at 30 m", &shoot, 30.0f, 0, 100, false, true},
        {"shot at 30.1 m", &shoot, 30.1f, 0, 100, false, false},
        {"shot 28 degrees off", &shoot, 5.0f, 28, 100, false, true},
        {"shot 29 degrees off (above 0.5 rad)", &shoot, 5.0f, 29, 100, false, false},
        {"shot behind a wall", &shoot, 20.0f, 0, 100, true, false},
        {"heal at 69 % health", &heal, 5.0f, 0, 69, false, true},
        {"heal at 70 % health", &heal, 5.0f, 0, 70, false, false},
        {"slow at 12 m", &slow, 12.0f, 0, 100, false, true},
        {"slow at 12.1 m", &slow, 12.1f, 0, 100, false, false},
        {"slow behind a wall", &slow, 8.0f, 0, 100, true, false},
        {"stun", &stun, 5.0f, 0, 100, false, true},
        {"a skill without damage or effect", &idle, 5.0f, 0, 100, false, false},
        {"burst at 12 m", &burst, 12.0f, 0, 100, false, true},
        {"burst at 12.1 m", &burst, 12.1f, 0, 100, false, false},
        {"cone at its inner edge", &cone, 2.0f, 0, 100, false, true},
        {"cone 44.9 degrees off", &cone, 4.0f, 44.9f, 100, false, true},
        {"cone at its outer edge", &cone, 6.0f, 0, 100, false, true},
        {"cone inside its inner edge", &cone, 1.9f, 0, 100, false, false},
        {"cone beyond its outer edge", &cone, 6.1f, 0, 100, false, false},
        {"cone 45.1 degrees off", &cone, 4.0f, 45.1f, 100, false, false},
        {"ring behind the NPC", &ring, 4.0f, 170, 100, false, true},
    };
    for (const auto& c : cases) {
        Fight f(c.wall ? walled() : floor_faces());
        f.roster.tables.skills = {{c.s->id, *c.s}};
        NpcDef def = grunt_def();
        def.skills = {c.s->id};
        Brain b = table_npc(def);
        // The target is set by hand and kept even when the wall hides it. A refusal behind the
        // wall therefore comes from the skill's own sight check and not from the lack of a target.
        b.target = f.add(at_angle(c.d, c.degrees), 0).entity;
        b.next_melee = 100.0f;
        think_at(f, f.w.spawn(), b, 1.0f, c.hp);
        const std::string used = "skill " + std::to_string(c.s->id);
        EXPECT_EQ(action_name(b), c.used ? used : "none") << c.what;
        if (c.used) {
            EXPECT_EQ(b.want_speed, 0.0f) << c.what;
            // The cooldown holds the time at which the skill is ready again, not the time left: 1
            // s plus 5000 ms is 6 s.
            EXPECT_FLOAT_EQ(b.cooldowns[c.s->id], 6.0f) << c.what;
        }
    }
}

// Follows one NPC through five thinks to show that the list is searched from the front each time
// and the first usable skill wins. An unknown id, a skill still cooling and one out of reach are
// passed over without ending the search.
TEST(TableThink, SkillsGoInOrderAndCoolDown) {
    Fight f;
    SkillDef cooling = skill(7);
    cooling.effecttype = 2;
    cooling.mod.damage = 5.0f;
    SkillDef far = skill(8);  // a cone out of reach
    far.mod.damage = 5.0f;
    far.effectareamin = 20.0f;
    far.effectarea = 30.0f;
    SkillDef first = cooling;
    first.id = 9;
    SkillDef second = cooling;
    second.id = 10;
    f.roster.tables.skills = {{7, cooling}, {8, far}, {9, first}, {10, second}};
    NpcDef def = grunt_def();
    // At 1.0 s skill 7 cools until 2.0 and 8 starts at 20 m, so 9 is used and cools until 6.0. At
    // 5.9 skill 7 is ready and comes first. At 5.95 both 7 and 9 cool, which leaves 10. At 5.99
    // nothing is ready, and at 6.0 skill 9 is back, since a cooldown ends on its exact time.
    def.skills = {99, 7, 8, 9, 10};  // 99 is no skill
    Brain b = table_npc(def);
    b.cooldowns[7] = 2.0f;
    b.next_melee = 100.0f;
    b.target = f.add({0, 0, -5}, 0).entity;
    const Entity self = f.w.spawn();
    const struct {
        float now;
        const char* action;
    } thinks[] = {{1.0f, "skill 9"},
                  {5.9f, "skill 7"},
                  {5.95f, "skill 10"},
                  {5.99f, "none"},
                  {6.0f, "skill 9"}};
    for (const auto& t : thinks) {
        // A running action would make the NPC wait, and the next think would not reach the skills.
        b.action.reset();  // the last one has played out
        think_at(f, self, b, t.now);
        EXPECT_EQ(action_name(b), t.action) << t.now;
    }
    EXPECT_FLOAT_EQ(b.cooldowns[9], 11.0f);
}

// Checks the event list built for a skill without playing it. The cases share their effects and
// sound and differ in the last part: a shot with its repeats, an area cast, or a heal.
TEST(TableThink, ASkillsActionShowsSoundsAndShootsOnTime) {
    SkillDef s = skill(4);
    s.hitcheck = true;
    s.effectstarttime = 300.0f;
    s.castingpreeffect = "ef_pre";
    s.castingeffect = "ef_cast";
    s.effectsound = "snd_cast";
    s.castinganimation = 2;
    // Each repeat is a wait after the shot before it and an angle. With the start at 300 ms, the
    // shots come at 0.3, 0.3 + 0.2 = 0.5 and 0.5 + 0.3 = 0.8 s. The cast and the heal ignore the
    // repeats.
    s.repeats = {{0.2f, 0.1f}, {0.3f, -0.1f}};
    const struct {
        bool hitcheck;
        std::uint32_t effecttype;
        NpcModelRef anims;
        const char* animation;
        std::vector<std::pair<float, std::string>> events;
    } cases[] = {
        {true,
         0,
         clips({{"special_attack2", 1.0f}}),
         "special_attack2",
         {{0.0f, "effect ef_pre"},
          {0.3f, "effect ef_cast"},
          {0.3f, "sound snd_cast"},
          {0.3f, "shot 0"},
          {0.5f, "shot 0.1"},
          {0.8f, "shot -0.1"}}},
        {false,
         0,
         clips({{"special_attack3", 1.0f}}),
         "melee_attack",
         {{0.0f, "effect ef_pre"},
          {0.3f, "effect ef_cast"},
          {0.3f, "sound snd_cast"},
          {0.3f, "cast"}}},
        {false,
         6,
         {},
         "melee_attack",
         {{0.0f, "effect ef_pre"},
          {0.3f, "effect ef_cast"},
          {0.3f, "sound snd_cast"},
          {0.3f, "heal"}}},
    };
    for (const auto& c : cases) {
        Fight f;
        SkillDef used = s;
        used.hitcheck = c.hitcheck;
        used.effecttype = c.effecttype;
        used.mod.damage = 5.0f;
        used.effectarea = 10.0f;
        // A full circle of 10 m takes in the target at 5 m, so the area case meets its condition.
        used.effectangle = 360.0f;
        f.roster.tables.skills = {{4, used}};
        NpcDef def = grunt_def();
        def.skills = {4};
        Brain b = table_npc(def, c.anims);
        b.next_melee = 100.0f;
        b.target = f.add({0, 0, -5}, 0).entity;
        // Health of 50 is below the heal's limit of 70 %. The shot and the cast do not depend on
        // it, so one value serves the three cases.
        think_at(f, f.w.spawn(), b, 1.0f, 50.0f);
        ASSERT_EQ(action_name(b), "skill 4");
        // castinganimation 2 asks for special_attack2. A model that lacks it, even one with
        // special_attack3, gets melee_attack, and so does an NPC without any clips.
        EXPECT_EQ(b.action->def->animation, c.animation);
        std::vector<std::pair<float, std::string>> got;
        // Turns each event into a short text so that the list can be compared in order. An event
        // holds one kind at a time, so one branch at most fills the text, and a kind not handled
        // here stays empty and fails the comparison.
        for (const ActionEvent& e : b.action->def->events) {
            std::string what;
            if (const auto* x = std::get_if<EffectEvent>(&e.kind)) what = "effect " + x->mesh;
            if (const auto* x = std::get_if<SoundEvent>(&e.kind)) what = "sound " + x->sound;
            if (const auto* x = std::get_if<SkillShot>(&e.kind)) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "shot %g", x->angle);
                what = buf;
            }
            if (std::holds_alternative<SkillCast>(e.kind)) what = "cast";
            if (std::holds_alternative<HealEvent>(e.kind)) what = "heal";
            got.push_back({e.time, what});
        }
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(got.size(), c.events.size()) << c.animation;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.events[i].first, 1e-5f) << i;
            EXPECT_EQ(got[i].second, c.events[i].second) << i;
        }
    }
}

// The first table walks the edges of reach and arc with a blow that is due at once. The second
// checks what the blow carries: its time from the agility step and the clip, its damage and arc
// from the weapon item.
TEST(TableThink, StrikesWithinReachAndArcAtItsAgility) {
    // ATTACK range 100 cm: a blow reaches 1.35 m; the arc is at least 25 degrees and takes in
    // its edge.
    const struct {
        const char* what;
        float d, degrees, view_angle;
        bool strikes;
    } cases[] = {
        {"1.35 m ahead", 1.35f, 0, 10, true},
        {"1.36 m ahead", 1.36f, 0, 10, false},
        {"24.9 degrees off", 1.0f, 24.9f, 10, true},
        {"25.1 degrees off", 1.0f, 25.1f, 10, false},
        {"39.9 degrees of 40", 1.0f, 39.9f, 40, true},
        {"40.1 degrees of 40", 1.0f, 40.1f, 40, false},
        {"straight behind, 180 degrees of 180", 1.0f, 180.0f, 180, true},
    };
    for (const auto& c : cases) {
        Fight f;
        NpcDef def = grunt_def();
        def.view_angle = c.view_angle;
        Brain b = table_npc(def);
        b.target = f.add(at_angle(c.d, c.degrees), 0).entity;
        think_at(f, f.w.spawn(), b, 1.0f);
        EXPECT_EQ(action_name(b), c.strikes ? "melee_attack" : "none") << c.what;
        // A refused blow turns into walking on at 3 m/s, also when the target is near enough but
        // outside the arc.
        EXPECT_EQ(b.want_speed, c.strikes ? 0.0f : 3.0f) << c.what;
    }
    // The next blow waits the agility step's value, 1 s outside steps 1 to 5; the blow lands at
    // 0.45 of the swing's clip (0.45 s without one) with the weapon item's damage and arc.
    actor::ItemDef sword;
    sword.id = 7;
    sword.weapon = actor::WeaponDef{};
    sword.weapon->damage = 33;
    sword.weapon->angle = 60;
    actor::ItemDef club = sword;
    club.id = 8;
    // A weapon without an angle of its own falls back to 90 degrees, the same arc as an unarmed
    // blow, but keeps its damage of 33.
    club.weapon->angle.reset();
    const struct {
        std::uint32_t agility, weapon;
        NpcModelRef anims;
        float next, at, damage, angle;
    } blows[] = {
        {1, 0, clips({{"melee_attack", 1.2f}}), 1.5f, 0.54f, 10, 90},
        {5, 7, {}, 1.9f, 0.45f, 33, 60},
        {3, 8, {}, 1.7f, 0.45f, 33, 90},
        {0, 0, {}, 2.0f, 0.45f, 10, 90},
        {6, 0, {}, 2.0f, 0.45f, 10, 90},
    };
    for (const auto& c : blows) {
        Fight f;
        // Steps count from 1, so agility 1 reads the first value and gives 1 + 0.5 = 1.5 s, while
        // 5 reads the last and gives 1.9 s. Steps 0 and 6 have no entry and take 1 s, giving 2.0
        // s. With the 1.2 s clip the blow lands at 0.45 x 1.2 = 0.54 s.
        f.roster.tables.ai_agility = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
        f.data.catalogue.items = {{7, sword}, {8, club}};
        NpcDef def = grunt_def();
        def.agility = c.agility;
        def.weaponitem_id = c.weapon;
        Brain b = table_npc(def, c.anims);
        b.target = f.add({0, 0, -1}, 0).entity;
        think_at(f, f.w.spawn(), b, 1.0f);
        ASSERT_EQ(action_name(b), "melee_attack") << c.agility;
        EXPECT_FLOAT_EQ(b.next_melee, c.next) << c.agility;
        ASSERT_EQ(b.action->def->events.size(), 1u);
        const ActionEvent& e = b.action->def->events[0];
        EXPECT_NEAR(e.time, c.at, 1e-5f) << c.agility;
        const auto& blow = std::get<MeleeShot>(e.kind);
        EXPECT_EQ(blow.damage, c.damage) << c.agility;
        EXPECT_EQ(blow.angle, c.angle) << c.agility;
        // The range is the NPC's own in centimetres, also when a weapon item supplies the damage.
        // The reach beyond it is not part of the event.
        EXPECT_EQ(blow.range, 100.0f);
        EXPECT_FALSE(blow.uppercut || blow.thrust || blow.pierce);
    }
}

// The stop for melee is 0.8 x the 100 cm range, so 0.8 m. The extra reach of a blow does not
// count: 0.8 x 1.35 m would be 1.08 m, and the NPC at 0.81 m would already stand.
TEST(TableThink, StopsShortOrKeepsItsDistance) {
    // Melee not due: it walks up to 0.8 x its reach. A ranged NPC with a shooting skill stops at
    // 7 m while its skill cools down.
    SkillDef shoot = skill(5);
    shoot.hitcheck = true;
    SkillDef cast = skill(6);
    cast.mod.damage = 5.0f;
    // This area begins at 40 m, so the skill cannot be used at 7 m, and without hitcheck it does
    // not count as a shooting skill either.
    cast.effectareamin = 40.0f;
    cast.effectarea = 50.0f;
    const struct {
        const char* what;
        std::uint32_t offensetype;
        std::uint32_t skill;  // 0 none
        float d, want_speed;
    } cases[] = {
        {"a melee NPC at 0.79 m stops", 1, 0, 0.79f, 0.0f},
        {"a melee NPC at 0.81 m walks on", 1, 0, 0.81f, 3.0f},
        {"a ranged NPC at 7.1 m walks on", 2, 5, 7.1f, 3.0f},
        {"a ranged NPC at 7 m stands", 2, 5, 7.0f, 0.0f},
        {"a ranged NPC without a shooting skill walks on", 2, 6, 7.0f, 3.0f},
        {"a shooting skill of a melee NPC keeps no distance", 1, 5, 7.0f, 3.0f},
    };
    for (const auto& c : cases) {
        Fight f;
        f.roster.tables.skills = {{5, shoot}, {6, cast}};
        NpcDef def = grunt_def();
        def.offensetype = c.offensetype;
        if (c.skill) def.skills = {c.skill};
        Brain b = table_npc(def);
        b.cooldowns = {{5, 100.0f}};
        b.next_melee = 100.0f;
        // A starting speed of 1 is neither of the expected values, so both standing and walking
        // must have been written by this think.
        b.want_speed = 1.0f;
        b.target = f.add({0, 0, -c.d}, 0).entity;
        think_at(f, f.w.spawn(), b, 1.0f);
        EXPECT_EQ(action_name(b), "none") << c.what;
        EXPECT_EQ(b.want_speed, c.want_speed) << c.what;
        if (c.want_speed > 0.0f) {
            EXPECT_NEAR(b.move_dir.z, -1.0f, 1e-5f) << c.what;
        }
    }
}

TEST(TableThink, ABusyNpcTurnsButWaitsAndAFinishedActionIsDropped) {
    Fight f;
    const Entity self = f.w.spawn();
    Brain b = table_npc(grunt_def(), clips({{"swing", 1.0f}}));
    b.target = f.add({10, 0, 0}, 0).entity;
    auto swing = std::make_shared<ActionDef>();
    swing->name = "swing";
    swing->animation = "swing";
    // A swing that is not a flinch keeps the NPC busy: it may turn toward its target but neither
    // walks nor starts anything else.
    start_action(b, nullptr, f.roster, swing);
    b.want_speed = 2.0f;
    think_at(f, self, b, 1.0f);
    EXPECT_EQ(action_name(b), "swing");
    EXPECT_EQ(b.want_speed, 0.0f);
    EXPECT_TRUE(b.turning);
    EXPECT_NEAR(b.want_yaw, -kPi / 2.0f, 1e-5f);  // toward +X
    // The action's time is moved to the clip's full length by hand, as these thinks do not play
    // actions forward. The next think drops the action and already chases in the same call.
    b.action->time = 1.0f;                        // played out
    think_at(f, self, b, 1.1f);
    EXPECT_EQ(action_name(b), "none");
    EXPECT_EQ(b.want_speed, 3.0f);
    // Without health it does not think at all.
    Brain gone = table_npc();
    // The enemy at 10 m would be found by an NPC with health, so the empty target shows that the
    // think ended before any search.
    think_at(f, self, gone, 1.2f, 0.0f);
    EXPECT_FALSE(gone.target);
}

// Fires a hand-made action's events at time 0 and reads back what they sent to the world. The
// quarter-turned facing, the position away from the origin and the scale of 2 make a swapped axis
// or a forgotten factor visible.
TEST(ActionEvents, EffectsStandAtTheirBonesSoundsAtTheMouthSummonsAhead) {
    // The NPC at (1, 0, 2) faces -X; 2 m high, 0.5 m wide, at twice its model's size.
    Fight f;
    auto stats = std::make_shared<NpcStats>();
    stats->name = "caller";
    stats->team = 2;
    stats->group = 4;
    stats->height = 2.0f;
    stats->radius = 0.5f;
    stats->scale = 2.0f;
    stats->mind = ClassicMind{};
    Brain b;
    b.def = stats;
    b.yaw = kPi / 2;
    // Just one bone is marked valid, the one that "lhand" names. "head" and "body" must then use
    // their fallback points computed from height and radius.
    b.bones[0] = {true, {5, 5, 5}};
    const glm::vec3 pos(1, 0, 2);
    auto a = std::make_shared<ActionDef>();
    a->name = "rite";
    a->events = {
        {0.0f, EffectEvent{"fx_plain", "", {10, 20, 30}, 1.5f}},
        {0.0f, EffectEvent{"fx_hand", "lhand", {}, 1.0f}},
        {0.0f, EffectEvent{"fx_head", "head", {}, 1.0f}},
        {0.0f, EffectEvent{"fx_body", "body", {}, 1.0f}},
        {0.0f, SoundEvent{"chant"}},
        {0.0f, SummonEvent{"imp", 300.0f, 90.0f, 2, "G1"}},
        {0.2f, SoundEvent{"late"}},
    };
    start_action(b, nullptr, f.roster, a);
    const Entity self = f.w.spawn();
    f.act(self, [&](ThinkContext& ctx) { run_action(b, nullptr, ctx, pos, false); });
    const struct {
        const char* name;
        glm::vec3 at;
        // The shown scale is the event's own times the NPC's scale of 2, so 1.5 becomes 3.
        float scale;
    } shows[] = {
        // (posmod y, z, -x) x 0.01 x 2 = (0.4, 0.6, -0.2), turned a quarter: (-0.2, 0.6, -0.4).
        {"fx_plain", {0.8f, 0.6f, 1.6f}, 3.0f},
        {"fx_hand", {5, 5, 5}, 2.0f},        // a valid bone
        {"fx_head", {1, 1.2f, 2}, 2.0f},     // no bone: 0.6 of the height up
        {"fx_body", {0.5f, 1.2f, 2}, 2.0f},  // and the radius ahead
    };
    const auto vfx = read_all<combat::Vfx>(f.w);
    ASSERT_EQ(vfx.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& m = std::get<combat::Model>(vfx[i]);
        EXPECT_EQ(m.name, shows[i].name);
        EXPECT_LT(glm::distance(m.transform.translation, shows[i].at), 1e-5f) << shows[i].name;
        EXPECT_NEAR(m.transform.scale.x, shows[i].scale, 1e-6f) << shows[i].name;
        // A quaternion and its negative are the same rotation, so the size of the dot product is
        // compared with 1 and its sign is ignored.
        EXPECT_NEAR(
            std::fabs(glm::dot(m.transform.rotation, glm::angleAxis(kPi / 2, glm::vec3(0, 1, 0)))),
            1.0f, 1e-5f);
    }
    const auto sounds = read_all<game::PlaySound>(f.w);
    ASSERT_EQ(sounds.size(), 1u);  // the later one waits for its time
    EXPECT_EQ(sounds[0].name, "chant");
    EXPECT_EQ(sounds[0].position, glm::vec3(1, 1, 2));
    // 3 m along the facing turned 90 degrees to the right: -Z.
    const auto summons = read_all<Summon>(f.w);
    ASSERT_EQ(summons.size(), 1u);
    const Summon& s = summons[0];
    EXPECT_EQ(s.npc, "imp");
    EXPECT_EQ(s.drop_table, "G1");
    // Facing -X and turned right by 90 degrees is -Z, so 300 cm from (1, 0, 2) ends at (1, 0, -1).
    // The angle moves the place only: the summoned NPC keeps the caller's yaw, and its team and
    // group.
    EXPECT_LT(glm::distance(s.pos, glm::vec3(1, 0, -1)), 1e-5f);
    EXPECT_NEAR(s.yaw, kPi / 2, 1e-6f);
    EXPECT_EQ(s.hp_scale, 1.0f);
    EXPECT_EQ(s.route, 2u);
    EXPECT_EQ(s.team, 2);
    EXPECT_EQ(s.group, 4);
    EXPECT_FALSE(s.boss);
    EXPECT_EQ(s.summoner, self);
}

// ---- state-machine NPCs ----

// An NPC of the machine "m" in `states`, standing at the origin facing -Z, past its first think.
Brain machine_npc(const std::string& states, const std::string& entry = "a") {
    // Parses real XML, so these tests also depend on the loader. States are numbered in the order
    // written, which is what the later uses of state_entered[1] and [2] rely on.
    auto fsms =
        load_aifsm("<XML><FSM name=\"m\" entrystate=\"" + entry + "\">" + states + "</FSM></XML>");
    // An ASSERT cannot be used here, as it returns without a value and this function returns a
    // brain.
    EXPECT_TRUE(fsms) << fsms.error().text;
    auto stats = std::make_shared<NpcStats>();
    stats->name = "imp";
    stats->team = 1;
    stats->height = 1.8f;
    stats->speed = 3.0f;
    stats->mind = FsmMind{fsms->at("m"), 0.0f};
    Brain b;
    b.def = stats;
    b.state = fsms->at("m")->entry;
    // Minus infinity means never entered, so every cool time counts as long past.
    b.state_entered.assign(fsms->at("m")->states.size(), -INFINITY);
    // Skips the special first think, which would start the entry state's action and draw a roll.
    b.started = true;
    return b;
}

std::string state_name(const Brain& b) {
    return std::get<FsmMind>(b.def->mind).fsm->states[b.state].name;
}

ActionRef named_action(const std::string& name) {
    auto a = std::make_shared<ActionDef>();
    a->name = name;
    a->animation = name;
    return a;
}

// Each target function writes its own result, even an empty one, so the last in the list decides.
// With an enemy at 8 m, a search within 5 m followed by one at any distance finds it, and the
// reverse order ends with no target.
TEST(MachineThink, TargetFunctionsOverwriteTheTargetInOrder) {
    const struct {
        const char* what;
        const char* func;
        std::vector<glm::vec3> hostiles;
        int expect;
    } cases[] = {
        {"within 5 m, then at any distance", "findTargetInDist:500,findTarget", {{0, 0, -8}}, 0},
        {"at any distance, then within 5 m", "findTarget,findTargetInDist:500", {{0, 0, -8}}, -1},
        {"exactly 5 m", "findTargetInDist:500", {{0, 0, -5}}, 0},
        {"5.05 m", "findTargetInDist:500", {{0, 0, -5.05f}}, -1},
        {"within a height of 1 m", "findTargetInHeight:100", {{2, 1.5f, 0}, {0, 1.0f, -6}}, 1},
        {"nearest at any distance", "findTarget", {{0, 0, -30}, {0, 0, 20}}, 1},
    };
    for (const auto& c : cases) {
        Fight f;
        f.add({0, 0, -1}, 1);  // a friend, nearest of all
        for (const glm::vec3& p : c.hostiles) f.add(p, 0);
        Brain b = machine_npc(std::string("<STATE name=\"a\" func=\"") + c.func + "\"/>");
        think_at(f, f.w.spawn(), b, 1.0f);
        if (c.expect < 0)
            EXPECT_FALSE(b.target) << c.what;
        else
            EXPECT_EQ(b.target, f.candidates[c.expect + 1].entity) << c.what;
    }
    // "dice" only draws: a present target stays, one that left the list is dropped.
    Fight f;
    const Entity kept = f.add({0, 0, -8}, 0).entity;
    Brain b = machine_npc(R"(<STATE name="a" func="dice"/>)");
    b.rng = 1;
    b.target = kept;
    think_at(f, f.w.spawn(), b, 1.0f);
    EXPECT_EQ(b.target, kept);
    // The roll must equal the first draw from the same state, so the function draws once and
    // stores that value.
    EXPECT_FLOAT_EQ(b.roll, next_roll(1));
    b.target = f.w.spawn();
    think_at(f, f.w.spawn(), b, 1.1f);
    EXPECT_FALSE(b.target);
}

// A wall to the NPC's +X side only, 3 m away.
std::vector<col::Face> wall_east() {
    std::vector<col::Face> f = floor_faces();
    col::test::box(f, col::test::V(3.0f, 0.0f, -5.0f), col::test::V(3.4f, 4.0f, 5.0f));
    return f;
}

// Each condition guards the way from state a to state b, so the state after one think tells
// whether it held. State b has no way out, which keeps the result readable.
TEST(MachineThink, TheSensesAsTheConditionsSeeThem) {
    struct Case {
        const char* cond;
        glm::vec3 target;  // the present target's place
        float hit_radius;
        std::function<void(Brain&, Fight&, Entity)> setup;
        bool holds;
        std::vector<col::Face> faces = floor_faces();
        float hp = 100.0f;
    };
    const auto none = [](Brain&, Fight&, Entity) {};
    const auto turned = [](Brain& b, Fight&, Entity) { b.yaw = kPi / 2; };
    const glm::vec3 ahead(0, 0, -10);
    // The two angles lie one degree to either side of the 30 degree limit.
    const float r29 = 29.0f * kPi / 180.0f, r31 = 31.0f * kPi / 180.0f;
    // A hit radius of 0.5 m takes 0.15 m off, so 10 m reads as 985 cm. A radius of 0.2 m adds
    // nothing and leaves 1000. At 0.1 m the difference would be negative and reads as 0. Health is
    // rounded before it is compared: 0.4 counts as 0, and 0.5 does not.
    const std::vector<Case> cases = {
        // 10 m less the hit radius beyond 0.35 m, in centimetres.
        {"distTarget:984.9;985.1", ahead, 0.5f, none, true},
        {"distTarget:0;984.8", ahead, 0.5f, none, false},
        {"distTarget:999.9;1000.1", ahead, 0.2f, none, true},
        {"distTarget:0;0", {0, 0, -0.1f}, 0.5f, none, true},
        {"lookAtTarget:30", {5 * std::sin(r29), 0, -5 * std::cos(r29)}, 0.35f, none, true},
        {"lookAtTarget:30", {5 * std::sin(r31), 0, -5 * std::cos(r31)}, 0.35f, none, false},
        {"lookAtTarget:179", {0, 0, 5}, 0.35f, none, false},
        // Facing -X (a yaw of a quarter turn), a target 60 degrees off toward -Z.
        {"lookAtTarget:61", {-2.5f, 0, -5 * std::sin(kPi / 3)}, 0.35f, turned, true},
        {"lookAtTarget:59", {-2.5f, 0, -5 * std::sin(kPi / 3)}, 0.35f, turned, false},
        // From the eye at 0.7 x 1.8 m to the aim point 1.2 m above feet 3 m up: 16.38 degrees.
        {"angleTargetHeight:16;17", {0, 3, -10}, 0.35f, none, true},
        {"angleTargetHeight:16.5;20", {0, 3, -10}, 0.35f, none, false},
        {"TargetHeightHigher:299", {0, 3, -10}, 0.35f, none, true},
        {"TargetHeightHigher:301", {0, 3, -10}, 0.35f, none, false},
        {"canSeeTarget", ahead, 0.35f, none, false, walled()},
        {"cannotSeeTarget", ahead, 0.35f, none, true, walled()},
        {"canSeeTarget", {20, 0, -10}, 0.35f, none, true, walled()},
        {"isEmptySpace:0;300", ahead, 0.35f, none, true, walled()},
        {"isEmptySpace:0;600", ahead, 0.35f, none, false, walled()},
        {"isEmptySpace:90;600", ahead, 0.35f, none, false, wall_east()},
        {"isEmptySpace:-90;600", ahead, 0.35f, none, true, wall_east()},
        {"timeElapsedSinceEntered:1000", ahead, 0.35f,
         [](Brain& b, Fight&, Entity) { b.state_since = 10.0f; }, true},
        {"timeElapsedSinceEntered:1000", ahead, 0.35f,
         [](Brain& b, Fight&, Entity) { b.state_since = 10.01f; }, false},
        {"hpEqual:0", ahead, 0.35f, none, true, floor_faces(), 0.4f},
        {"hpEqual:0", ahead, 0.35f, none, false, floor_faces(), 0.5f},
        {"groggyGreater:5", ahead, 0.35f, [](Brain& b, Fight&, Entity) { b.groggy = 5.5f; }, true},
        {"SummonLess:2", ahead, 0.35f, [](Brain&, Fight& f, Entity self) { f.summons[self] = 1; },
         true},
        {"SummonLess:2", ahead, 0.35f, [](Brain&, Fight& f, Entity self) { f.summons[self] = 2; },
         false},
        {"dice:50", ahead, 0.35f, [](Brain& b, Fight&, Entity) { b.roll = 0.2f; }, true},
        {"endAction", ahead, 0.35f,
         [](Brain& b, Fight& f, Entity) {
             start_action(b, nullptr, f.roster, named_action("swing"));
         },
         false},
        {"endAction", ahead, 0.35f, none, true},
        {"FailedBuildWayPoints", ahead, 0.35f, [](Brain& b, Fight&, Entity) { b.no_path = true; },
         true},
    };
    for (const Case& c : cases) {
        Fight f(c.faces);
        Candidate& t = f.add(c.target, 0);
        t.hit_radius = c.hit_radius;
        Brain b = machine_npc(std::string("<STATE name=\"a\"><TRANS next=\"b\" cond=\"") + c.cond +
                              "\"/></STATE><STATE name=\"b\"/>");
        b.target = t.entity;
        const Entity self = f.w.spawn();
        // The setup runs after the target is in place and before the think, so it can change the
        // brain, the fight or the summon count.
        c.setup(b, f, self);
        // The think is at 11 s. A state entered at 10 s has lasted its 1000 ms and the limit
        // counts as reached, while one entered at 10.01 s is at 990 ms.
        think_at(f, self, b, 11.0f, c.hp);
        EXPECT_EQ(state_name(b), c.holds ? "b" : "a")
            << c.cond << " at " << c.target.x << ", " << c.target.y << ", " << c.target.z;
    }
}

// Walks one NPC through a, b, c and d and checks what a change does: exit functions of the old
// state, then enter functions of the new one, then the new action in place of the old.
TEST(MachineThink, AChangeRunsExitThenEnterFunctionsAndTheNewAction) {
    Brain b = machine_npc(R"(
      <STATE name="a" exitfunc="faceToTarget,turnOrbitalDirection"><TRANS next="b"/></STATE>
      <STATE name="b" action="swing"
             enterfunc="faceToLastestAttacker,reduceGroggy:5,buildWaypointsToTarget">
        <TRANS next="c" cond="timeElapsedSinceEntered:1000"/></STATE>
      <STATE name="c"><TRANS next="d" cond="endAction"/></STATE>
      <STATE name="d" enterfunc="clearWaypoints"/>)");
    Fight f;
    f.roster.tables.actions = {{"swing", named_action("swing")}};
    b.target = f.add({0, 0, -10}, 0).entity;
    b.attacker = f.add({10, 0, 0}, 0).entity;
    b.groggy = 8.0f;
    // The path, timer and flags start with used values, so that each reset below can be seen.
    b.path = {{1, 0, 1}, {2, 0, 2}};
    b.path_index = 1;
    b.repath_timer = 0.5f;
    b.no_path = true;
    b.accel = 3.0f;
    const Entity self = f.w.spawn();
    think_at(f, self, b, 2.0f);
    EXPECT_EQ(state_name(b), "b");
    EXPECT_EQ(b.state_since, 2.0f);
    EXPECT_EQ(b.state_entered[1], 2.0f);
    // Leaving a state does not stamp it. Only entering does, so a cool time counts from the entry.
    EXPECT_EQ(b.state_entered[0], -INFINITY);
    EXPECT_EQ(b.accel, INFINITY);
    // The exit function flips the sign from 1 to -1, and the groggy value drops from 8 by the 5
    // named in the enter function.
    EXPECT_EQ(b.orbit_sign, -1.0f);
    EXPECT_EQ(b.groggy, 3.0f);
    EXPECT_TRUE(b.path.empty());
    EXPECT_EQ(b.path_index, 0u);
    EXPECT_EQ(b.repath_timer, 0.0f);
    EXPECT_FALSE(b.no_path);
    // The exit faced the target (north), the enter then the attacker (east).
    EXPECT_NEAR(b.yaw, -kPi / 2.0f, 1e-5f);
    EXPECT_EQ(action_name(b), "swing");
    // b holds for its 1000 ms; c has no action, so the swing stops at once.
    think_at(f, self, b, 2.9f);
    EXPECT_EQ(state_name(b), "b");
    think_at(f, self, b, 3.0f);
    // State c has no action, so its endAction condition would hold at once, yet the NPC is still
    // in c here and reaches d in the next think. One think makes one change at most.
    EXPECT_EQ(state_name(b), "c");
    EXPECT_EQ(action_name(b), "none");
    // "clearWaypoints" keeps the repath timer.
    b.path = {{1, 0, 1}, {2, 0, 2}};
    b.path_index = 1;
    b.repath_timer = 0.4f;
    b.no_path = true;
    think_at(f, self, b, 3.1f);
    EXPECT_EQ(state_name(b), "d");
    EXPECT_TRUE(b.path.empty());
    EXPECT_EQ(b.path_index, 0u);
    EXPECT_EQ(b.repath_timer, 0.4f);
    EXPECT_FALSE(b.no_path);
    // Without a present attacker, "faceToLastestAttacker" faces the target.
    Brain t = machine_npc(R"(<STATE name="a"><TRANS next="b"/></STATE>
                             <STATE name="b" enterfunc="faceToLastestAttacker"/>)");
    // Candidate 1 is the enemy in the east. The attacker is a spawned entity outside the list, so
    // it does not count as present.
    t.target = f.candidates[1].entity;
    t.attacker = f.w.spawn();
    think_at(f, self, t, 4.0f);
    EXPECT_NEAR(t.yaw, -kPi / 2.0f, 1e-5f);
}

// turnOrbitalDirection serves as a probe: the sign flips when a state's enter functions run and
// stays at 1 when they do not.
TEST(MachineThink, CoolTimesFirstThinkAndForcedStates) {
    const std::string states = R"(
      <STATE name="a" enterfunc="turnOrbitalDirection" action="swing"><TRANS next="b"/></STATE>
      <STATE name="b" cooltime="3000" enterfunc="turnOrbitalDirection"/>
      <STATE name="c" cooltime="3000" enterfunc="turnOrbitalDirection" action="swing">
        <TRANS next="a"/></STATE>)";
    // b was entered 2.999 s ago: it cannot be entered; 3 s ago it can; never: it can.
    for (const auto& [entered, enters] :
         {std::pair{7.001f, false}, {7.0f, true}, {-INFINITY, true}}) {
        Fight f;
        Brain b = machine_npc(states);
        // With the think at 10 s, an entry at 7.001 is 2.999 s old and blocks the change, while
        // one at 7.0 is exactly 3 s old and allows it.
        b.state_entered[1] = entered;
        think_at(f, f.w.spawn(), b, 10.0f);
        EXPECT_EQ(state_name(b), enters ? "b" : "a") << entered;
    }
    // The first think starts the entry state's action without its enter functions, then steps.
    Fight f;
    f.roster.tables.actions = {{"swing", named_action("swing")}};
    Brain fresh = machine_npc(states);
    fresh.started = false;
    fresh.rng = 1;
    fresh.state_entered[1] = 9.0f;  // b cools down: the NPC stays in a
    think_at(f, f.w.spawn(), fresh, 10.0f);
    EXPECT_TRUE(fresh.started);
    EXPECT_EQ(state_name(fresh), "a");
    EXPECT_EQ(action_name(fresh), "swing");
    // The sign still at 1 shows that the enter functions were left out, though the action did
    // start.
    EXPECT_EQ(fresh.orbit_sign, 1.0f);
    EXPECT_FLOAT_EQ(fresh.roll, next_roll(1));
    // A forced state comes without conditions or cool time, with its enter functions and action;
    // a name the machine lacks is ignored.
    Brain forced = machine_npc(states);
    // State c was entered 1 s ago and is still cooling, so an ordinary change could not enter it.
    // The forced one does, and it takes the place of the step: the unconditional way from c to a
    // waits for the next think.
    forced.state_entered[2] = 9.0f;
    forced.state_entered[1] = 9.0f;
    forced.forced_state = "c";
    think_at(f, f.w.spawn(), forced, 10.0f);
    EXPECT_EQ(state_name(forced), "c");
    EXPECT_EQ(forced.orbit_sign, -1.0f);
    EXPECT_EQ(action_name(forced), "swing");
    EXPECT_FALSE(forced.forced_state);
    forced.forced_state = "nowhere";
    think_at(f, f.w.spawn(), forced, 10.1f);
    // The unknown name is dropped and the think goes on as usual, so c's own way to a is taken.
    EXPECT_EQ(state_name(forced), "a");
    EXPECT_FALSE(forced.forced_state);
}

// Calls the frame functions directly, without a think, and checks the movement goals they leave.
// They run in the order written, so of two that move the NPC the later one sets speed and
// direction.
TEST(MachineThink, FrameFunctionsSetTheGoalsOfTheFrame) {
    const glm::vec3 east(1, 0, 0);
    // The target is at +X, so circling it means moving along +Z with a tenth of that toward the
    // target. This holds for the orbit sign of 1.
    const glm::vec3 orbit_dir = glm::normalize(glm::vec3(0.1f, 0.0f, 1.0f));
    const struct {
        const char* func;
        bool target;
        float want_speed, yaw;
        bool turning;
        glm::vec3 move_dir;
        float accel;
    } cases[] = {
        {"", true, 0, 0, false, {}, INFINITY},
        {"rotateToTarget", true, 0, 0, true, {}, INFINITY},
        {"faceToTarget", true, 0, -kPi / 2, false, {}, INFINITY},
        {"runWaypoints", true, 3, 0, true, east, INFINITY},
        {"runAlongTargetOrbital:200", true, 2, 0, true, orbit_dir, INFINITY},
        {"runWaypoints,runAlongTargetOrbital:100", true, 1, 0, true, orbit_dir, INFINITY},
        {"runAlongTargetOrbital:100,runWaypoints", true, 3, 0, true, east, INFINITY},
        {"speedAccel:300", true, 0, 0, false, {}, 3.0f},
        {"rotateToTarget,runWaypoints,faceToTarget", false, 0, 0, false, {}, INFINITY},
    };
    for (const auto& c : cases) {
        Fight f;
        Brain b = machine_npc(std::string("<STATE name=\"a\" func=\"") + c.func + "\"/>");
        if (c.target) b.target = f.add({10, 0, 0}, 0).entity;
        // The stale speed and turning flag must be cleared even by a state without functions, or a
        // goal from an earlier frame would go on working. Parameters are in centimetres: 200 gives
        // 2 m/s, and 300 an acceleration of 3.
        b.want_speed = 5.0f;
        b.turning = true;
        const Entity self = f.w.spawn();
        f.act(self, [&](ThinkContext& ctx) { frame_functions(b, ctx, glm::vec3(0.0f)); });
        EXPECT_EQ(b.want_speed, c.want_speed) << c.func;
        // faceToTarget changes the yaw at once, while rotateToTarget leaves it alone and sets
        // want_yaw to turn toward.
        EXPECT_NEAR(b.yaw, c.yaw, 1e-5f) << c.func;
        EXPECT_EQ(b.turning, c.turning) << c.func;
        if (c.turning) {
            EXPECT_NEAR(b.want_yaw, -kPi / 2, 1e-5f) << c.func;
        }
        if (c.move_dir != glm::vec3(0.0f)) {
            EXPECT_LT(glm::distance(b.move_dir, c.move_dir), 1e-5f) << c.func;
        }
        EXPECT_EQ(b.accel, c.accel) << c.func;
    }
    // The patrol route: points within 2.5 m are passed, the last one ends the walk; a dead
    // NPC's goals are left alone.
    Fight f;
    Brain b = machine_npc(R"(<STATE name="a" func="runWaypointsAlongRoute"/>)");
    // From the origin the first point is exactly 2.5 m away and is passed, so the NPC heads for
    // the second. From z = -7.5 that one is 2.5 m away too, and as the last point it stops the
    // walk.
    b.route = {{0, 0, -2.5f}, {0, 0, -10}};
    f.act(f.w.spawn(), [&](ThinkContext& ctx) { frame_functions(b, ctx, glm::vec3(0.0f)); });
    EXPECT_EQ(b.route_index, 1u);
    EXPECT_EQ(b.want_speed, 3.0f);
    EXPECT_NEAR(b.move_dir.z, -1.0f, 1e-5f);
    f.act(f.w.spawn(), [&](ThinkContext& ctx) { frame_functions(b, ctx, {0, 0, -7.5f}); });
    EXPECT_EQ(b.want_speed, 0.0f);
    // A value of 0 already counts as dead, and then even the clearing of old goals is skipped, so
    // the speed of 5 stays.
    b.dead = 0.0f;
    b.want_speed = 5.0f;
    f.act(f.w.spawn(), [&](ThinkContext& ctx) { frame_functions(b, ctx, glm::vec3(0.0f)); });
    EXPECT_EQ(b.want_speed, 5.0f);
}

}  // namespace
}  // namespace vorl::npc
