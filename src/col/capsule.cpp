// The upright capsule move: slide along faces, step onto low ledges, probe for ground.
#include <cmath>

#include "col/tree.hpp"

namespace vorl::col {

namespace {

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Gap kept between the capsule and what it stopped at, so the next sweep starts outside.
constexpr float skin = 0.002f;
constexpr int max_slides = 5;
constexpr float min_radius = 0.01f;

struct Capsule {
    float radius;
    float half;    // half the length of the axis segment
    float centre;  // height of the centre above the feet
};

struct Slide {
    glm::vec3 feet{0.0f};
    bool hit_wall = false;
    glm::vec3 wall_normal{0.0f};
    bool hit_ceiling = false;
};

float horizontal(glm::vec3 v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

bool sweep(const Tree& tree, const Capsule& cap, glm::vec3 feet, glm::vec3 dir, float length,
           Contact& c) {
    const Shape shape{feet + glm::vec3(0.0f, cap.centre, 0.0f), cap.half, cap.radius};
    return sweep_shape(tree, shape, dir, length, c);
}

// Walkable ground under the capsule: a walkable contact, or the rounded bottom resting on the
// edge of a walkable face (a step's top), which is how a capsule gets onto a step at a crawl.
bool is_ground(const Contact& c) {
    return c.normal.y >= walkable || (c.walkable_face && c.normal.y > 0.0f);
}

// What is left of a move after touching a face with normal n.
glm::vec3 clip(glm::vec3 rest, glm::vec3 n, bool rising) {
    if (rising || n.y < 0.0f) return rest - n * glm::dot(rest, n);
    if (n.y >= walkable) {
        // Walkable: keep the horizontal move and follow the slope; a downward push just rests.
        return glm::vec3(rest.x, -(n.x * rest.x + n.z * rest.z) / n.y, rest.z);
    }
    // Steep: the horizontal part slides along the wall without climbing it; a downward part
    // slides down the slope.
    const glm::vec3 flat = glm::normalize(glm::vec3(n.x, 0.0f, n.z));
    glm::vec3 h(rest.x, 0.0f, rest.z);
    const float into = glm::dot(h, flat);
    if (into < 0.0f) h -= flat * into;
    glm::vec3 v(0.0f, std::min(rest.y, 0.0f), 0.0f);
    v -= n * glm::dot(v, n);
    return h + v;
}

Slide slide(const Tree& tree, const Capsule& cap, glm::vec3 feet, glm::vec3 move, bool rising) {
    Slide out;
    glm::vec3 planes[max_slides];
    int plane_count = 0;
    glm::vec3 rest = move;
    for (int i = 0; i < max_slides; ++i) {
        const float length = glm::length(rest);
        if (!(length > 1e-6f)) break;
        const glm::vec3 dir = rest / length;
        Contact c;
        if (!sweep(tree, cap, feet, dir, length, c)) {
            feet += rest;
            break;
        }
        const float approach = std::max(-glm::dot(dir, c.normal), 0.1f);
        const float moved = c.distance - std::min(c.distance, skin / approach);
        feet += dir * moved;
        const glm::vec3 n = c.normal;
        if (std::fabs(n.y) < walkable && !out.hit_wall) {
            out.hit_wall = true;
            out.wall_normal = n;
        }
        if (rising && n.y < -1e-3f) out.hit_ceiling = true;

        rest = clip(dir * (length - moved), n, rising);
        // Back into an earlier face: follow the crease of the two, or stop in a corner.
        for (int p = 0; p < plane_count; ++p) {
            if (glm::dot(rest, planes[p]) >= -1e-7f) continue;
            const glm::vec3 crease = glm::cross(planes[p], n);
            const float cl = glm::length(crease);
            if (cl < 1e-4f) {
                rest -= planes[p] * glm::dot(rest, planes[p]);
            } else {
                const glm::vec3 along = crease / cl;
                rest = along * glm::dot(rest, along);
            }
            for (int q = 0; q < plane_count; ++q) {
                if (q != p && glm::dot(rest, planes[q]) < -1e-7f) rest = glm::vec3(0.0f);
            }
            break;
        }
        planes[plane_count++] = n;
    }
    out.feet = feet;
    return out;
}

}  // namespace

CapsuleMove move_capsule(const MapCollision& collision, glm::vec3 feet, glm::vec3 displacement,
                         float radius, float height) {
    CapsuleMove out;
    out.feet = feet;
    if (!finite(feet) || !finite(displacement) || !std::isfinite(radius) || !std::isfinite(height))
        return out;
    const float r = std::max(radius, min_radius);
    const float half = std::max(0.0f, height * 0.5f - r);
    const Capsule cap{r, half, r + half};
    const bool rising = displacement.y > 0.0f;

    if (!collision.tree) {
        out.feet = feet + displacement;
        return out;
    }
    const Tree& tree = *collision.tree;

    Slide moved = slide(tree, cap, feet, displacement, rising);

    // Blocked by something steep while walking: try the same horizontal move lifted by a step
    // and set down again; keep it when it lands on ground and gets farther.
    const glm::vec3 flat(displacement.x, 0.0f, displacement.z);
    if (!rising && moved.hit_wall && horizontal(flat) > 1e-5f) {
        Contact c;
        float lift = step_height;
        if (sweep(tree, cap, feet, glm::vec3(0.0f, 1.0f, 0.0f), step_height, c))
            lift = std::max(0.0f, c.distance - skin);
        if (lift > 0.01f) {
            const Slide upper =
                slide(tree, cap, feet + glm::vec3(0.0f, lift, 0.0f), flat, /*rising=*/false);
            const float drop = lift + std::max(0.0f, -displacement.y);
            if (sweep(tree, cap, upper.feet, glm::vec3(0.0f, -1.0f, 0.0f), drop, c) &&
                is_ground(c)) {
                const glm::vec3 landed =
                    upper.feet - glm::vec3(0.0f, std::max(0.0f, c.distance - skin), 0.0f);
                const glm::vec3 ahead = flat / horizontal(flat);
                if (glm::dot(landed - feet, ahead) > glm::dot(moved.feet - feet, ahead) + 1e-4f) {
                    moved = upper;
                    moved.feet = landed;
                }
            }
        }
    }

    out.feet = moved.feet;
    out.hit_wall = moved.hit_wall;
    out.wall_normal = moved.wall_normal;
    out.hit_ceiling = moved.hit_ceiling;
    if (!rising) {
        Contact c;
        out.grounded = sweep(tree, cap, out.feet, glm::vec3(0.0f, -1.0f, 0.0f), ground_probe, c) &&
                       is_ground(c);
    }
    return out;
}

}  // namespace vorl::col
