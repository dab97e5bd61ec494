// The combat rules on their own: spread, pellet patterns, the hit capsule and the armour share.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "combat/detail/rules.hpp"

namespace vorl::combat::detail {
namespace {

TEST(Spread, FromMovementAirAndRecentShots) {
    struct Case {
        const char* what;
        // The initialisers run in the order last position, movement, air, bloom, time of the last
        // shot and shot count.
        Spread before;
        float now, ctrl;
        // The base spread is control x 0.001, so 100 gives 0.1 and 20 gives 0.02. Full movement
        // and air together raise it 3.5 times, to 0.35, and what is left of a full bloom after
        // half a second doubles it. The bloom then grows by control / 100 and stops at 1. A shot's
        // own bloom counts only for the next one, which is why the rested shooter still gets 0.1.
        float spread, bloom_after;
    } cases[] = {
        // A standing shooter that has not fired for over a second.
        {"rested", {}, 5.0f, 100.0f, 0.1f, 1.0f},
        // Half a second after a shot that left the bloom full.
        {"second shot", {{}, 0.0f, 0.0f, 1.0f, 4.5f, 1}, 5.0f, 100.0f, 0.2f, 1.0f},
        {"running, in the air", {{}, 1.0f, 1.0f, 0.0f, 0.0f, 0}, 5.0f, 100.0f, 0.35f, 1.0f},
        {"small control", {{}, 0.0f, 0.0f, 0.0f, 0.0f, 0}, 5.0f, 20.0f, 0.02f, 0.2f},
        {"no control", {{}, 1.0f, 1.0f, 1.0f, 5.0f, 3}, 5.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // open_spread changes the state it is given, so it works on a copy and the case keeps the
        // old shot count for the checks below.
        Spread s = c.before;
        const ShotSpread out = open_spread(s, c.now, c.ctrl);
        EXPECT_NEAR(out.spread, c.spread, 1e-6f) << c.what;
        EXPECT_NEAR(s.bloom, c.bloom_after, 1e-6f) << c.what;
        // The pattern comes from the count before this shot, so a first shot uses place 0, and it
        // wraps after eight.
        EXPECT_EQ(out.pattern, c.before.shots % 8) << c.what;
        EXPECT_EQ(s.shots, c.before.shots + 1) << c.what;
        EXPECT_EQ(s.last_shot, c.now) << c.what;
    }
}

// The aims include both directions of the vertical, where a basis built from a cross product with
// a fixed up vector would collapse to zero length. Which way u and v turn around the aim is left
// open, as only lengths and right angles are checked.
TEST(Spread, BasisIsOrthonormalForEveryAim) {
    const glm::vec3 aims[] = {{0, 0, -1},           {0, 0, 1}, {0, 1, 0},
                              {0, -1, 0},           {1, 0, 0}, {0.6f, 0.0f, -0.8f},
                              {-0.48f, 0.6f, 0.64f}};
    for (glm::vec3 d : aims) {
        d = glm::normalize(d);
        const Basis b = basis_around(d);
        EXPECT_NEAR(glm::length(b.u), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::length(b.v), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(b.u, d), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(b.v, d), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(b.u, b.v), 0.0f, 1e-5f);
    }
}

// The angle off the aim of a pellet r = sqrt(q) s off it is atan(r).
TEST(Spread, RandomPelletsStayInTheConeAndFillIt) {
    const glm::vec3 d = glm::normalize(glm::vec3(0.3f, -0.2f, -1.0f));
    const Basis basis = basis_around(d);
    // This is the tangent of the cone's half angle and not the angle itself, so the bounds below
    // use atan(0.08), about 0.0798 rad.
    const float s = 0.08f;
    std::uint32_t state = 0x2545F491u;
    float widest = 0.0f, mean_q = 0.0f;
    int left = 0;
    const int shots = 20000;
    for (int i = 0; i < shots; ++i) {
        const Offset o = random_offset(state);
        ASSERT_GE(o.q, 0.0f);
        ASSERT_LT(o.q, 1.0f);
        mean_q += o.q / shots;
        const glm::vec3 p = pellet_direction(d, basis, o, s);
        ASSERT_NEAR(glm::length(p), 1.0f, 1e-5f);
        // Rounding can lift the dot product of two unit vectors just above 1, where acos returns
        // NaN, so it is capped first.
        const float off = std::acos(std::min(glm::dot(p, d), 1.0f));
        ASSERT_LE(off, std::atan(s) + 1e-4f);
        widest = std::max(widest, off);
        if (glm::dot(p - d, basis.u) < 0.0f) ++left;
    }
    // Passing 99 % of the half angle takes a q above roughly 0.98, which about 400 of the 20000
    // pellets should have. Since q is the share of the disc's area within the pellet's radius, an
    // even spread over the area means an even q with a mean of 0.5. The last check allows 400
    // either side of 10000. The seed is fixed, so the outcome is the same on every run.
    EXPECT_GT(widest, std::atan(s) * 0.99f);  // the edge of the cone is reached
    EXPECT_NEAR(mean_q, 0.5f, 0.01f);         // evenly over the disc's area
    EXPECT_NEAR(left, shots / 2, shots / 50);
    // The same seed gives the same pellets.
    std::uint32_t a = 7, b = 7;
    for (int i = 0; i < 5; ++i) {
        const Offset x = random_offset(a), y = random_offset(b);
        EXPECT_EQ(x.angle, y.angle);
        EXPECT_EQ(x.q, y.q);
    }
}

TEST(Spread, FixedPatterns) {
    // A shotgun's twelve pellets: golden-angle steps over the whole disc.
    for (std::uint32_t i = 0; i < 12; ++i) {
        // The last argument, the shot pattern, has no effect when there are several pellets. The
        // half step keeps q between 0.042 and 0.958, so no pellet sits exactly on the aim or on
        // the rim.
        const Offset o = fixed_offset(i, 12, 5);
        EXPECT_FLOAT_EQ(o.angle, static_cast<float>(i) * 2.399963f);
        EXPECT_FLOAT_EQ(o.q, (static_cast<float>(i) + 0.5f) / 12.0f);
    }
    // One pellet cycles through eight places by the shot count.
    for (std::uint32_t j = 0; j < 8; ++j) {
        // With a single pellet the pattern number takes the role of the pellet index, and the disc
        // is divided by eight instead of by the pellet count.
        const Offset o = fixed_offset(0, 1, j);
        EXPECT_FLOAT_EQ(o.angle, static_cast<float>(j) * 2.399963f);
        EXPECT_FLOAT_EQ(o.q, (static_cast<float>(j) + 0.5f) / 8.0f);
    }
    const glm::vec3 d(0, 0, -1);
    const glm::vec3 p = pellet_direction(d, basis_around(d), fixed_offset(0, 1, 7), 0.1f);
    // Dividing the part across the aim by the part along it undoes the normalising and leaves the
    // tangent, here sqrt(0.9375) x 0.1 = 0.097.
    EXPECT_NEAR(glm::length(p - d * glm::dot(p, d)) / glm::dot(p, d), std::sqrt(7.5f / 8) * 0.1f,
                1e-5f);
}

TEST(HitCapsule, EntryDistance) {
    // The feet are the lowest point of the capsule, so the sphere centres lie one radius above the
    // feet and one radius below the full height. From above, 5 - 1.8 = 3.2 m remain. The crown's
    // edge ray runs at 1.45 m, the height of the upper centre, and 0.3 m to the side, so it enters
    // 0.18 m before the axis, at 9.82 m.
    const glm::vec3 feet(0, 0, -10);
    struct Case {
        const char* what;
        glm::vec3 origin, dir;
        float radius, height;
        std::optional<float> distance;
    } cases[] = {
        {"chest, straight on", {0, 1, 0}, {0, 0, -1}, 0.35f, 1.8f, 9.65f},
        {"the top sphere from above", {0, 5, -10}, {0, -1, 0}, 0.35f, 1.8f, 3.2f},
        {"the bottom sphere from below", {0, -5, -10}, {0, 1, 0}, 0.35f, 1.8f, 5.0f},
        {"the crown's edge",
         {0.3f, 1.45f, 0},
         {0, 0, -1},
         0.35f,
         1.8f,
         10.0f - std::sqrt(0.35f * 0.35f - 0.09f)},
        {"over the head", {0, 1.9f, 0}, {0, 0, -1}, 0.35f, 1.8f, std::nullopt},
        {"beside", {0.4f, 1, 0}, {0, 0, -1}, 0.35f, 1.8f, std::nullopt},
        {"behind the origin", {0, 1, -20}, {0, 0, -1}, 0.35f, 1.8f, std::nullopt},
        {"from inside", {0.1f, 0.2f, -10}, {0, 0, 1}, 0.35f, 1.8f, 0.0f},
        {"a halved capsule", {0, 1, 0}, {0, 0, -1}, 0.175f, 0.875f, std::nullopt},
        {"a halved capsule, low", {0, 0.5f, 0}, {0, 0, -1}, 0.175f, 0.875f, 9.825f},
    };
    for (const Case& c : cases) {
        const auto d = ray_capsule(c.origin, c.dir, feet, c.radius, c.height);
        // An empty result means a miss, while 0 means that the ray began inside, so the two must
        // be told apart before any distance is read.
        ASSERT_EQ(d.has_value(), c.distance.has_value()) << c.what;
        if (d) {
            EXPECT_NEAR(*d, *c.distance, 1e-4f) << c.what;
        }
    }
}

TEST(Damage, ArmourShareAndHeadshotsByWeaponKind) {
    using actor::WeaponKind;
    // Pierce and headshots are separate properties of the weapon kind. A flashbang has the same
    // 0.5 as a rifle but makes no headshot, and in this table only the pistol, shotgun and rifle
    // do.
    struct Case {
        WeaponKind kind;
        float pierce;
        bool headshot;  // at 1.6 m
    } cases[] = {
        {WeaponKind::Katana, 0.0f, false},       {WeaponKind::Dagger, 0.0f, false},
        {WeaponKind::DoubleKatana, 0.0f, false}, {WeaponKind::Pistol, 0.5f, true},
        {WeaponKind::Shotgun, 0.5f, true},       {WeaponKind::Rifle, 0.5f, true},
        {WeaponKind::Rocket, 0.0f, false},       {WeaponKind::Frag, 0.0f, false},
        {WeaponKind::Flashbang, 0.5f, false},    {WeaponKind::Medikit, 0.5f, false},
        {WeaponKind::RepairKit, 0.5f, false},    {WeaponKind::SpyCase, 0.0f, false},
        {WeaponKind::Stun, 0.5f, false},         {WeaponKind::Mine, 0.0f, false},
    };
    // The feet are off the ground on purpose: the hit at y = 3.6 is 1.6 m up the body, which shows
    // that height is measured from the feet and not from the world's zero.
    const glm::vec3 feet(0, 2, 0);
    for (const Case& c : cases) {
        actor::WeaponDef w;
        w.kind = c.kind;
        EXPECT_EQ(pierce_of(&w), c.pierce) << int(c.kind);
        EXPECT_EQ(is_headshot(&w, feet, false, {0, 3.6f, 0}), c.headshot) << int(c.kind);
    }
    // Damage without a known weapon falls back to the same 0.5 as the kinds without a rule of
    // their own, but it never counts as a headshot, as the last check shows.
    EXPECT_EQ(pierce_of(nullptr), 0.5f);

    actor::WeaponDef rifle;
    rifle.kind = WeaponKind::Rifle;
    // The limit itself counts as a headshot. Both 3.5 and 2 are exact in a float, so the
    // difference is exactly 1.5 and rounding cannot tip this check. Unknown feet give no height to
    // measure, so the answer there is no.
    EXPECT_TRUE(is_headshot(&rifle, feet, false, {0, 3.5f, 0}));  // exactly 1.5 m
    EXPECT_FALSE(is_headshot(&rifle, feet, false, {0, 3.49f, 0}));
    EXPECT_FALSE(is_headshot(&rifle, feet, true, {0, 3.6f, 0}));  // an own hit shape
    EXPECT_FALSE(is_headshot(&rifle, std::nullopt, false, {0, 3.6f, 0}));
    EXPECT_FALSE(is_headshot(nullptr, feet, false, {0, 3.6f, 0}));
}

}  // namespace
}  // namespace vorl::combat::detail
