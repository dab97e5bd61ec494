/*
 * Works out the numbers behind a shot: how wide it scatters, where each pellet goes, whether its
 * ray meets a body and how the hit counts. The spread from open_spread scales an offset in the
 * unit disc, taken from a fixed pattern or from random numbers, and pellet_direction tilts the aim
 * by it using two axes perpendicular to the aim. ray_capsule gives the distance along such a ray
 * to an upright body. Nothing is stored here: the bloom, shot count and random state belong to the
 * caller and are updated through references, so the order of calls changes later results.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>

#include "combat/detail/rules.hpp"
#include "game/angles.hpp"
#include "game/random.hpp"

namespace vorl::combat::detail {

namespace {

using actor::WeaponKind;

constexpr float kGoldenAngle = 2.399963f;  // radians between neighbouring pattern pellets

// The size is written out, so a new row needs it raised as well.
constexpr std::array<Firearm, 9> kFirearms = {{
    {WeaponKind::Pistol, "Pistol", 1, false, "flame_pistol"},
    {WeaponKind::PistolX2, "PistolX2", 1, true, "flame_pistol"},
    {WeaponKind::Revolver, "Revolver", 1, false, "flame_pistol"},
    {WeaponKind::RevolverX2, "RevolverX2", 1, true, "flame_pistol"},
    {WeaponKind::Smg, "Smg", 1, false, "flame_rifle"},
    {WeaponKind::SmgX2, "SmgX2", 1, true, "flame_rifle"},
    {WeaponKind::Shotgun, "Shotgun", 12, false, "flame_shotgun"},
    {WeaponKind::MachineGun, "MachineGun", 1, false, "flame_mg"},
    {WeaponKind::Rifle, "Rifle", 1, false, "flame_rifle"},
}};

// The smaller non-negative root of a t^2 + 2 b t + c = 0 with c > 0 (the origin outside).
std::optional<float> entry(float a, float b, float c) {
    // A vertical ray has a = 0 against the cylinder's side; it can only enter through the end
    // spheres.
    if (a <= 0.0f) return std::nullopt;
    const float disc = b * b - a * c;
    if (disc < 0.0f) return std::nullopt;
    const float t = (-b - std::sqrt(disc)) / a;
    if (t < 0.0f) return std::nullopt;  // both roots behind (c > 0: same sign)
    return t;
}

// The result counts in lengths of d, which is metres for a unit d. A sphere of radius 1 centred 5
// ahead gives a = 1, b = -5, c = 24, so disc = 1 and t = 4.
std::optional<float> ray_sphere(glm::vec3 o, glm::vec3 d, glm::vec3 centre, float r) {
    const glm::vec3 m = o - centre;
    return entry(glm::dot(d, d), glm::dot(m, d), glm::dot(m, m) - r * r);
}

std::optional<float> nearer(std::optional<float> a, std::optional<float> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

}  // namespace

// Null for kinds that are not firearms, which is_headshot relies on to rule them out.
const Firearm* firearm_of(WeaponKind kind) {
    if (!actor::is_firearm(kind)) return nullptr;
    for (const Firearm& gun : kFirearms)
        if (gun.kind == kind) return &gun;
    return nullptr;
}

bool hostile(const std::optional<game::Team>& shooter, const std::optional<game::Team>& target) {
    return !game::friendly(shooter, target);
}

// The shot uses the bloom left by earlier shots and only then adds its own. With ctrl = 30,
// standing still, a first shot has spread 0.03 and leaves bloom 0.3; a second one 0.1 s later
// finds 0.2 left, has spread 0.042 and leaves 0.5. As bloom is capped at 1, one second without
// firing clears it.
ShotSpread open_spread(Spread& spread, float now, float ctrl) {
    // The bloom falls by one per second since the last shot.
    const float decayed = std::max(spread.bloom - (now - spread.last_shot), 0.0f);
    ShotSpread out;
    out.spread = (2.0f * decayed + 1.5f * spread.movement + 1.0f + spread.air) * ctrl * 0.001f;
    out.pattern = spread.shots % 8;
    spread.bloom = std::min(ctrl * 0.01f + decayed, 1.0f);
    spread.last_shot = now;
    spread.shots += 1;
    return out;
}

Basis basis_around(glm::vec3 d) {
    // Branch-free (Frisvad's construction, revised): no division by zero for any unit d.
    const float sign = std::signbit(d.z) ? -1.0f : 1.0f;
    // sign matches d.z, so the divisor's magnitude is at least 1.
    const float a = -1.0f / (sign + d.z);
    const float b = d.x * d.y * a;
    Basis out;
    out.u = glm::vec3(b, sign + d.y * d.y * a, -d.y);
    out.v = glm::cross(d, out.u);
    return out;
}

// Pellets of one shot take successive slots; a single-pellet gun steps through eight slots from
// shot to shot instead. Pattern 3 gives q = 3.5 / 8 = 0.4375, and pellet 11 of 12 gives 11.5 / 12,
// so q stays below 1.
Offset fixed_offset(std::uint32_t i, std::uint32_t n, std::uint32_t pattern) {
    const std::uint32_t idx = n >= 2 ? i : pattern;
    const float slots = n < 9 ? 8.0f : static_cast<float>(n);
    return {static_cast<float>(idx) * kGoldenAngle, (static_cast<float>(idx) + 0.5f) / slots};
}

Offset random_offset(std::uint32_t& state) {
    const std::uint32_t x1 = game::xorshift(state);
    const std::uint32_t x2 = game::xorshift(x1);
    state = x2;
    return {game::unit_of(x1) * game::kTwoPi, game::unit_of(x2)};
}

glm::vec3 pellet_direction(glm::vec3 d, const Basis& basis, Offset offset, float s) {
    // The root spreads pellets evenly over the disc's area: q = 0.25 lands at half the radius,
    // which encloses a quarter of the area.
    const float r = std::sqrt(offset.q) * s;
    return glm::normalize(
        d + r * (std::cos(offset.angle) * basis.u + std::sin(offset.angle) * basis.v));
}

std::optional<float> ray_capsule(glm::vec3 origin, glm::vec3 dir, glm::vec3 feet, float radius,
                                 float height) {
    const float low = feet.y + radius, high = feet.y + height - radius;
    // A body shorter than two radii puts the upper centre below the lower one; sorting them keeps
    // the range valid for std::clamp.
    const float bottom = std::min(low, high), top = std::max(low, high);

    // Inside: the origin lies within radius of the axis segment.
    const glm::vec3 nearest(feet.x, std::clamp(origin.y, bottom, top), feet.z);
    const glm::vec3 off = origin - nearest;
    // This must come before the root finding, since entry expects an origin outside and would drop
    // the negative root.
    if (glm::dot(off, off) <= radius * radius) return 0.0f;

    std::optional<float> best = nearer(ray_sphere(origin, dir, {feet.x, low, feet.z}, radius),
                                       ray_sphere(origin, dir, {feet.x, high, feet.z}, radius));
    // The cylinder's side, where it lies between the sphere centres.
    const float mx = origin.x - feet.x, mz = origin.z - feet.z;
    if (auto t = entry(dir.x * dir.x + dir.z * dir.z, mx * dir.x + mz * dir.z,
                       mx * mx + mz * mz - radius * radius)) {
        // Beyond the sphere centres the side does not exist, and the spheres alone decide the hit.
        const float y = origin.y + *t * dir.y;
        if (y >= bottom && y <= top) best = nearer(best, t);
    }
    return best;
}

float pierce_of(const actor::WeaponDef* weapon) {
    if (!weapon) return 0.5f;
    switch (weapon->kind) {
        case WeaponKind::Katana:
        case WeaponKind::Dagger:
        case WeaponKind::DoubleKatana:
        case WeaponKind::Rocket:
        case WeaponKind::Frag:
        case WeaponKind::SpyCase:
        case WeaponKind::Mine:
            return 0.0f;
        default:
            return 0.5f;  // firearms, flash and smoke, kits and potions, the stun grenade
    }
}

bool is_headshot(const actor::WeaponDef* weapon, std::optional<glm::vec3> target_feet,
                 bool target_has_shape, glm::vec3 point) {
    // The height is measured from the feet and is not scaled to the body: with feet at y = 2, a
    // hit at 3.5 counts and one at 3.4 does not.
    return weapon && firearm_of(weapon->kind) && target_feet && !target_has_shape &&
           point.y - target_feet->y >= 1.5f;
}

}  // namespace vorl::combat::detail
