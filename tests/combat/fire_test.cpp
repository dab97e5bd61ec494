// Fire resolution over frames: pellets against walls and hit capsules, teams, protection, the
// shotgun's summed hits, blood, hands, slows and knock-back; spread tracking.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "actor/fixture.hpp"
#include "col/col.hpp"
#include "combat/detail/systems.hpp"
#include "support/arms.hpp"

namespace vorl::combat {
namespace {

// An effect table that holds only knockback values.
Fx knockback_table(std::unordered_map<std::uint32_t, float> knockback) {
    // Everything but the knockback map keeps its default, so nothing else in the table can explain
    // a push. The keys are effect ids, which an item may or may not have, and the values are
    // speeds in cm/s.
    Fx fx;
    fx.knockback = std::move(knockback);
    return fx;
}

using engine::Entity;
using game::Team;

// A shooting range along -Z: the shooter at the origin, targets ahead.
struct Range : arms::Frames {
    // The inboxes gather over all the shots of a test. A test that fires twice either clears a
    // list in between or counts and indexes across both shots, as with the second Blood of the
    // frost test.
    arms::Inbox<game::Damage> damage;
    arms::Inbox<game::Impact> impacts;
    arms::Inbox<Vfx> vfx;
    arms::Inbox<game::Afflict> slows;

