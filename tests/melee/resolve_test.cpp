// Strike resolution: reach, arc, height and line of sight; guards; teams; reactions, juggles
// and knock-back; the dagger's recoil; the wall a missing blow marks.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/log.hpp"
#include "fixture.hpp"

namespace vorl::melee {
namespace {

using game::Team;
using melee_test::Fight;

// Yaw 0 faces -Z, so a yaw of kPi turns a defender ahead of the attacker round to face it.
constexpr float kPi = 3.14159265f;

// An attacker at the origin facing -Z.
struct Duel : Fight {
    // Tests change this fighter's team or intent through its handle, and compare it with the
    // attacker named in a message.
    Entity attacker;
    explicit Duel(const std::vector<col::Face>& walls = {}, std::uint32_t item = arms::kKatana)
        : Fight(melee_test::sword_clips(), walls) {
        // This frame gives the attacker its melee state before any strike is written.
        attacker = fighter("Attacker", {0, 0, 0}, 0.0f, item);
        step();
    }
    // Writes the strike message directly, so resolution is tested without playing an attack clip.
    // The item comes from the argument and not from the attacker's hand, which lets a test name a
    // weapon the fighter doesn't hold. The step then resolves the strike and fills the inboxes.
    void strike(const Blow& blow, std::uint32_t item = arms::kKatana, float charge = 0.0f) {
        write(Strike{attacker, blow, item, charge});
        step();
    }
    std::vector<std::string> models() const {
        // Other kinds of effect, such as blood, share the inbox and are passed over; the names
        // keep the order in which they were sent.
        std::vector<std::string> out;
        for (const auto& v : vfx.seen)
            if (const auto* m = std::get_if<combat::Model>(&v)) out.emplace_back(m->name);
        return out;
    }
};

// The katana reaches 2 m plus the target's 0.35 m radius, so 2.3 m hits and 2.4 m misses. The dive
// slash stretches the 2 m by 1.1, which gives 2.55 m. The two arc positions are both 2 m away, at
// about 37 and 53 degrees from the facing: the slash takes the first only, the finisher the second
// too. A target 0.22 m away is hit even from behind.
TEST(MeleeResolve, ReachArcAndHeight) {
    struct Case {
        const char* what;
        Blow blow;
        std::uint32_t item;
        glm::vec3 feet;
        bool hit;
    } cases[] = {
        {"in reach", kSlash, arms::kKatana, {0, 0, -2.3f}, true},
        {"beyond reach", kSlash, arms::kKatana, {0, 0, -2.4f}, false},
        {"inside the arc", kSlash, arms::kKatana, {1.2f, 0, -1.6f}, true},
        {"outside the arc", kSlash, arms::kKatana, {1.6f, 0, -1.2f}, false},
        {"the finisher's wider arc", kFinisher, arms::kKatana, {1.6f, 0, -1.2f}, true},
        {"the dive slash's longer reach", kDiveSlash, arms::kKatana, {0, 0, -2.5f}, true},
        {"close behind", kSlash, arms::kKatana, {0.2f, 0, 0.1f}, true},
        {"a step up", kSlash, arms::kKatana, {0, 1.0f, -1}, true},
        {"too high", kSlash, arms::kKatana, {0, 1.4f, -1}, false},
        {"too low", kSlash, arms::kKatana, {0, -1.2f, -1}, false},
        {"the extended dagger lunge", kExtendedLunge, arms::kDagger, {0, 0, -3.3f}, true},
        {"the plain dagger lunge", kLunge, arms::kDagger, {0, 0, -2.0f}, false},
    };
    // A fresh duel for each case keeps pushes, reactions and inboxes from carrying over.
    for (const Case& c : cases) {
        Duel d;
        const Entity target = d.fighter("Target", c.feet, 0.0f);
        d.step();
        d.strike(c.blow, c.item);
        ASSERT_EQ(d.damage.seen.size(), c.hit ? 1u : 0u) << c.what;
        if (!c.hit) continue;
        const game::Damage& hit = d.damage.seen[0];
        EXPECT_EQ(hit.target, target) << c.what;
        EXPECT_EQ(hit.attacker, d.attacker) << c.what;
        // The base damage is 20 for the dagger and 40 for the katana, multiplied by the blow's own
        // factor.
        EXPECT_FLOAT_EQ(hit.amount, (c.item == arms::kDagger ? 20.0f : 40.0f) * c.blow.damage)
            << c.what;
        EXPECT_EQ(hit.weapon, c.item) << c.what;
        // The hit point is the middle of the capsule, 0.9 m above the feet. The direction runs to
        // it from 1 m above the attacker's feet, so a target 2.3 m ahead on level ground gives (0,
        // -0.1, -2.3) before normalizing.
        const glm::vec3 middle = c.feet + glm::vec3(0, 0.9f, 0);
        EXPECT_NEAR(glm::distance(hit.point, middle), 0.0f, 1e-5f) << c.what;
        EXPECT_NEAR(glm::distance(hit.direction, glm::normalize(middle - glm::vec3(0, 1, 0))), 0.0f,
                    1e-5f)
            << c.what;
        EXPECT_EQ(d.slashes.seen.size(), 1u) << c.what;
    }
}

// A blade without a range of its own reaches 1.5 m times the blow's factor, counted to the
// surface of the target's capsule (0.35 m wide).
TEST(MeleeResolve, ABladeWithoutARangeReachesOneAndAHalfMetres) {
    struct Case {
        const char* what;
        Blow blow;
        float gap;  // from the attacker's middle to the target's capsule, horizontally
        bool hit;
    } cases[] = {
        {"a slash 1.4 m short of it", kSlash, 1.4f, true},
        {"a slash 1.6 m short of it", kSlash, 1.6f, false},
        {"a dive slash reaches 1.65 m", kDiveSlash, 1.6f, true},
        {"a dive slash 1.7 m short of it", kDiveSlash, 1.7f, false},
    };
    for (const Case& c : cases) {
        Duel d;
        // Clearing the range selects the 1.5 m fallback. The catalogue belongs to this duel's
        // world, so the other cases start with the katana's range intact.
        d.w.resource_mut<actor::ActorData>()->catalogue.items[arms::kKatana].weapon->range.reset();
        // The gap is measured to the capsule's surface, so its radius is added to place the
        // middle: a gap of 1.4 m puts the target 1.75 m away.
        d.fighter("T", {0, 0, -(c.gap + 0.35f)});
        d.step();
        d.strike(c.blow);
        EXPECT_EQ(d.damage.seen.size(), c.hit ? 1u : 0u) << c.what;
    }
}

// The massive blow does half as much again at full charge; no other blow grows with a charge.
TEST(MeleeResolve, TheMassiveBlowGrowsWithItsCharge) {
    // For the massive blow the charge adds half its value to the factor: at 0.5 that is 40 * 1.25
    // = 50. The dive slash's 48 is 40 * 1.2, its own factor, even at full charge.
    struct Case {
        Blow blow;
        float charge;
        float amount;  // the katana's 40 times the record's factor and the charge's
    } cases[] = {
        {kMassive, 0.0f, 40.0f}, {kMassive, 0.5f, 50.0f},   {kMassive, 1.0f, 60.0f},
        {kSlash, 1.0f, 40.0f},   {kDiveSlash, 1.0f, 48.0f},
    };
    for (const Case& c : cases) {
        Duel d;
        d.fighter("T", {0, 0, -1});
        d.step();
        d.strike(c.blow, arms::kKatana, c.charge);
        ASSERT_EQ(d.damage.seen.size(), 1u) << c.blow.name << " " << c.charge;
        EXPECT_FLOAT_EQ(d.damage.seen[0].amount, c.amount) << c.blow.name << " " << c.charge;
    }
}

TEST(MeleeResolve, EffectsOfAHit) {
    Duel d;
    const Entity a = d.fighter("A", {0, 0, -1});
    const Entity b = d.fighter("B", {0.5f, 0, -1.2f});
    d.step();
    // Three strikes on two targets give six hits. B is 1.3 m away and about 23 degrees off the
    // facing, well inside the slash's reach and arc.
    for (int i = 0; i < 3; ++i) d.strike(kSlash);
    // One strike hits everyone in reach, each with the whole damage.
    ASSERT_EQ(d.damage.seen.size(), 6u);
    // Within one strike the targets come in the order they were spawned.
    EXPECT_EQ(d.damage.seen[0].target, a);
    EXPECT_EQ(d.damage.seen[1].target, b);
    // Blood counts only if its amount equals the full damage of 40, so six hits must give six
    // matching effects.
    std::size_t blood = 0;
    for (const auto& v : d.vfx.seen)
        if (const auto* x = std::get_if<combat::Blood>(&v)) blood += x->amount == 40.0f;
    EXPECT_EQ(blood, 6u);
    // The hit models in the order of their fixed random sequence.
    EXPECT_EQ(d.models(),
              (std::vector<std::string>{"sword_damage1", "sword_damage3", "sword_damage2",
                                        "sword_damage1", "sword_damage3", "sword_damage3"}));
}

// A debug log has a line for each body a blow considers and one for each it hits; an info log
// has neither.
TEST(MeleeResolve, CandidateAndHitLinesInADebugLogOnly) {
    for (const engine::LogLevel level : {engine::LogLevel::Debug, engine::LogLevel::Info}) {
        Duel d;
        d.fighter("Near", {0, 0, -1});
        d.fighter("Far", {0, 0, -9});
        d.step();
        // The log level outlives this duel, so the old one is put back for the tests that follow.
        const engine::LogLevel was = engine::log_level();
        engine::set_log_level(level);
        engine::LogCapture log;
        // Capture covers the strike alone and is detached before `log` goes out of scope.
        engine::capture_log_lines(&log);
        d.strike(kSlash);
        engine::capture_log_lines(nullptr);
        engine::set_log_level(was);
        const bool debug = level == engine::LogLevel::Debug;
        // Each search must succeed at the debug level and fail at the info level. The reach of
        // 2.35 is the katana's 2 m plus the 0.35 m radius.
        EXPECT_EQ(log.err.find("melee: candidate Near: 1.00 m (reach 2.35)") != std::string::npos,
                  debug)
            << log.err;
        // A body 9 m away is still logged as a candidate, although it is far out of reach and must
        // not appear among the hits.
        EXPECT_EQ(log.err.find("melee: candidate Far: 9.00 m") != std::string::npos, debug);
        EXPECT_EQ(log.err.find("melee: Attacker slash hits Near for 40") != std::string::npos,
                  debug)
            << log.err;
        EXPECT_EQ(log.err.find("hits Far"), std::string::npos);
    }
}

// Fighters on one side spare each other, while those in one duel are there to fight. Different
// duels are kept apart, but a duel and a side can hurt each other. If either fighter has no team,
// the blow lands.
TEST(MeleeResolve, FriendlyFire) {
    struct Case {
        const char* what;
        std::optional<Team> attacker, target;
        bool hit;
    } cases[] = {
        {"red and red", Team::red(), Team::red(), false},
        {"blue and blue", Team::blue(), Team::blue(), false},
        {"red and blue", Team::red(), Team::blue(), true},
        {"the same duel", Team::duel(1), Team::duel(1), true},
        {"two duels", Team::duel(1), Team::duel(2), false},
        {"a duel and a side", Team::duel(1), Team::blue(), true},
        {"a teamless attacker", std::nullopt, Team::red(), true},
        {"a teamless target", Team::red(), std::nullopt, true},
    };
    for (const Case& c : cases) {
        Duel d;
        // An empty case leaves the team component off altogether, which is how a teamless fighter
        // is set up.
        if (c.attacker) d.w.insert(d.attacker, *c.attacker);
        const Entity t = d.fighter("T", {0, 0, -1});
        if (c.target) d.w.insert(t, *c.target);
        d.step();
        d.strike(kSlash);
        EXPECT_EQ(d.damage.seen.size(), c.hit ? 1u : 0u) << c.what;
    }
}

TEST(MeleeResolve, NeverTheProtectedTheDeadOrWhatHasNoHealth) {
    Duel d;
    const Entity shielded = d.fighter("S", {0, 0, -1});
    d.w.insert(shielded, game::Protected{});
    const Entity dead = d.fighter("D", {0.3f, 0, -1});
    d.w.insert(dead, game::Dead{});
    // It stands within reach but has only a position, with no vitals to damage.
    d.w.spawn(arms::global_at({-0.3f, 0, -1}));  // a prop
    d.step();
    d.strike(kSlash);
    EXPECT_TRUE(d.damage.seen.empty());
    // A gone attacker or an unknown weapon strikes nothing.
    d.fighter("T", {0, 0, -1.5f});
    d.step();
    // This strike waits for the step inside the next call, so both are resolved in one frame. T
    // stands 1.5 m ahead, in reach, so the lack of damage is due to the strikes themselves.
    d.write(Strike{Entity::null(), kSlash, arms::kKatana, 0});
    d.strike(kSlash, 999);
    d.strike(kSlash, arms::kNoWeapon);
    EXPECT_TRUE(d.damage.seen.empty());
}

// Targets that are no fighters (no loadout, intent or motor), struck with the katana's 2 m: hit at
// the middle of their capsule, which is their hit shape unless they are NPCs.
TEST(MeleeResolve, TheCapsuleIsTheHitShapeOrTheStandardOneForAnNpc) {
    // With the halved radius the reach is 2 + 0.175 = 2.175 m, so 2.1 m hits and 2.3 m misses. The
    // hit point drops to half of 0.875, which is 0.4375. The NPC has the same small shape but is
    // hit at 2.3 m and at 0.9 m height, so its shape is ignored.
    struct Case {
        const char* what;
        std::optional<game::HitShape> shape;
        bool npc;
        float z;
        std::optional<float> middle;  // height of the hit point, none for a miss
    } cases[] = {
        {"standard: 0.35 m wide, so 2.3 m away is in reach", std::nullopt, false, -2.3f, 0.9f},
        {"a halved capsule 2.3 m away is out of reach", game::HitShape{0.175f, 0.875f}, false,
         -2.3f, std::nullopt},
        {"a halved capsule 2.1 m away", game::HitShape{0.175f, 0.875f}, false, -2.1f, 0.4375f},
        {"an NPC is of standard size whatever its shape", game::HitShape{0.175f, 0.875f}, true,
         -2.3f, 0.9f},
    };
    for (const Case& c : cases) {
        Duel d;
        const Entity t = d.w.spawn(engine::Name{"T"}, arms::global_at({0, 0, c.z}), game::Vitals{});
        if (c.shape) d.w.insert(t, *c.shape);
        if (c.npc) d.w.insert(t, game::Npc{});
        d.step();
        d.strike(kSlash);
        ASSERT_EQ(d.damage.seen.size(), c.middle ? 1u : 0u) << c.what;
        // A miss leaves no damage message to look at.
        if (!c.middle) continue;
        EXPECT_EQ(d.damage.seen[0].target, t) << c.what;
        EXPECT_NEAR(glm::distance(d.damage.seen[0].point, glm::vec3(0, *c.middle, c.z)), 0.0f,
                    1e-5f)
            << c.what;
    }
}

TEST(MeleeResolve, AWallStopsTheBladeAndTakesTheMark) {
    // A wall 1 m ahead; a target behind it.
    const glm::vec3 a(-3, -1, -1), b(3, -1, -1), c(3, 3, -1), e(-3, 3, -1);
    // Two triangles make a wall 6 m wide and 4 m high. The target is 1.6 m away, within the
    // slash's reach, so only the wall can keep it from being hit.
    Duel d({{a, b, c}, {a, c, e}});
    d.fighter("Behind", {0, 0, -1.6f});
    d.step();
    d.strike(kSlash);
    EXPECT_TRUE(d.damage.seen.empty());
    ASSERT_EQ(d.impacts.seen.size(), 1u);
    EXPECT_NEAR(d.impacts.seen[0].point.z, -1.0f, 1e-4f);
    EXPECT_TRUE(d.impacts.seen[0].blade);
    EXPECT_EQ(d.impacts.seen[0].weapon, arms::kKatana);

    // Nothing within 1.3 m ahead: no mark.
    Duel open;
    open.strike(kSlash);
    EXPECT_TRUE(open.impacts.seen.empty());
}

// A defender 1.5 m ahead, holding its guard while facing `yaw`.
Entity guarding(Duel& d, float yaw, std::uint32_t item = arms::kKatana) {
    // The run of 0.4 s outlasts the 0.2 s guard_start clip, so the guard is up when the helper
    // returns. The expectation stops a later test from passing against a defender that isn't
    // guarding.
    const Entity g = d.fighter("Guard", {0, 0, -1.5f}, yaw, item);
    d.intent(g).guard = true;
    d.run(0.4f);
    EXPECT_TRUE(d.w.get<game::Guarding>(g));
    return g;
}

// The guard covers at least 80 degrees to either side of its facing and less than 100. A massive
// blow goes through it even from the front, while an uppercut is stopped.
TEST(MeleeResolve, AGuardBlocksFromTheFrontOnly) {
    struct Case {
        const char* what;
        float yaw;  // the defender's
        Blow blow;
        bool blocked;
    } cases[] = {
        {"facing the blow", kPi, kSlash, true},
        {"turned 80 degrees", kPi - 80 * kPi / 180, kSlash, true},
        {"turned 100 degrees", kPi - 100 * kPi / 180, kSlash, false},
        {"back turned", 0.0f, kSlash, false},
        {"a massive blow", kPi, kMassive, false},
        {"a launch", kPi, kUppercut, true},
    };
    for (const Case& c : cases) {
        Duel d;
        const Entity g = guarding(d, c.yaw);
        d.strike(c.blow);
        // A strike on the guard gives either a block or damage, not both.
        ASSERT_EQ(d.blocked.seen.size(), c.blocked ? 1u : 0u) << c.what;
        EXPECT_EQ(d.damage.seen.size(), c.blocked ? 0u : 1u) << c.what;
        if (!c.blocked) continue;
        EXPECT_EQ(d.blocked.seen[0].defender, g) << c.what;
        EXPECT_EQ(d.models(), (std::vector<std::string>{"ef_sword_flash"})) << c.what;
        // The block clip plays in place, at its own speed, and may be cut at once.
        const game::ActionRequest& block = d.actions.seen.back();
        EXPECT_EQ(block.actor, g) << c.what;
        EXPECT_EQ(block.clip, "guard_block1") << c.what;
        EXPECT_EQ(block.move_mode, 0u) << c.what;
        EXPECT_EQ(block.speed, 1.0f) << c.what;
        EXPECT_EQ(block.cancel, 0.0f) << c.what;
        EXPECT_EQ(std::get<state::Guard>(d.state(g)).phase, GuardPhase::Block) << c.what;
    }
}

TEST(MeleeResolve, BlocksAndFlinchesAlternateTheirClips) {
    Duel d;
    const Entity g = guarding(d, kPi);
    // Drops the clips requested while raising the guard, so that the first one left is a block.
    d.actions.seen.clear();
    d.strike(kSlash);
    // Lets the 0.3 s block clip finish before the next strike. Other guard clips may be requested
    // in between, so only the first and last names are compared.
    d.run(0.4f);
    d.strike(kSlash);
    const auto blocks = d.clips_of(g);
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks.front(), "guard_block1");
    EXPECT_EQ(blocks.back(), "guard_block2");

