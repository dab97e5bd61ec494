// Projectiles on bare worlds: a grenade's hold, throw, bounces, rest and fuse; rockets meeting
// walls and characters; blast damage by distance and cover; flash blindness by facing; the
// stun's sides; healing over time and the flash overlay.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "actor/stores.hpp"
#include "col/col.hpp"
#include "projectile/detail/rules.hpp"
#include "projectile/detail/systems.hpp"
#include "spy/detail/systems.hpp"
#include "support/arms.hpp"

namespace vorl::projectile {
namespace {

using actor::WeaponKind;
using engine::Entity;
using engine::Transform;
using engine::Visibility;

// Item ids beside the shared test catalogue's.
enum : std::uint32_t {
    kRocket = 20,      // 100 damage
    kFlash = 21,       // blinds 4 s
    kSmoke = 22,       // no smoke time: 11 s
    kStun = 23,        // 3 m radius
    kBareFlash = 24,   // no blind time: 2 s
    kMine = 601005,    // 120 damage, 3 m radius
    kTimedFlash = 25,  // 2.2 s fuse
    kTimedFrag = 26,   // a fuse of its own, which frags do not keep
    kMedikit = 27,     // 30 health
    kRepairKit = 28,   // 30 armour
    kPotion = 29,      // 5 health a second for 4 s
    kRepairPotion = 30,
    kHealPotion = 31,  // the kind "heal" named
};

actor::ItemCatalogue catalogue() {
    actor::ItemCatalogue c = arms::catalogue();
    auto add = [&](std::uint32_t id, actor::WeaponDef w) {
        actor::ItemDef item;
        item.id = id;
        item.weapon = w;
        c.items[id] = item;
    };
    add(kRocket, arms::weapon(WeaponKind::Rocket, 100));
    auto flash = arms::weapon(WeaponKind::Flashbang, 0);
    flash.handweaponstatetime = 4000;
    add(kFlash, flash);
    add(kBareFlash, arms::weapon(WeaponKind::Flashbang, 0));
    add(kSmoke, arms::weapon(WeaponKind::Smoke, 0));
    auto stun = arms::weapon(WeaponKind::Stun, 0);
    stun.handweaponcolldist = 300;
    add(kStun, stun);
    auto mine = arms::weapon(WeaponKind::Mine, 120);
    mine.handweaponcolldist = 300;
    add(kMine, mine);
    auto timed_flash = arms::weapon(WeaponKind::Flashbang, 0);
    timed_flash.handweaponlife = 2200;
    add(kTimedFlash, timed_flash);
    auto timed_frag = arms::weapon(WeaponKind::Frag, 100);
    timed_frag.handweaponlife = 2200;
    add(kTimedFrag, timed_frag);
    auto medikit = arms::weapon(WeaponKind::Medikit, 0);
    medikit.world_item_amount = 30;
    add(kMedikit, medikit);
    auto repair = arms::weapon(WeaponKind::RepairKit, 0);
    repair.world_item_amount = 30;
    add(kRepairKit, repair);
    auto potion = arms::weapon(WeaponKind::Potion, 0);
    potion.itempower = 5;
    potion.damagetime = 4;
    add(kPotion, potion);
    potion.damagetype = "repair";
    add(kRepairPotion, potion);
    potion.damagetype = "heal";
    add(kHealPotion, potion);
    return c;
}

// Two triangles of the quad a, b, c, d.
void quad(std::vector<col::Face>& faces, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    faces.push_back({a, b, c});
    faces.push_back({a, c, d});
}
std::vector<col::Face> floor_only() {
    std::vector<col::Face> f;
    quad(f, {-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20});
    return f;
}
// The floor and a wall across -Z at z = `z`.
std::vector<col::Face> floor_and_wall(float z) {
    std::vector<col::Face> f = floor_only();
    quad(f, {-20, 0, z}, {20, 0, z}, {20, 6, z}, {-20, 6, z});
    return f;
}
// A wall across +X at x = `x`, nothing else.
std::vector<col::Face> wall_across_x(float x) {
    std::vector<col::Face> f;
    quad(f, {x, -5, -20}, {x, -5, 20}, {x, 8, 20}, {x, 8, -20});
    return f;
}

struct Field : arms::Frames {
    arms::Inbox<game::Damage> damage;
    arms::Inbox<combat::Vfx> vfx;
    arms::Inbox<game::Afflict> afflict;
    arms::Inbox<game::Blast> blasts;
    arms::Inbox<boom::Boom> booms;

