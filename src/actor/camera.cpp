// The follow camera: over the right shoulder of the player's (or the spectated) character,
// pulled in front of walls and ceilings, orbiting the body after death.
#include <algorithm>
#include <cmath>

#include "actor/detail/systems.hpp"
#include "game/angles.hpp"

namespace vorl::actor {

namespace {

constexpr float kEye = 1.75f;
constexpr float kCeilingProbe = 1.55f;  // where the upward probe starts; the lowest pivot
constexpr float kShoulder = 0.35f;
constexpr float kDistance = 3.0f;
constexpr float kSphere = 0.25f;
constexpr float kClosest = 0.3f;
constexpr float kOrbitPeriod = 14.0f;
constexpr float kOrbitDistance = 3.8f;

// How far a 0.25 m sphere gets from `from` along `way`, never nearer than 0.3 m after a hit.
float clear_distance(const col::MapCollision& map, glm::vec3 from, glm::vec3 way, float full) {
    static constexpr float kOffsets[1] = {0.0f};
    const auto hit = col::sweep_spheres(map, from, way * full, kSphere, kOffsets);
    return hit ? std::max(hit->distance, kClosest) : full;
}

}  // namespace

glm::quat view_rotation(float yaw, float pitch) {
    return game::yaw_rotation(yaw) * glm::angleAxis(pitch, glm::vec3(1.0f, 0.0f, 0.0f));
}

void follow_camera(engine::Res<engine::Time<>> time, engine::OptRes<game::Spectate> spectate,
                   engine::Query<Entity, engine::With<game::Player>> players, CameraTargets targets,
                   engine::Res<col::MapCollision> map, MatchCamera cameras,
                   engine::Local<float> orbit_clock) {
    auto camera = cameras.single();
    if (!camera) return;
    std::optional<Entity> target;
    if (spectate && spectate->target && targets.contains(*spectate->target)) {
        target = *spectate->target;
    } else if (auto player = players.single(); player && targets.contains(*player)) {
        target = *player;
    }
    if (!target) return;
    const auto [place, intent, dead] = *targets.get(*target);
    const glm::vec3 feet = place.translation;
    engine::Transform& out = *camera;

    if (dead) {
        *orbit_clock += time->delta_secs();
        const float yaw = *orbit_clock * game::kTwoPi / kOrbitPeriod + intent.yaw;
        const float pitch = std::clamp(intent.pitch - 0.3f, -1.2f, 0.6f);
        const glm::quat q = view_rotation(yaw, pitch);
        const glm::vec3 pivot = feet + glm::vec3(0.0f, 0.9f, 0.0f);
        const glm::vec3 back = q * glm::vec3(0.0f, 0.0f, 1.0f);
        out.translation = pivot + clear_distance(*map, pivot, back, kOrbitDistance) * back;
        out.rotation = q;
        return;
    }

    *orbit_clock = 0.0f;
    const glm::quat q = view_rotation(intent.yaw, intent.pitch);
    const glm::vec3 right = q * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 forward = q * glm::vec3(0.0f, 0.0f, -1.0f);

    // Below a low ceiling the pivot sinks, keeping 0.3 m under it, but no lower than 1.55 m.
    float height = kEye;
    if (auto roof = col::raycast(*map, feet + glm::vec3(0.0f, kCeilingProbe, 0.0f),
                                 glm::vec3(0.0f, 1.0f, 0.0f), 0.5f))
        height = std::max(roof->point.y - feet.y - 0.3f, kCeilingProbe);
    const glm::vec3 pivot = feet + glm::vec3(0.0f, height, 0.0f);

    // The shoulder stays 0.1 m before a wall at the right.
    glm::vec3 shoulder = pivot + kShoulder * right;
    const glm::vec3 side = shoulder - pivot;
    if (glm::length(side) > 0.0f) {
        const glm::vec3 dir = glm::normalize(side);
        if (auto wall = col::raycast(*map, pivot, dir, 0.45f))
            shoulder = pivot + dir * std::max(wall->distance - 0.1f, 0.0f);
    }
    out.translation = shoulder - clear_distance(*map, shoulder, -forward, kDistance) * forward;
    out.rotation = q;
}

}  // namespace vorl::actor
