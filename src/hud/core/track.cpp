// The HUD's listener: who hit the local player lately, how hard the camera shakes and the notice
// line; and the shake laid onto the camera after transform propagation. Real time throughout, so
// a paused match still decays and shakes.
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "game/angles.hpp"
#include "hud/core/core.hpp"

namespace vorl::hud {

void track(Res<RealTime> time, MessageReader<game::Damage> damage,
           MessageReader<game::Blast> blasts, MessageReader<Notice> notices,
           MessageReader<game::CameraShake> shakes,
           Query<Entity, const engine::GlobalTransform&, With<game::Player>> players,
           Query<const engine::GlobalTransform&> placed, ResMut<Marks> marks, ResMut<Hurt> hurt,
           ResMut<Shake> shake) {
    const float dt = time->delta_secs();
    // The decay comes before the messages are read, so anything arriving in this frame starts at
    // its full value. At 1.6 per second a full shake is gone after 0.625 s.
    marks->time_left = std::max(marks->time_left - dt, 0.0f);
    shake->amount = std::max(shake->amount - 1.6f * dt, 0.0f);
    auto& records = hurt->records;
    for (auto& r : records) r.time_left -= dt;
    std::erase_if(records, [](const Hurt::Record& r) { return !(r.time_left > 0.0f); });

    for (const game::Damage& dm : damage.read()) {
        const game::Damage* d = &dm;
        if (!players.contains(d->target) || d->attacker == d->target) continue;
        // Without a transform for the attacker, the source is taken as 3 m back along the shot
        // from the hit point.
        glm::vec3 source = d->point - 3.0f * d->direction;
        if (auto at = placed.get(d->attacker)) source = (*at).translation();
        auto same = std::find_if(records.begin(), records.end(),
                                 [&](const Hurt::Record& r) { return r.attacker == d->attacker; });
        // A repeated hit renews the record where it stands, so the order stays that of each
        // attacker's first hit and the front one is still the next to be dropped.
        if (same != records.end()) {
            same->time_left = kHurtTime;
            same->source = source;
            continue;
        }
        if (records.size() >= 3) records.erase(records.begin());
        records.push_back({d->attacker, kHurtTime, source});
    }

    auto player = players.single();
    std::optional<glm::vec3> at;
    if (player) at = std::get<1>(*player).translation();
    for (const game::Blast& b : blasts.read()) {
        if (!at) continue;
        // The falloff is squared and reaches zero at 18 m: at 9 m s is 0.5 and the blast adds
        // 0.175. Several blasts add up, capped at 1.
        const float s = std::clamp(1.0f - glm::distance(*at, b.position) / 18.0f, 0.0f, 1.0f);
        shake->amount = std::min(shake->amount + 0.7f * s * s, 1.0f);
    }
    for (const game::CameraShake& c : shakes.read()) {
        if (!at) continue;
        const float d = glm::distance(*at, c.position);
        // This falloff is linear, and the strongest shake wins instead of adding up: strength 0.5
        // at 4 m of a 10 m radius gives 0.3. The floor on the radius avoids a division by zero.
        const float v = std::clamp(1.0f - d / std::max(c.radius, 0.1f), 0.0f, 1.0f) * c.strength;
        if (!std::isnan(v)) shake->amount = std::max(shake->amount, v);
    }
    for (const Notice& n : notices.read()) {
        // With several notices in one frame the last one read stays.
        marks->text = n.text;
        marks->time_left = kNoticeTime;
    }
}

ShakePose shake_pose(float amount, float t) {
    // Squaring makes weak shakes much gentler: an amount of 0.5 moves the camera a quarter as far
    // as 1. The differing frequencies keep the axes from swinging in step.
    const float m = amount * amount;
    const float ax = 0.012f * m * std::sin(29.0f * t + 2.1f);
    const float ay = 0.012f * m * std::sin(31.0f * t + 0.7f);
    const float az = 0.012f * m * std::sin(23.0f * t + 4.0f);
    // Intrinsic X, then Y, then Z.
    const glm::quat q = glm::angleAxis(ax, glm::vec3(1, 0, 0)) * game::yaw_rotation(ay) *
                        glm::angleAxis(az, glm::vec3(0, 0, 1));
    return {q, {0.08f * m * std::sin(37.0f * t), 0.08f * m * std::sin(41.0f * t + 1.3f), 0.0f}};
}

void shake_camera(
    Res<Shake> shake, Res<RealTime> time,
    Query<const engine::Transform&, engine::GlobalTransform&, With<engine::render::Camera3d>>
        cameras) {
    const float a = shake->amount;
    if (!(a > 0.0f)) return;
    const ShakePose pose = shake_pose(a, time->elapsed_secs());
    for (auto [local, world] : cameras) {
        // Each frame starts again from the untouched local transform, so the shake never
        // accumulates. The world matrix is built from the local one alone, which holds for a
        // camera without a parent.
        engine::Transform t = local;
        // Scaling and rotating the offset turns it from camera axes into those of the camera's
        // translation.
        t.translation = local.translation + local.rotation * (local.scale * pose.offset);
        t.rotation = local.rotation * pose.rotation;
        world->matrix = t.matrix();
    }
}

}  // namespace vorl::hud