    explicit Field(const std::vector<col::Face>& faces = {}) {
        message<game::Damage>();
        message<combat::Vfx>();
        message<game::Afflict>();
        message<game::Blast>();
        message<boom::Boom>();
        actor::ActorData data;
        data.catalogue = catalogue();
        w.insert_resource(std::move(data));
        w.insert_resource(col::build(faces));
        add(&fly);
    }
    Entity character(glm::vec3 feet) { return w.spawn(arms::global_at(feet), game::Vitals{}); }
    Entity grenade(std::uint32_t item, WeaponKind kind, glm::vec3 at, glm::vec3 aim, float fuse,
                   Entity owner = Entity::null()) {
        return w.spawn(Transform::from_translation(at), Visibility::Hidden,
                       Projectile{owner, item, aim, 0.3f, fuse, 0.0f, kind, false});
    }
    // A thrown projectile already out of the hand.
    Entity thrown(glm::vec3 at, glm::vec3 velocity) {
        return w.spawn(Transform::from_translation(at), Visibility::Inherited,
                       Projectile{Entity::null(), arms::kFrag, velocity, 0.0f, 9.0f, 0.0f,
                                  WeaponKind::Frag, false});
    }
    // A thrown projectile lying still whose fuse runs out in the next frame.
    Entity ready(std::uint32_t item, WeaponKind kind, glm::vec3 at, Entity owner) {
        return w.spawn(Transform::from_translation(at), Visibility::Inherited,
                       Projectile{owner, item, {}, 0.0f, 0.001f, 0.0f, kind, true});
    }
    Entity rocket(glm::vec3 at, glm::vec3 velocity, Entity owner = Entity::null()) {
        return w.spawn(
            Transform::from_translation(at), Visibility::Inherited,
            Projectile{owner, kRocket, velocity, 8.0f, 0.0f, 0.0f, WeaponKind::Rocket, false});
    }
    void step() {
        frame();
        damage.take(w);
        vfx.take(w);
        afflict.take(w);
        blasts.take(w);
        booms.take(w);
    }
    template <class K>
    std::vector<K> effects() const {
        std::vector<K> out;
        for (const combat::Vfx& v : vfx.seen)
            if (const K* k = std::get_if<K>(&v)) out.push_back(*k);
        return out;
    }
    const game::Damage* damage_to(Entity e) const {
        for (const game::Damage& d : damage.seen)
            if (d.target == e) return &d;
        return nullptr;
    }
};

TEST(Bounce, KeepsPartOfTheSlideAndTurnsBackPartOfTheHit) {
    struct Case {
        const char* what;
        glm::vec3 v, n, out;
        bool resting;
    } cases[] = {
        {"into a wall", {0, 0, -10}, {0, 0, 1}, {0, 0, 4.5f}, false},
        {"glancing a floor", {3, -1, 0}, {0, 1, 0}, {1.8f, 0.45f, 0}, false},
        {"slow on a floor", {1, -1, 0}, {0, 1, 0}, {0, 0, 0}, true},
        {"slow on a steep wall", {-1, 0, 0}, {1, 0, 0}, {0.45f, 0, 0}, false},
        {"slow on a slope rising 0.71",
         {0, -0.5f, 0},
         {std::sqrt(1 - 0.71f * 0.71f), 0.71f, 0},
         {0, 0, 0},
         true},
        {"slow on a slope rising just 0.7, no floor",
         {0, -0.5f, 0},
         {std::sqrt(0.51f), 0.7f, 0},
         {0.26245f, -0.04275f, 0},
         false},
    };
    for (const Case& c : cases) {
        const detail::Bounce b = detail::bounce(c.v, c.n);
        EXPECT_NEAR(glm::length(b.velocity - c.out), 0.0f, 1e-5f) << c.what;
        EXPECT_EQ(b.resting, c.resting) << c.what;
    }
    // Without an aim the grenade leaves the hand straight up.
    EXPECT_NEAR(glm::length(detail::throw_velocity({0, 0, 0}) - glm::vec3(0, 10, 0)), 0, 1e-5f);
    const glm::vec3 ahead = detail::throw_velocity({0, 0, -1});
    EXPECT_NEAR(glm::length(ahead), 10.0f, 1e-4f);
    EXPECT_NEAR(ahead.y / -ahead.z, 0.3f, 1e-5f);
}

// The capsule a ray enters: its lower and upper spheres and the cylinder between them.
TEST(RayCapsule, EntersTheSpheresOrTheCylinderAtTheirSurface) {
    const game::HitShape shape;  // 0.35 m wide, 1.8 m high: spheres at 0.35 and 1.45 m
    const glm::vec3 slanted = glm::normalize(glm::vec3(1, -0.1f, 0));
    struct Case {
        const char* what;
        glm::vec3 origin, dir;
        std::optional<float> t;
    } cases[] = {
        {"level at its middle", {-3, 0.9f, 0}, {1, 0, 0}, 2.65f},
        {"slanting down into its side", {-3, 1, 0}, slanted, 2.65f / slanted.x},
        {"down onto its top", {0, 5, 0}, {0, -1, 0}, 3.2f},
        {"up into its bottom", {0, -2, 0}, {0, 1, 0}, 2.0f},
        {"level past its side", {-3, 0.9f, 0.4f}, {1, 0, 0}, std::nullopt},
        {"away from it", {-3, 0.9f, 0}, {-1, 0, 0}, std::nullopt},
        {"from inside", {0.1f, 1, 0}, {1, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        const std::optional<float> t = detail::ray_capsule(c.origin, c.dir, {0, 0, 0}, shape);
        ASSERT_EQ(t.has_value(), c.t.has_value()) << c.what;
        if (t) {
            EXPECT_NEAR(*t, *c.t, 1e-4f) << c.what;
        }
    }
}

// Out of the hand a grenade falls at 14 m/s²: thrown level, 7 m below its line in a second
// (7.12 m in 60 steps of a frame).
TEST(Grenade, FallsAtFourteenMetresPerSecondSquared) {
    Field f;
    const Entity g = f.grenade(arms::kFrag, WeaponKind::Frag, {0, 50, 0}, {0, 0, -1}, 9.0f);
    while (f.w.get<Projectile>(g)->timer > 0.0f) f.step();
    const glm::vec3 out = f.w.get<Transform>(g)->translation;
    const glm::vec3 v = f.w.get<Projectile>(g)->velocity;
    EXPECT_NEAR(v.y / -v.z, 0.3f, 0.3f * 14.0f * f.dt / 3.0f);  // a lift of 0.3 on the aim
    for (int i = 0; i < 60; ++i) f.step();
    const float line = out.y + v.y * 60 * f.dt;
    EXPECT_NEAR(line - f.w.get<Transform>(g)->translation.y, 14.0f * f.dt * f.dt * 60 * 61 / 2,
                1e-3f);
    EXPECT_NEAR(f.w.get<Projectile>(g)->velocity.y, v.y - 14.0f * 60 * f.dt, 1e-3f);
}

TEST(Grenade, IsHeldThrownBouncesOffWallAndFloorRestsAndGoesOffAfterItsFuse) {
    Field f(floor_and_wall(-3.0f));
    const Entity thrower = f.character({0, 0, 0});
    const Entity g =
        f.grenade(arms::kFrag, WeaponKind::Frag, {0, 1.3f, 0}, {0, 0, -1}, 1.5f, thrower);
    // Held at the chest, following the thrower, hidden, the fuse standing still.
    f.w.get_mut<engine::GlobalTransform>(thrower)->matrix[3] = glm::vec4(1, 0, 0, 1);
    f.step();
    EXPECT_EQ(f.w.get<Transform>(g)->translation, glm::vec3(1, 1.3f, 0));
    EXPECT_EQ(*f.w.get<Visibility>(g), Visibility::Hidden);
    EXPECT_FLOAT_EQ(f.w.get<Projectile>(g)->fuse, 1.5f);
    f.w.get_mut<engine::GlobalTransform>(thrower)->matrix[3] = glm::vec4(0, 0, 0, 1);

    bool met_wall = false;
    float lowest = 10.0f, farthest = 0.0f;
    int frames = 1;
    while (f.w.alive(g) && frames < 400) {
        f.step();
        ++frames;
        if (!f.w.alive(g)) break;
        const Projectile& p = *f.w.get<Projectile>(g);
        const glm::vec3 at = f.w.get<Transform>(g)->translation;
        if (p.timer <= 0.0f) {
            EXPECT_EQ(*f.w.get<Visibility>(g), Visibility::Inherited);
        }
        lowest = std::min(lowest, at.y);
        farthest = std::min(farthest, at.z);
        if (p.velocity.z > 0.0f) met_wall = true;
    }
    // It went off 1.8 s after the request (0.3 s in the hand, then the 1.5 s fuse).
    ASSERT_FALSE(f.w.alive(g));
    EXPECT_NEAR(frames * f.dt, 1.8f, 2.5f * f.dt);
    EXPECT_TRUE(met_wall);
    EXPECT_GE(farthest, -3.0f + 0.1f - 1e-3f);  // the sphere's edge stays before the wall
    EXPECT_GE(lowest, 0.1f - 1e-3f);            // and above the floor
    ASSERT_EQ(f.blasts.seen.size(), 1u);
    EXPECT_EQ(f.blasts.seen[0].sound, "we_grenade_explosion");
    ASSERT_EQ(f.booms.seen.size(), 1u);
    EXPECT_TRUE(f.booms.seen[0].fire);
    EXPECT_FLOAT_EQ(f.booms.seen[0].radius, 4.0f);
}

TEST(Grenade, ComesToRestOnTheFloorAndKeepsBouncingOnASteepWall) {
    Field f(floor_only());
    const Entity g = f.grenade(arms::kFrag, WeaponKind::Frag, {0, 1.3f, 0}, {0, 0, -1}, 9.0f);
    for (int i = 0; i < 240; ++i) f.step();
    ASSERT_TRUE(f.w.alive(g));
    EXPECT_TRUE(f.w.get<Projectile>(g)->resting);
    EXPECT_EQ(f.w.get<Projectile>(g)->velocity, glm::vec3(0.0f));
    const glm::vec3 rest = f.w.get<Transform>(g)->translation;
    f.step();
    EXPECT_EQ(f.w.get<Transform>(g)->translation, rest);

    // Falling along a wall and slowly into it: it never rests there.
    Field wall(wall_across_x(0.0f));
    const Entity h = wall.thrown({0.3f, 3, 0}, {-1, 0, 0});
    for (int i = 0; i < 60; ++i) wall.step();
    EXPECT_FALSE(wall.w.get<Projectile>(h)->resting);
    EXPECT_GE(wall.w.get<Transform>(h)->translation.x, 0.1f - 1e-3f);
}

TEST(Rocket, GoesOffAtTheFirstWallOrCharacterItMeets) {
    Field f(floor_and_wall(-10.0f));
    const Entity r = f.rocket({0, 1.3f, 0}, {0, 0, -30});
    for (int i = 0; i < 40 && f.w.alive(r); ++i) f.step();
    ASSERT_FALSE(f.w.alive(r));
    ASSERT_EQ(f.blasts.seen.size(), 1u);
    EXPECT_EQ(f.blasts.seen[0].sound, "fx_explosion01");
    EXPECT_NEAR(f.blasts.seen[0].position.z, -10.0f, 0.06f);
    EXPECT_GT(f.blasts.seen[0].position.z, -10.0f);
    ASSERT_EQ(f.booms.seen.size(), 1u);
    EXPECT_FLOAT_EQ(f.booms.seen[0].radius, 3.5f);
    const auto models = f.effects<combat::Facing>();
    ASSERT_FALSE(models.empty());
    // Smoke puffs every 0.04 s behind it, the first in its first frame, then the explosion.
    EXPECT_EQ(models.front().name, "rocket_smoke");
    EXPECT_EQ(models.front().pos, glm::vec3(0, 1.3f, 0));
    ASSERT_TRUE(models.front().normal);
    EXPECT_NEAR(models.front().normal->z, 1.0f, 1e-5f);
    EXPECT_EQ(models.back().name, "rocket_effect");

    // A character before the wall stops it first.
    Field g(floor_and_wall(-10.0f));
    const Entity in_way = g.character({0, 0, -5});
    g.rocket({0, 1.3f, 0}, {0, 0, -30});
    for (int i = 0; i < 40 && g.blasts.seen.empty(); ++i) g.step();
    ASSERT_EQ(g.blasts.seen.size(), 1u);
    EXPECT_NEAR(g.blasts.seen[0].position.z, -5.0f + 0.35f, 0.07f);
    ASSERT_NE(g.damage_to(in_way), nullptr);

    // Of two characters on its line within one frame's flight, the nearer, wherever it stands
    // in the query.
    Field two;
    two.dt = 0.05f;  // 1.5 m a frame
    two.character({0, 0, -1.5f});
    two.character({0, 0, -1.2f});
    two.rocket({0, 1.3f, 0}, {0, 0, -30});
    two.step();
    ASSERT_EQ(two.blasts.seen.size(), 1u);
    EXPECT_NEAR(two.blasts.seen[0].position.z, -1.2f + 0.35f + 0.05f, 1e-4f);
}

TEST(Rocket, InADuelItPassesTheFightersOfOtherDuels) {
    using game::Team;
    struct Case {
        std::optional<Team> owner, in_way;
        bool stops;
    } cases[] = {
        {Team::duel(1), Team::duel(2), false}, {Team::duel(1), Team::duel(1), true},
        {Team::duel(1), std::nullopt, true},   {Team::duel(1), Team::red(), true},
        {Team::red(), Team::duel(2), true},    {std::nullopt, Team::duel(2), true},
    };
    const auto text = [](const std::optional<Team>& t) {
        return t ? game::debug_text(*t) : std::string("no team");
    };
    for (const Case& c : cases) {
        Field f(floor_and_wall(-10.0f));
        const Entity owner = f.character({0, 0, 5});
        if (c.owner) f.w.insert(owner, *c.owner);
        const Entity in_way = f.character({0, 0, -5});
        if (c.in_way) f.w.insert(in_way, *c.in_way);
        f.rocket({0, 1.3f, 0}, {0, 0, -30}, owner);
        for (int i = 0; i < 40 && f.blasts.seen.empty(); ++i) f.step();
        ASSERT_EQ(f.blasts.seen.size(), 1u);
        EXPECT_NEAR(f.blasts.seen[0].position.z, c.stops ? -4.65f : -10.0f, 0.08f)
            << text(c.owner) << " at " << text(c.in_way);
    }
}

TEST(Rocket, SparesItsOwnerForAFifthOfASecondAndVanishesAfterEightSeconds) {
    Field f;
    f.dt = 0.03f;
    const Entity owner = f.character({0, 0, 0});
    const Entity r = f.rocket({0, 1.3f, 0}, {0, 0, 0}, owner);  // inside the owner's capsule
    for (int i = 0; i < 6; ++i) {
        f.step();
        EXPECT_TRUE(f.w.alive(r)) << "frame " << i;
    }
    f.step();
    EXPECT_FALSE(f.w.alive(r));
    ASSERT_EQ(f.blasts.seen.size(), 1u);
    EXPECT_EQ(f.blasts.seen[0].position, glm::vec3(0, 1.3f, 0));  // where it stood

    // Without a velocity it looks for contact along -Z, 0.05 m far.
    for (const auto& [gap, goes_off] : {std::pair{0.04f, true}, std::pair{0.06f, false}}) {
        Field w(floor_and_wall(-10.0f));
        w.rocket({0, 1.3f, -10.0f + gap}, {0, 0, 0});
        w.step();
        EXPECT_EQ(w.blasts.seen.size(), goes_off ? 1u : 0u) << gap;
    }

    Field g;
    g.dt = 0.03f;
    const Entity spent = g.rocket({0, 50, 0}, {0, 1, 0});
    for (int i = 0; i < 266; ++i) g.step();
    EXPECT_TRUE(g.w.alive(spent));
    g.step();
    EXPECT_FALSE(g.w.alive(spent));
    EXPECT_TRUE(g.blasts.seen.empty());
    EXPECT_TRUE(g.booms.seen.empty());
    EXPECT_TRUE(g.damage.seen.empty());
}

TEST(Blast, FallsOffWithDistanceHalvesForTheOwnerSparesTheProtectedAndStopsAtWalls) {
    Field f;
    const Entity owner = f.character({-1.35f, 0, 0});
    const Entity inside = f.character({0.2f, 0, 0});
    const Entity half = f.character({0, 0, 2.35f});
    const Entity edge = f.character({0, 0, -4.35f});
    const Entity guarded = f.character({0, 0, -1});
    f.w.insert(guarded, game::Protected{});
    f.ready(arms::kFrag, WeaponKind::Frag, {0, 1, 0}, owner);
    f.step();
    // f = clamp(1 - max(d - r, 0) / R): 150 damage, R 4 m, r 0.35 m.
    ASSERT_NE(f.damage_to(inside), nullptr);
    EXPECT_FLOAT_EQ(f.damage_to(inside)->amount, 150.0f);
    ASSERT_NE(f.damage_to(half), nullptr);
    EXPECT_NEAR(f.damage_to(half)->amount, 75.0f, 1e-3f);
    EXPECT_NEAR(f.damage_to(half)->point.y, 1.0f, 1e-5f);
    ASSERT_NE(f.damage_to(owner), nullptr);
    EXPECT_NEAR(f.damage_to(owner)->amount, 0.5f * 0.75f * 150.0f, 1e-3f);
    EXPECT_EQ(f.damage_to(edge), nullptr);
    EXPECT_EQ(f.damage_to(guarded), nullptr);
    EXPECT_EQ(f.w.get<game::Push>(guarded), nullptr);
    ASSERT_NE(f.w.get<game::Push>(half), nullptr);
    EXPECT_NEAR(glm::length(f.w.get<game::Push>(half)->impulse - glm::vec3(0, 4, 4.5f)), 0, 1e-4f);
    EXPECT_EQ(f.effects<combat::Blood>().size(), 3u);

    // The capsule's nearest point to the blast is at the blast's height: for a character
    // standing 5 m up, 2 m off a blast 1 m above its feet, 2 m away.
    Field up;
    const Entity raised = up.character({0, 5, 0});
    up.ready(arms::kFrag, WeaponKind::Frag, {2, 6, 0}, Entity::null());
    up.step();
    ASSERT_NE(up.damage_to(raised), nullptr);
    EXPECT_NEAR(up.damage_to(raised)->amount, (1 - (2 - 0.35f) / 4) * 150.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(up.damage_to(raised)->point, glm::vec3(0, 6, 0)), 0.0f, 1e-5f);

    // A wall 1 m out covers a character 2.35 m out; one 2.1 m out is too close to it to cover.
    // The same 5 m along -X.
    for (const float x : {0.0f, -5.0f})
        for (const auto& [wall, hit] : {std::pair{1.0f, false}, std::pair{2.1f, true}}) {
            Field c(wall_across_x(x + wall));
            const Entity behind = c.character({x + 2.35f, 0, 0});
            c.ready(arms::kFrag, WeaponKind::Frag, {x, 1, 0}, Entity::null());
            c.step();
            EXPECT_EQ(c.damage_to(behind) != nullptr, hit) << "blast at " << x << ", wall " << wall;
        }
}

TEST(Mine, ASpyOnAnArmedMineSetsOffABlastThatHurtsTheTrackersBesideIt) {
    Field f(floor_only());
    f.add(&spy::trigger);
    const Entity owner = f.character({30, 0, 0});
    const Entity beside = f.character({1, 0, 0});
    const Entity spy = f.character({0.5f, 0, 0});
    f.w.insert(owner, game::Team::red());
    f.w.insert(beside, game::Team::red());
    f.w.insert(spy, game::Team::blue());
    const Entity mine =
        f.w.spawn(Mine{owner, 0.0f}, arms::global_at({0, 0, 0}), Visibility::Hidden);
    for (int i = 0; i < 3 && f.booms.seen.empty(); ++i) f.step();
    EXPECT_FALSE(f.w.alive(mine));
    ASSERT_EQ(f.booms.seen.size(), 1u);
    EXPECT_FLOAT_EQ(f.booms.seen[0].radius, 3.0f);
    EXPECT_NEAR(f.blasts.seen.at(0).position.y, 0.3f, 1e-5f);
    for (const Entity hurt : {beside, spy}) {
        ASSERT_NE(f.damage_to(hurt), nullptr);
        EXPECT_GT(f.damage_to(hurt)->amount, 0.0f);
        EXPECT_EQ(f.damage_to(hurt)->attacker, owner);
        EXPECT_EQ(f.damage_to(hurt)->weapon, kMine);
    }
    EXPECT_EQ(f.damage_to(owner), nullptr);  // far away
    EXPECT_TRUE(engine::Query<const Projectile&>(f.w).count() == 0u);
}

// What the launcher makes of a character's attack with a thrown, launched or used item.
struct Launcher : arms::Frames {
    explicit Launcher(const std::vector<col::Face>& faces) {
        message<game::Fire>();
        message<combat::Vfx>();
        actor::ActorData data;
        data.catalogue = catalogue();
        w.insert_resource(std::move(data));
        w.insert_resource(col::build(faces));
        w.insert_resource(Assets3d{});
        w.insert_resource(combat::Fx{});
        actor_test::insert_fx_stores(w);
        add(&launch);
    }
    Entity character(glm::vec3 feet, game::Vitals v = {}) {
        return w.spawn(arms::global_at(feet), v, engine::Name{"T"});
    }
    // The projectile that one attack launched.
    std::optional<Projectile> fire(Entity who, std::uint32_t item, glm::vec3 origin, glm::vec3 dir,
                                   glm::vec3* at = nullptr) {
        std::vector<Entity> before;
        for (auto [e, p] : engine::Query<Entity, const Projectile&>(w)) before.push_back(e);
        write(game::Fire{who, item, origin, dir});
        frame();
        for (auto [e, p, t] : engine::Query<Entity, const Projectile&, const Transform&>(w)) {
            if (std::find(before.begin(), before.end(), e) != before.end()) continue;
            if (at) *at = t.translation;
            return p;
        }
        return std::nullopt;
    }
};

TEST(Launch, RocketsTakeAimAtWhatTheViewMeetsGrenadesTheirFusesKitsTheirCaps) {
    // A wall 20 m ahead: the rocket turns from the view's line toward where that line meets it;
    // one 1.5 m ahead is too near to aim at and the rocket keeps the view's direction.
    // The view's line is followed 200 m at most; meeting nothing the rocket aims 100 m along it.
    struct Aim {
        std::optional<float> wall;
        std::optional<float> at;  // z of the point aimed at; none: the view's direction
    } aims[] = {{-20.0f, -20.0f}, {-1.5f, std::nullopt}, {-250.0f, -100.0f}, {{}, -100.0f}};
    for (const Aim& a : aims) {
        Launcher l(a.wall ? floor_and_wall(*a.wall) : floor_only());
        const Entity me = l.character({0, 0, 0});
        glm::vec3 start;
        const auto rocket = l.fire(me, kRocket, {1, 1.7f, 0}, {0, 0, -1}, &start);
        const float wall = a.wall.value_or(0);
        ASSERT_TRUE(rocket) << wall;
        EXPECT_EQ(start, glm::vec3(0, 1.3f, -0.3f)) << wall;  // the chest, a step along the view
        EXPECT_EQ(rocket->owner, me);
        EXPECT_FLOAT_EQ(rocket->timer, 8.0f);
        EXPECT_EQ(rocket->trail, 0.0f);  // the first puff in the first frame
        EXPECT_EQ(rocket->fuse, 0.0f);
        EXPECT_NEAR(glm::length(rocket->velocity), 30.0f, 1e-3f);
        const glm::vec3 toward =
            a.at ? glm::normalize(glm::vec3(1, 1.7f, *a.at) - start) : glm::vec3(0, 0, -1);
        EXPECT_NEAR(glm::length(rocket->velocity / 30.0f - toward), 0.0f, 1e-5f) << wall;
    }

    // Grenades wait 0.3 s in the hand; only flash bangs and stuns keep a fuse of their own.
    Launcher l(floor_only());
    const Entity me = l.character({0, 0, 0});
    using Fuse = std::pair<std::uint32_t, float>;
    for (const auto& [item, fuse] : {Fuse{arms::kFrag, 1.5f}, Fuse{kTimedFrag, 1.5f},
                                     Fuse{kTimedFlash, 2.2f}, Fuse{kFlash, 1.5f}}) {
        const auto g = l.fire(me, item, {0, 1.7f, 0}, {0, 0, -2});
        ASSERT_TRUE(g) << item;
        EXPECT_FLOAT_EQ(g->timer, 0.3f) << item;
        EXPECT_FLOAT_EQ(g->fuse, fuse) << item;
        EXPECT_EQ(g->velocity, glm::vec3(0, 0, -1)) << item;  // the unit aim
    }

    // Kits restore at once up to the maximum; potions over time, armour for "repair".
    const Entity hurt = l.character({5, 0, 0}, {90.0f, 10.0f, 100.0f, 50.0f});
    l.fire(hurt, kMedikit, {}, {0, 0, -1});
    EXPECT_EQ(l.w.get<game::Vitals>(hurt)->hp, 100.0f);
    l.fire(hurt, kRepairKit, {}, {0, 0, -1});
    EXPECT_EQ(l.w.get<game::Vitals>(hurt)->ap, 40.0f);
    for (const auto& [item, hp, ap] :
         {std::tuple{kPotion, 5.0f, 0.0f}, std::tuple{kRepairPotion, 0.0f, 5.0f},
          std::tuple{kHealPotion, 5.0f, 0.0f}}) {
        l.fire(hurt, item, {}, {0, 0, -1});
        const Regen* regen = l.w.get<Regen>(hurt);
        ASSERT_NE(regen, nullptr);
        EXPECT_EQ(regen->hp_rate, hp);
        EXPECT_EQ(regen->ap_rate, ap);
        EXPECT_EQ(regen->left, 4.0f);
    }
}

TEST(Launch, AnUnknownItemOrOneWithoutWeaponDataLaunchesNothing) {
    Launcher l(floor_only());
    const Entity me = l.character({0, 0, 0}, {90.0f, 10.0f, 100.0f, 50.0f});
    for (const std::uint32_t item : {999u, static_cast<std::uint32_t>(arms::kNoWeapon)}) {
        EXPECT_FALSE(l.fire(me, item, {0, 1.7f, 0}, {0, 0, -1})) << item;
        EXPECT_EQ(l.w.get<game::Vitals>(me)->hp, 90.0f) << item;
        EXPECT_FALSE(l.w.get<Regen>(me)) << item;
    }
    EXPECT_EQ((engine::Query<Entity, const Mine&>(l.w).count()), 0u);
}

// A floor that ends half a metre before the feet.
std::vector<col::Face> ledge() {
    std::vector<col::Face> f;
    quad(f, {-1, 0, -0.5f}, {-1, 0, 0.5f}, {1, 0, 0.5f}, {1, 0, -0.5f});
    return f;
}

TEST(Launch, AMineIsLaidOnTheGroundAheadOrUnderfootAndNotInTheAir) {
    struct Case {
        const char* what;
        std::vector<col::Face> faces;
        glm::vec3 feet;
        std::optional<glm::vec3> laid;
    } cases[] = {
        {"on open floor: 0.8 m ahead", floor_only(), {0, 0, 0}, glm::vec3(0, 0, -0.8f)},
        {"at a ledge: underfoot", ledge(), {0, 0, 0}, glm::vec3(0, 0, 0)},
        {"high above the floor: none", floor_only(), {0, 5, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        Launcher l(c.faces);
        const Entity me = l.character(c.feet);
        l.write(game::Fire{me, kMine, c.feet + glm::vec3(0, 1.7f, 0), {0, -0.5f, -1}});
        l.frame();
        std::vector<std::pair<Mine, glm::vec3>> mines;
        for (auto [mine, t] : engine::Query<const Mine&, const Transform&>(l.w))
            mines.push_back({mine, t.translation});
        ASSERT_EQ(mines.size(), c.laid ? 1u : 0u) << c.what;
        if (!c.laid) continue;
        EXPECT_EQ(mines[0].first.owner, me) << c.what;
        EXPECT_FLOAT_EQ(mines[0].first.arm, 1.0f) << c.what;
        EXPECT_NEAR(glm::length(mines[0].second - *c.laid), 0.0f, 1e-4f) << c.what;
    }
}

// A camera at `at` looking along `forward` (horizontal).
Entity camera(Field& f, glm::vec3 at, glm::vec3 forward) {
    const glm::mat4 view = glm::inverse(glm::lookAt(at, at + forward, glm::vec3(0, 1, 0)));
    engine::GlobalTransform g;
    g.matrix = view;
    return f.w.spawn(g, engine::render::Camera3d{});
}

TEST(Flashbang, BlindsByDistanceTheLocalPlayerByFacingAndNobodyBehindAWall) {
    // The flash 2 m in front of the player's eyes (R/2 of 4 m); 4 s base.
    for (const auto& [forward, expected] :
         {std::pair{glm::vec3(0, 0, 1), 3.0f}, std::pair{glm::vec3(0, 0, -1), 0.9f},
          std::pair{glm::vec3(1, 0, 0), 1.5f}}) {
        Field f;
        const Entity player = f.character({0, 0, -2});
        f.w.insert(player, game::Player{});
        const Entity bot = f.character({0, 0, 2});
        camera(f, {0, 1, -2}, forward);
        f.ready(kFlash, WeaponKind::Flashbang, {0, 1, 0}, player);
        f.step();
        ASSERT_NE(f.w.get<Flashed>(player), nullptr);
        EXPECT_NEAR(f.w.get<Flashed>(player)->left, expected, 1e-4f);
        EXPECT_NEAR(f.w.get<Flashed>(player)->total, expected, 1e-4f);
        ASSERT_NE(f.w.get<Flashed>(bot), nullptr);
        EXPECT_NEAR(f.w.get<Flashed>(bot)->left, 3.0f, 1e-4f);  // no facing for bots
        EXPECT_TRUE(f.damage.seen.empty());
        EXPECT_FALSE(f.booms.seen.at(0).fire);
        EXPECT_EQ(f.effects<combat::Facing>().at(0).name, "ef_gre_ex");
    }
    Field f(wall_across_x(1.0f));
    const Entity behind = f.character({2.35f, 0, 0});
    const Entity near = f.character({-3, 0, 0});
    f.ready(kBareFlash, WeaponKind::Flashbang, {0, 1, 0}, Entity::null());
    f.step();
    EXPECT_EQ(f.w.get<Flashed>(behind), nullptr);
    ASSERT_NE(f.w.get<Flashed>(near), nullptr);
    EXPECT_NEAR(f.w.get<Flashed>(near)->left, 2.0f * (1.0f - 0.5f * 3.0f / 4.0f), 1e-4f);
}

TEST(Detonation, SmokeRaisesACloudAndTheStunSparesTheThrowersSide) {
    Field f;
    f.ready(kSmoke, WeaponKind::Smoke, {1, 0.1f, 2}, Entity::null());
    f.step();
    const auto smoke = f.effects<combat::Smoke>();
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_FLOAT_EQ(smoke[0].radius, 2.4f);
    EXPECT_FLOAT_EQ(smoke[0].duration, 11.0f);
    EXPECT_TRUE(f.booms.seen.empty());
    std::vector<float> clouds;
    for (auto [cloud, life] : engine::Query<const SmokeCloud&, const combat::Lifetime&>(f.w)) {
        EXPECT_FLOAT_EQ(cloud.radius, 2.4f);
        clouds.push_back(life.seconds);
    }
    EXPECT_EQ(clouds, std::vector<float>{11.0f});

    struct Case {
        const char* what;
        game::Team owner, other;
        bool stunned;
    } cases[] = {
        {"enemy", game::Team::red(), game::Team::blue(), true},
        {"team-mate", game::Team::red(), game::Team::red(), false},
        {"own duel", game::Team::duel(1), game::Team::duel(1), true},
        {"other duel", game::Team::duel(1), game::Team::duel(2), false},
    };
    for (const Case& c : cases) {
        Field s;
        const Entity thrower = s.character({0, 0, 1});
        s.w.insert(thrower, c.owner);
        const Entity other = s.character({0, 0, -1});
        s.w.insert(other, c.other);
        const Entity far = s.character({0, 0, -3.5f});  // beyond the 3 m radius
        s.w.insert(far, game::Team::blue());
        s.ready(kStun, WeaponKind::Stun, {0, 1, 0}, thrower);
        s.step();
        ASSERT_EQ(s.afflict.seen.size(), c.stunned ? 1u : 0u) << c.what;
        if (c.stunned) {
            EXPECT_EQ(s.afflict.seen[0].target, other);
            EXPECT_TRUE(s.afflict.seen[0].stun);
            EXPECT_FLOAT_EQ(s.afflict.seen[0].duration, 3.0f);
        }
    }
}

struct Healing : arms::Frames {
    Healing() { add(&regen); }
};

TEST(Regen, RestoresOverTimeUpToTheMaximumAndStopsOnTimeOrDeath) {
    Healing h;
    h.dt = 0.05f;
    const Entity e = h.w.spawn(game::Vitals{70, 50, 100, 50}, Regen{10, 0, 5});
    for (int i = 0; i < 20; ++i) h.frame();
    EXPECT_NEAR(h.w.get<game::Vitals>(e)->hp, 80.0f, 1e-3f);
    for (int i = 0; i < 60; ++i) h.frame();
    EXPECT_FLOAT_EQ(h.w.get<game::Vitals>(e)->hp, 100.0f);
    for (int i = 0; i < 19; ++i) h.frame();
    ASSERT_NE(h.w.get<Regen>(e), nullptr);  // 4.95 s: still running
    EXPECT_FLOAT_EQ(h.w.get<game::Vitals>(e)->hp, 100.0f);
    h.frame();
    h.frame();
    EXPECT_EQ(h.w.get<Regen>(e), nullptr);

    // A long frame counts as 0.05 s; the last step gives only the time left.
    Healing l;
    l.dt = 0.5f;
    const Entity slow = l.w.spawn(game::Vitals{10, 0, 100, 50}, Regen{10, 20, 0.07f});
    l.frame();
    EXPECT_NEAR(l.w.get<game::Vitals>(slow)->hp, 10.5f, 1e-4f);
    EXPECT_NEAR(l.w.get<game::Vitals>(slow)->ap, 1.0f, 1e-4f);
    l.frame();
    EXPECT_NEAR(l.w.get<game::Vitals>(slow)->hp, 10.7f, 1e-4f);
    EXPECT_EQ(l.w.get<Regen>(slow), nullptr);

    // A dead character gets the frame's step, then loses the healing.
    Healing d;
    const Entity dead = d.w.spawn(game::Vitals{0, 0, 100, 50}, Regen{60, 0, 5}, game::Dead{});
    d.frame();
    EXPECT_NEAR(d.w.get<game::Vitals>(dead)->hp, 1.0f, 1e-3f);
    EXPECT_EQ(d.w.get<Regen>(dead), nullptr);
}

TEST(FlashOverlay, ShowsThePlayersBlindnessFullThenFadingAndIgnoresBots) {
    arms::Frames f;
    f.add(&flash_overlay);
    f.dt = 0.25f;
    const Entity node = f.w.spawn(FlashOverlay{}, engine::ui::BackgroundColor{});
    const Entity player = f.w.spawn(game::Player{}, Flashed{2, 2});
    const Entity bot = f.w.spawn(Flashed{10, 10});
    auto alpha = [&] { return f.w.get<engine::ui::BackgroundColor>(node)->color.a; };
    const float expected[] = {1, 1, 1, 1, 0.75f, 0.5f, 0.25f, 0};
    for (float a : expected) {
        f.frame();
        EXPECT_NEAR(alpha(), a, 1e-5f) << "at " << f.now();
    }
    EXPECT_EQ(f.w.get<Flashed>(player), nullptr);  // gone in the frame its 2 s are spent
    f.frame();
    EXPECT_EQ(alpha(), 0.0f);
    ASSERT_NE(f.w.get<Flashed>(bot), nullptr);
    EXPECT_NEAR(f.w.get<Flashed>(bot)->left, 7.75f, 1e-4f);
}

}  // namespace
}  // namespace vorl::projectile