    // The messages and resources are in place before the first frame runs the two systems. No Fx
    // is inserted here, so resolve_fire also has to work without a knockback table, and a test
    // about pushes brings its own.
    explicit Range(const std::vector<col::Face>& faces = {}) {
        message<game::Fire>();
        message<game::Damage>();
        message<game::Impact>();
        message<Vfx>();
        message<game::Afflict>();
        actor::ActorData data;
        data.catalogue = arms::catalogue();
        w.insert_resource(std::move(data));
        w.insert_resource(col::build(faces));
        w.insert_resource(game::Settings{});
        // A shooter fired in its very first frame has no Spread yet when resolve_fire looks for
        // it, so its pellets fly straight along the aim. Tests that need a cone run one empty
        // frame() before they shoot.
        add(&track_spread);
        add(&resolve_fire);
    }
    Entity character(glm::vec3 feet, std::optional<Team> team = std::nullopt) {
        const Entity e = w.spawn(arms::global_at(feet), game::Vitals{});
        if (team) w.insert(e, *team);
        return e;
    }
    // The origin is a point in the world and not an offset from the shooter, and the direction is
    // passed on as given, which lets a test hand over a zero or NaN one. The messages are taken
    // right after the frame that resolves the shot.
    void shoot(Entity shooter, std::uint32_t item, glm::vec3 dir = {0, 0, -1},
               glm::vec3 origin = {0, 1.2f, 0}) {
        write(game::Fire{shooter, item, origin, dir});
        frame();
        damage.take(w);
        impacts.take(w);
        vfx.take(w);
        slows.take(w);
    }
    template <class K>
    std::vector<K> effects() const {
        // Vfx is a variant, so this picks out the requests of one kind and keeps the order in
        // which they were written. Tests rely on that order when they index the result or compare
        // the hands of successive flashes.
        std::vector<K> out;
        for (const Vfx& v : vfx.seen)
            if (const K* k = std::get_if<K>(&v)) out.push_back(*k);
        return out;
    }
};

// A wall across the range at z = -5.
std::vector<col::Face> wall_at_five() {
    // The two triangles share the diagonal from a to c and are wound counter-clockwise as seen
    // from the shooter. The wall spans x from -5 to 5 and y from -1 to 5, so it covers the default
    // muzzle height of 1.2 m with room to spare.
    const glm::vec3 a(-5, -1, -5), b(5, -1, -5), c(5, 5, -5), d(-5, 5, -5);
    return {{a, b, c}, {a, c, d}};
}

// A wall 10 m square across the range at z = -10, centred on the line of fire.
col::MapCollision wall_at_ten() {
    // The centre is at height 0 because the tests using this wall fire from the origin itself. A
    // pellet's x and y on the wall divided by 10 then give the tangent of its angle off the aim
    // directly. The widest fixed cone here, 0.12, reaches 1.2 m out, well within the 5 m half
    // width.
    const glm::vec3 a(-5, -5, -10), b(5, -5, -10), c(5, 5, -10), d(-5, 5, -10);
    return col::build(std::vector<col::Face>{{a, b, c}, {a, c, d}});
}

// One line of fire holds two capsules, a wall and a third capsule, so the nearest of them must
// win. The hit point follows from the capsule's radius: the target stands at z = -3 and its front
// is 0.35 m closer, at z = -2.65. The flash sits 0.6 m along the aim and 0.1 m above the shot's
// origin.
TEST(ResolveFire, APelletStrikesTheNearestHostileCapsuleOrTheWall) {
    Range r(wall_at_five());
    const Entity me = r.character({0, 0, 0});
    const Entity near = r.character({0, 0, -3});
    r.character({0, 0, -4});  // behind the first
    r.character({0, 0, -8});  // behind the wall
    r.shoot(me, arms::kRifle);

    ASSERT_EQ(r.damage.seen.size(), 1u);
    const game::Damage& d = r.damage.seen[0];
    EXPECT_EQ(d.target, near);
    EXPECT_EQ(d.attacker, me);
    EXPECT_EQ(d.amount, 35.0f);
    EXPECT_EQ(d.weapon, arms::kRifle);
    EXPECT_FALSE(d.to_health);
    EXPECT_NEAR(glm::distance(d.point, glm::vec3(0, 1.2f, -2.65f)), 0.0f, 1e-4f);
    EXPECT_EQ(d.direction, glm::vec3(0, 0, -1));  // no spread state yet: straight
    EXPECT_TRUE(r.impacts.seen.empty());
    ASSERT_EQ(r.effects<Blood>().size(), 1u);
    EXPECT_EQ(r.effects<Blood>()[0].amount, 35.0f);
    const auto flash = r.effects<Muzzle>();
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_EQ(flash[0].name, "flame_rifle");
    EXPECT_EQ(flash[0].hand, 2);
    EXPECT_NEAR(glm::distance(flash[0].origin, glm::vec3(0, 1.3f, -0.6f)), 0.0f, 1e-5f);

    // Aimed at the one behind the wall: the wall takes the shot.
    r.damage.seen.clear();
    // At z = -3 and z = -4 this ray is already 0.9 and 1.2 m to the side, far outside a radius of
    // 0.35 m, so neither near character is in its way. Only the depth of the impact is compared,
    // because the shooter has a spread state by its second shot and the pellet may leave the aim.
    r.shoot(me, arms::kRifle, glm::normalize(glm::vec3(0.3f, 0, -1)));
    EXPECT_TRUE(r.damage.seen.empty());
    ASSERT_EQ(r.impacts.seen.size(), 1u);
    EXPECT_NEAR(r.impacts.seen[0].point.z, -5.0f, 1e-4f);
    EXPECT_FALSE(r.impacts.seen[0].blade);
    // The count covers both shots: a hit on a character asks for blood and no spark, so the one
    // spark belongs to the wall.
    EXPECT_EQ(r.effects<Spark>().size(), 1u);
}

TEST(ResolveFire, NothingBeyondTwoHundredMetres) {
    Range r;
    const Entity me = r.character({0, 0, 0});
    // The front of this capsule is at z = -200.65, so the whole body lies past the limit and not
    // just its centre.
    r.character({0, 0, -201});
    r.shoot(me, arms::kRifle);
    EXPECT_TRUE(r.damage.seen.empty());
    EXPECT_TRUE(r.impacts.seen.empty());
    EXPECT_EQ(r.effects<Muzzle>().size(), 1u);
    // The flash is the only effect. The shot itself was accepted and merely found nothing, unlike
    // the rejected ones in WhatIsNoShotChangesNothing, which do not even flash.
    EXPECT_EQ(r.vfx.seen.size(), 1u);
}

TEST(ResolveFire, FriendsAreShotThroughAndADeadShooterKeepsItsTeam) {
    // A missing team on either side makes the two hostile. Equal sides are friends, while duel
    // numbers work the other way round: the same number means opponents, and different numbers
    // cannot hurt each other.
    struct Case {
        const char* what;
        std::optional<Team> shooter, target;
        bool hit;
    } cases[] = {
        {"red on red", Team::red(), Team::red(), false},
        {"blue on blue", Team::blue(), Team::blue(), false},
        {"red on blue", Team::red(), Team::blue(), true},
        {"one duel", Team::duel(3), Team::duel(3), true},
        {"two duels", Team::duel(3), Team::duel(4), false},
        {"duel on a side", Team::duel(3), Team::red(), true},
        {"no team", std::nullopt, Team::red(), true},
        {"at no team", Team::red(), std::nullopt, true},
    };
    // The whole table runs again with a shooter marked Dead, since a shot can be resolved after
    // its shooter has died and must still spare that shooter's friends. Each case gets a fresh
    // Range, so no hit carries over to the next.
    for (bool dead : {false, true}) {
        for (const Case& c : cases) {
            Range r;
            const Entity me = r.character({0, 0, 0}, c.shooter);
            if (dead) r.w.insert(me, game::Dead{});
            const Entity other = r.character({0, 0, -5}, c.target);
            // The shotgun's effect id is 1, so this entry makes each of its hits push. Without it
            // the push check below would fail for hostile targets and prove nothing for friends.
            r.w.insert_resource(knockback_table({{1, 300.0f}}));
            r.shoot(me, arms::kShotgun);
            const std::string what = std::string(c.what) + (dead ? ", dead shooter" : "");
            EXPECT_EQ(!r.damage.seen.empty(), c.hit) << what;
            // A friend gets nothing at all: no blood, no push.
            EXPECT_EQ(!r.effects<Blood>().empty(), c.hit) << what;
            EXPECT_EQ(r.w.get<game::Push>(other) != nullptr, c.hit) << what;
        }
    }
}

TEST(ResolveFire, ShotgunPelletsOnOneCharacterMakeOneHit) {
    Range r;
    const Entity me = r.character({0, 0, 0});
    const Entity close = r.character({0, 0, -1});
    r.w.insert_resource(knockback_table({{1, 300.0f}}));
    // Without this frame the pellets would all fly straight and the test would not show that
    // scattered ones are summed too. The target is so close that the cone is still far narrower
    // than its body, so all twelve strike: 12 x 9 = 108.
    r.frame();  // the shooter's spread state
    r.shoot(me, arms::kShotgun);
    ASSERT_EQ(r.damage.seen.size(), 1u);
    EXPECT_EQ(r.damage.seen[0].target, close);
    EXPECT_EQ(r.damage.seen[0].amount, 12 * 9.0f);
    // The first pellet fixes where and from where.
    EXPECT_NEAR(r.damage.seen[0].point.z, -0.65f, 0.01f);
    EXPECT_EQ(r.effects<Muzzle>()[0].name, "flame_shotgun");
    // Knock-back along the horizontal aim: 300 cm/s.
    const game::Push* push = r.w.get<game::Push>(close);
    ASSERT_TRUE(push);
    // The push is given once per hit and not per pellet, so 300 cm/s becomes 3 m/s and not 36. The
    // tight tolerance also shows that it follows the aim of the Fire message, because the
    // scattered pellets themselves point slightly elsewhere.
    EXPECT_NEAR(glm::distance(push->impulse, glm::vec3(0, 0, -3)), 0.0f, 1e-5f);
}

TEST(ResolveFire, AWeaponWithoutKnockbackPushesNothing) {
    struct Case {
        const char* what;
        std::uint32_t item;
        std::unordered_map<std::uint32_t, float> table;
    } cases[] = {
        {"no effect id", arms::kRifle, {{1, 300.0f}}},
        {"an effect id the table lacks", arms::kShotgun, {{2, 300.0f}}},
        {"a knockback of 0", arms::kShotgun, {{1, 0.0f}}},
    };
    for (const Case& c : cases) {
        Range r;
        const Entity me = r.character({0, 0, 0});
        const Entity target = r.character({0, 0, -3});
        r.w.insert_resource(knockback_table(c.table));
        r.shoot(me, c.item);
        // The shot has to land first, otherwise a missing push would only show that it went
        // astray.
        ASSERT_FALSE(r.damage.seen.empty()) << c.what;
        EXPECT_FALSE(r.w.get<game::Push>(target)) << c.what;
    }
}

TEST(ResolveFire, ProtectionStopsThePelletButTakesNothing) {
    Range r;
    const Entity me = r.character({0, 0, 0});
    const Entity shielded = r.character({0, 0, -3});
    r.w.insert(shielded, game::Protected{});
    // The frost gun is used because a hit with it leaves damage, blood and a slow on an ordinary
    // target, so one shot checks that protection holds back all three.
    r.shoot(me, arms::kFrost);
    EXPECT_TRUE(r.damage.seen.empty());
    EXPECT_TRUE(r.impacts.seen.empty());
    EXPECT_TRUE(r.slows.seen.empty());
    EXPECT_TRUE(r.effects<Spark>().empty());
    EXPECT_TRUE(r.effects<Blood>().empty());
}

TEST(ResolveFire, FrostSlowsAndHighHitsBleedMore) {
    Range r;
    const Entity me = r.character({0, 0, 0});
    const Entity target = r.character({0, 0, -3});
    r.shoot(me, arms::kFrost, {0, 0, -1}, {0, 1.6f, 0});
    ASSERT_EQ(r.slows.seen.size(), 1u);
    const game::Afflict& a = r.slows.seen[0];
    EXPECT_EQ(a.target, target);
    EXPECT_EQ(a.source, me);
    EXPECT_EQ(a.duration, 7.0f);
    EXPECT_EQ(a.slow, 0.5f);
    EXPECT_FALSE(a.stun || a.root || a.burn != 0.0f);
    // 1.6 m above the feet: the blood shows half as much again, the damage stays.
    EXPECT_EQ(r.damage.seen[0].amount, 10.0f);
    EXPECT_EQ(r.effects<Blood>()[0].amount, 15.0f);
    // At 1.4 m the rifle's blood equals its damage of 35, so the extra half begins somewhere
    // between 1.4 and 1.6 m. Index 1 is this shot's blood, behind that of the frost shot, and the
    // slow count stays at 1 because a rifle adds none.
    r.shoot(me, arms::kRifle, {0, 0, -1}, {0, 1.4f, 0});
    EXPECT_EQ(r.effects<Blood>()[1].amount, 35.0f);
    EXPECT_EQ(r.slows.seen.size(), 1u);
}

TEST(ResolveFire, TwoGunsAlternateHands) {
    Range r;
    const Entity me = r.character({0, 0, 0});
    // There is nobody to hit here, and the flash does not depend on a hit. The pair starts with
    // hand 0 and changes with each shot, while the rifle above reports 2.
    for (int i = 0; i < 4; ++i) r.shoot(me, arms::kPistolX2);
    std::vector<int> hands;
    for (const auto& m : r.effects<Muzzle>()) hands.push_back(m.hand);
    EXPECT_EQ(hands, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(r.effects<Muzzle>()[0].name, "flame_pistol");
}

// A target stands 3 m ahead, where a valid rifle shot would strike it. Blades, grenades, items
// that are no weapon, unknown ids and unusable directions must all be dropped before the muzzle
// flash, hence the empty effect list. A zero direction has no length to normalise by, and NaN
// would spoil every distance comparison after it.
TEST(ResolveFire, WhatIsNoShotChangesNothing) {
    Range r;
    const Entity me = r.character({0, 0, 0});
    r.character({0, 0, -3});
    r.shoot(me, arms::kKatana);
    r.shoot(me, arms::kFrag);
    r.shoot(me, arms::kNoWeapon);
    r.shoot(me, 999);
    r.shoot(me, arms::kRifle, {0, 0, 0});
    r.shoot(me, arms::kRifle, {NAN, 0, -1});
    EXPECT_TRUE(r.damage.seen.empty());
    EXPECT_TRUE(r.vfx.seen.empty());
}

// A ray that starts inside a capsule enters it at distance 0, so without an exclusion the shooter
// would be the nearest target of this shot.
TEST(ResolveFire, TheShooterIsNeverItsOwnTarget) {
    Range r;
    const Entity me = r.character({0, 0, 0});
    // From inside its own capsule, straight down into itself.
    r.shoot(me, arms::kRifle, {0, -1, 0}, {0, 1, 0});
    EXPECT_TRUE(r.damage.seen.empty());
}

TEST(ResolveFire, TheLocalPlayersFixedSpread) {
    // Twelve pellets of the fixed pattern at 10 m: the same places every shot.
    auto pellets = [](bool fixed, bool player) {
        Range r;
        r.w.resource_mut<game::Settings>()->static_spread = fixed;
        const Entity me = r.character({0, 0, 0});
        if (player) r.w.insert(me, game::Player{});
        // This replaces the empty collision the Range was built with. It is done before the first
        // shot, so every pellet has a surface to mark.
        r.w.insert_resource(wall_at_ten());
        r.frame();
        for (int shot = 0; shot < 2; ++shot) {
            r.shoot(me, arms::kShotgun, {0, 0, -1}, {0, 0, 0});
            for (int i = 0; i < 70; ++i) r.frame();  // the bloom falls back to nothing
        }
        std::vector<glm::vec3> points;
        for (const auto& i : r.impacts.seen) points.push_back(i.point);
        return points;
    };
    const auto fixed = pellets(true, true);
    ASSERT_EQ(fixed.size(), 24u);
    // The pattern depends on the pellet's index alone, so pellet i of the second shot must land on
    // pellet i of the first, provided the bloom is gone again. Pellet 0 lands sqrt(0.5 / 12) x 0.1
    // x 10 = 0.20 m from the centre and pellet 11 lands 0.98 m from it.
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(glm::distance(fixed[i], fixed[i + 12]), 0.0f, 1e-5f) << i;
        // spread 2 x (1 x 50 x 0.001) on the first shot, r = sqrt((i + 0.5) / 12) x 0.1
        const float r = std::hypot(fixed[i].x, fixed[i].y) / 10.0f;
        EXPECT_NEAR(r, std::sqrt((i + 0.5f) / 12.0f) * 0.1f, 1e-4f) << i;
    }
    // The setting is still on and only the Player marker is missing, which shows that the fixed
    // pattern is not applied to other shooters.
    const auto bot = pellets(true, false);
    ASSERT_EQ(bot.size(), 24u);
    EXPECT_GT(glm::distance(bot[0], bot[12]), 1e-3f);  // random pellets
}

TEST(ResolveFire, TheSamplesShotgunSpreadsItsPellets) {
    Range r;
    auto sample = actor::load_item_catalogue(actor_test::sample());
    ASSERT_TRUE(sample) << sample.error().text;
    r.w.resource_mut<actor::ActorData>()->catalogue = std::move(*sample);
    r.w.resource_mut<game::Settings>()->static_spread = true;
    const Entity me = r.character({0, 0, 0});
    r.w.insert(me, game::Player{});
    r.w.insert_resource(wall_at_ten());
    r.frame();
    r.shoot(me, 2080000, {0, 0, -1}, {0, 0, 0});
    // Pellets that strike a wall are reported one by one, unlike those on a character, which are
    // summed into one hit. The impacts come in pellet order, and the loop below depends on that.
    ASSERT_EQ(r.impacts.seen.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        // Control 60: spread 2 x (1 x 60 x 0.001) standing, r = sqrt((i + 0.5) / 12) x 0.12.
        const glm::vec3 p = r.impacts.seen[i].point;
        EXPECT_NEAR(std::hypot(p.x, p.y) / 10.0f, std::sqrt((i + 0.5f) / 12.0f) * 0.12f, 1e-4f)
            << i;
    }
}

TEST(TrackSpread, SmoothsSpeedAndAir) {
    arms::Frames f;
    f.add(&track_spread);
    const Entity e = f.w.spawn(arms::global_at({0, 0, 0}), game::Vitals{});
    f.w.spawn(arms::global_at({0, 0, 0}));  // no health: no spread
    // The first frame only creates the state. There is no earlier position to compare with, so the
    // movement starts at 0 instead of jumping.
    f.frame();
    ASSERT_TRUE(f.w.get<Spread>(e));
    EXPECT_EQ(engine::Query<const Spread&>(f.w).count(), 1u);
    EXPECT_EQ(f.w.get<Spread>(e)->movement, 0.0f);

    // 6 m/s forward and 4 m/s up for one frame.
    *f.w.get_mut<engine::GlobalTransform>(e) = arms::global_at({0.1f, 4.0f / 60, 0});
    f.frame();
    // This is the share of the gap to the target closed in one frame of 1/60 s: 1 - exp(-0.1667) =
    // 0.154. Movement aims at 6 / 10 = 0.6, so it reaches 0.092. The climb is left out of it, as
    // the full speed of 7.2 m/s would aim at 0.72, and drives the air value towards 1 instead.
    const float k = 1.0f - std::exp(-10.0f / 60);
    const Spread& s = *f.w.get<Spread>(e);
    EXPECT_NEAR(s.movement, 0.6f * k, 1e-4f);
    EXPECT_NEAR(s.air, k, 1e-5f);
    EXPECT_EQ(s.last_pos, glm::vec3(0.1f, 4.0f / 60, 0));
    // Standing still, the air indicator falls off again; 20 m/s counts as 10.
    f.frame();
    EXPECT_NEAR(f.w.get<Spread>(e)->air, k * (1 - k), 1e-5f);
    *f.w.get_mut<engine::GlobalTransform>(e) = arms::global_at({0.1f + 20.0f / 60, 4.0f / 60, 0});
    f.frame();
    // The movement also decayed during the frame at rest, from 0.092 to 0.078. The fast frame then
    // aims at 1 and not at 2, giving 0.078 + 0.922 x 0.154 = 0.22.
    const float m = 0.6f * k * (1 - k);
    EXPECT_NEAR(f.w.get<Spread>(e)->movement, m + (1 - m) * k, 1e-4f);
}

}  // namespace
}  // namespace vorl::combat