    Duel f;
    const Entity t = f.fighter("T", {0, 0, -1});
    f.step();
    f.strike(kSlash);
    EXPECT_TRUE(std::holds_alternative<state::Hurt>(f.state(t)));
    EXPECT_FALSE(std::get<state::Hurt>(f.state(t)).stand);
    // The 0.4 s flinch must be over, so that the second strike meets a standing target.
    f.run(0.5f);
    f.strike(kSlash);
    EXPECT_EQ(f.clips_of(t), (std::vector<std::string>{"damage", "damage2"}));
    // A flinch can't be cut short, unlike a block, whose cancel time is zero.
    EXPECT_EQ(f.actions.seen.back().cancel, game::kForever);
}

// Pushes point away from the attacker, along n. Flinches and knockdowns push level and request a
// clip; launches and massive blows add an upward part and request none.
TEST(MeleeResolve, ReactionsAndKnockBack) {
    struct Case {
        const char* what;
        Blow blow;
        glm::vec3 push;  // n = (0, 0, -1)
        const char* clip;
    } cases[] = {
        {"a flinch", kSlash, {0, 0, -1.5f}, "damage"},
        {"a knockdown", kFinisher, {0, 0, -3.5f}, "damage_down"},
        {"a launch", kUppercut, {0, 7, -3}, nullptr},
        {"a massive blow", kMassive, {0, 5.5f, -5}, nullptr},
    };
    for (const Case& c : cases) {
        Duel d;
        const Entity t = d.fighter("T", {0, 0, -1});
        d.step();
        d.strike(c.blow);
        const game::Push* push = d.w.get<game::Push>(t);
        ASSERT_TRUE(push) << c.what;
        EXPECT_NEAR(glm::distance(push->impulse, c.push), 0.0f, 1e-5f) << c.what;
        if (c.clip) {
            EXPECT_EQ(d.clips_of(t), (std::vector<std::string>{c.clip})) << c.what;
            EXPECT_TRUE(std::holds_alternative<state::Hurt>(d.state(t))) << c.what;
        } else {
            EXPECT_TRUE(d.clips_of(t).empty()) << c.what;
        }
    }
    // A knockdown ends in the stand-up recovery.
    Duel d;
    const Entity t = d.fighter("T", {0, 0, -1});
    d.step();
    d.strike(kFinisher);
    // 1.1 s outlasts the 1.0 s damage_down clip but ends within the 0.6 s blast_stand, so the
    // fighter is seen while still getting up and unable to act.
    d.run(1.1f);
    EXPECT_EQ(d.clips_of(t).back(), "blast_stand");
    EXPECT_EQ(std::get<state::Recover>(d.state(t)).act_from, game::kForever);

    // Standing on the attacker's spot, the push goes along its facing.
    Duel s;
    // Two fighters at one point have no direction between them, so the attacker's -Z facing
    // supplies it.
    const Entity on = s.fighter("On", {0, 0, 0});
    s.step();
    s.strike(kSlash);
    EXPECT_NEAR(glm::distance(s.w.get<game::Push>(on)->impulse, glm::vec3(0, 0, -1.5f)), 0.0f,
                1e-5f);
}

// The launch counts as the first juggle and two more hits raise the count to three. From then on
// the count stays put and blows push no more, though they still do damage.
TEST(MeleeResolve, ALaunchedFighterIsJuggledTwiceMore) {
    Duel d;
    const Entity t = d.fighter("T", {0, 0, -1});
    d.step();
    d.strike(kUppercut);
    EXPECT_EQ(d.melee(t).juggles, 1);
    // The test sets the airborne state itself: a juggle depends on these flags, not on the
    // target's height.
    d.motor(t).launched = true;
    d.motor(t).grounded = false;
    // In the air a launching blow throws it up at 7 m/s, any other at 5.5, and 1.5 m/s away.
    const Blow blows[] = {kUppercut, kSlash, kSlash};
    std::vector<std::optional<glm::vec3>> pushed;
    for (const Blow& b : blows) {
        // Without this an old push could be taken for one from the current strike, and the missing
        // push of the last blow would go unnoticed.
        d.w.remove<game::Push>(t);
        d.strike(b);
        const game::Push* p = d.w.get<game::Push>(t);
        pushed.push_back(p ? std::optional(p->impulse) : std::nullopt);
    }
    ASSERT_TRUE(pushed[0] && pushed[1]);
    EXPECT_NEAR(glm::distance(*pushed[0], glm::vec3(0, 7.0f, -1.5f)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(*pushed[1], glm::vec3(0, 5.5f, -1.5f)), 0.0f, 1e-5f);
    EXPECT_FALSE(pushed[2]);  // the third juggle: no more knock-back
    EXPECT_EQ(d.melee(t).juggles, 3);
    EXPECT_EQ(d.damage.seen.size(), 4u);  // the damage goes on
    d.strike(kUppercut);
    // Clears any push left over before the landing is set up.
    d.w.remove<game::Push>(t);
    // Landed, the count starts over.
    d.motor(t).launched = false;
    d.motor(t).grounded = true;
    d.step();
    EXPECT_EQ(d.melee(t).juggles, 0);
}

// The limit is exclusive: at a pitch of 1.19 either way the dagger recoils, at 1.2 it doesn't. A
// recoil puts the attacker in the same hurt state and clip as a flinch.
TEST(MeleeResolve, ABlockedDaggerRecoilsUnlessItLooksUpOrDown) {
    for (float pitch : {0.0f, 1.19f, -1.19f, 1.2f, -1.2f, -1.25f}) {
        Duel d({}, arms::kDagger);
        guarding(d, kPi);
        d.intent(d.attacker).pitch = pitch;
        // Only clips requested by the blocked strike should be left for the comparison.
        d.actions.seen.clear();
        d.strike(kSlash, arms::kDagger);
        ASSERT_EQ(d.blocked.seen.size(), 1u) << pitch;
        const bool level = std::abs(pitch) < 1.2f;
        EXPECT_EQ(d.clips_of(d.attacker),
                  level ? std::vector<std::string>{"damage"} : std::vector<std::string>{})
            << pitch;
        EXPECT_EQ(std::holds_alternative<state::Hurt>(d.state(d.attacker)), level) << pitch;
        const game::Push* push = d.w.get<game::Push>(d.attacker);
        EXPECT_EQ(push != nullptr, level) << pitch;
        if (push) {
            // The attacker is thrown back along +Z, away from the defender ahead of it, with the
            // strength of a flinch.
            EXPECT_NEAR(glm::distance(push->impulse, glm::vec3(0, 0, 1.5f)), 0.0f, 1e-5f);
        }
    }
}

}  // namespace
}  // namespace vorl::melee
