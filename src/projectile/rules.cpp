// Projectile geometry and numbers.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "game/trace.hpp"
#include "projectile/detail/rules.hpp"

namespace vorl::projectile::detail {

namespace {

constexpr float kKeep = 0.6f;       // of the velocity along the face
constexpr float kRebound = 0.45f;   // of the velocity into the face, turned back
// A unit normal rising 0.7 belongs to a slope of about 45 degrees, so steeper faces are no floor.
constexpr float kFloor = 0.7f;      // a face whose normal rises more than this is a floor
constexpr float kRestSpeed = 1.0f;  // m/s
constexpr float kThrowSpeed = 10.0f;
constexpr float kThrowLift = 0.3f;

// Entry distance into a sphere from outside it, when the ray reaches it ahead.
std::optional<float> ray_sphere(glm::vec3 o, glm::vec3 d, glm::vec3 centre, float r) {
    const glm::vec3 m = o - centre;
    const float b = glm::dot(m, d);
    const float c = glm::dot(m, m) - r * r;
    const float disc = b * b - c;
    if (disc < 0.0f) return std::nullopt;
    const float t = -b - std::sqrt(disc);
    // The nearer root is negative when the sphere lies behind or the origin is inside it;
    // ray_capsule handles the inside case before it calls this.
    if (t < 0.0f) return std::nullopt;
    return t;
}

}  // namespace

// Gives the nearest entry into an upright capsule, built from two end spheres and the cylinder
// between them. The direction must be of unit length, or the distances are not metres.
std::optional<float> ray_capsule(glm::vec3 origin, glm::vec3 dir, glm::vec3 feet,
                                 const game::HitShape& shape) {
    const float r = shape.radius;
    const float low = feet.y + r;
    // For a height of 1.8 and a radius of 0.3 the sphere centres lie 0.3 and 1.5 above the feet. A
    // shape lower than two radii shrinks to one sphere.
    const float high = feet.y + std::max(shape.height - r, r);
    // Inside: nearer to the axis segment than the radius.
    const float axis_y = std::clamp(origin.y, low, high);
    const glm::vec3 axis(feet.x, axis_y, feet.z);
    if (glm::dot(origin - axis, origin - axis) <= r * r) return 0.0f;

    std::optional<float> best;
    const auto keep = [&](std::optional<float> t) {
        if (t && (!best || *t < *best)) best = t;
    };
    keep(ray_sphere(origin, dir, {feet.x, low, feet.z}, r));
    keep(ray_sphere(origin, dir, {feet.x, high, feet.z}, r));
    const float a = dir.x * dir.x + dir.z * dir.z;
    // A nearly vertical ray would divide by almost zero; the end spheres already cover it.
    if (a > 1e-8f) {
        const float ox = origin.x - feet.x, oz = origin.z - feet.z;
        const float b = ox * dir.x + oz * dir.z;
        const float c = ox * ox + oz * oz - r * r;
        const float disc = b * b - a * c;
        if (disc >= 0.0f) {
            const float t = (-b - std::sqrt(disc)) / a;
            const float y = origin.y + t * dir.y;
            // The cylinder is endless in this equation, so a hit above or below the two centres is
            // left to the spheres.
            if (t >= 0.0f && y >= low && y <= high) keep(t);
        }
    }
    return best;
}

// Returns a point on the axis, not on the skin: with the sizes above, a detonation at foot level
// gives the point 0.3 above the feet.
glm::vec3 closest_point(glm::vec3 x, glm::vec3 feet, const game::HitShape& shape) {
    const float r = shape.radius;
    const float a = std::clamp(x.y - feet.y, r, std::max(shape.height - r, r));
    return {feet.x, feet.y + a, feet.z};
}

// With a capsule radius of 0.3 and a blast radius of 3.5, a distance of 2.05 lies 1.75 beyond the
// skin and gives 0.5.
float falloff(float d, float radius, float blast_radius) {
    const float beyond = std::max(d - radius, 0.0f);
    if (beyond == 0.0f) return 1.0f;  // at or inside the surface, whatever the radius
    return std::clamp(1.0f - beyond / blast_radius, 0.0f, 1.0f);
}

Bounce bounce(glm::vec3 velocity, glm::vec3 n) {
    // The normal must be of unit length for this to be the part of the velocity into the face.
    const glm::vec3 into = glm::dot(velocity, n) * n;
    const glm::vec3 along = velocity - into;
    // On level ground (4, -4, 0) becomes (2.4, 1.8, 0).
    Bounce out{kKeep * along - kRebound * into, false};
    // Only a floor can bring it to rest; against a wall a slow grenade keeps its small velocity
    // and falls on.
    if (n.y > kFloor && glm::length(out.velocity) < kRestSpeed) out = {glm::vec3(0.0f), true};
    return out;
}

// The speed is 10 m/s whatever the aim; a level aim rises by about 17 degrees, and a zero aim goes
// straight up.
glm::vec3 throw_velocity(glm::vec3 aim) {
    return glm::normalize(aim + glm::vec3(0.0f, kThrowLift, 0.0f)) * kThrowSpeed;
}

float blind_time(float base, float d, float radius, std::optional<float> facing) {
    float t = base;
    // Looking away still leaves 0.3 of the time.
    if (facing) t *= std::max(*facing * 0.5f + 0.5f, 0.3f);
    // Halved at the edge of the radius. A base of 2 s, seen from the side at 2 m of 4 m, gives 2 *
    // 0.5 * 0.75 = 0.75 s.
    return t * (1.0f - 0.5f * d / radius);
}

Detonation detonation_of(actor::WeaponKind kind) {
    using K = actor::WeaponKind;
    switch (kind) {
        case K::Rocket:
            return {"rocket_effect", 1.0f, "fx_explosion01", true};
        case K::Frag:
            return {"ef_exgrenade", 16.0f, "we_grenade_explosion", true};
        case K::Mine:
            return {"ef_exgrenade", 16.0f, "we_trap_explosion", true};
        case K::Flashbang:
        case K::Stun:
            return {"ef_gre_ex", 4.0f, "we_flashbang_explosion", false};
        default:
            return {"ef_gunsmoke", 2.0f, "we_gasgrenade_explosion", false};
    }
}

const char* kind_name(actor::WeaponKind kind) {
    using K = actor::WeaponKind;
    switch (kind) {
        case K::Rocket:
            return "Rocket";
        case K::Frag:
            return "Frag";
        case K::Flashbang:
            return "Flashbang";
        case K::Smoke:
            return "Smoke";
        case K::Stun:
            return "Stun";
        case K::Mine:
            return "Mine";
        default:
            return "Other";
    }
}

float restore(float value, float amount, float maximum) {
    // A NaN maximum means no upper limit. Otherwise a value already above the maximum is brought
    // down to it, even by an amount of zero.
    return std::isnan(maximum) ? value + amount : std::min(value + amount, maximum);
}

std::string vec_text(glm::vec3 v) {
    return game::fixed(v.x, 1) + ", " + game::fixed(v.y, 1) + ", " + game::fixed(v.z, 1);
}

}  // namespace vorl::projectile::detail
