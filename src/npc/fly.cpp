// NPC missiles in flight: homing, gravity, the step against the map and the targets, bounces,
// and the burst with its damage, effects and sound.
#include <cmath>

#include "npc/detail/think.hpp"

namespace vorl::npc {

namespace {

// A zero, NaN or infinite length gives the fallback as it stands; without the test a motionless
// missile would divide by zero.
glm::vec3 normalise_or(glm::vec3 v, glm::vec3 fallback) {
    const float len = glm::length(v);
    return len > 0.0f && std::isfinite(len) ? v / len : fallback;
}

}  // namespace

bool missile_may_hit(const Missile& m, const Candidate& c) {
    // Its own missile never strikes the NPC that launched it, whatever the teams.
    if (c.is_protected || c.entity == m.owner) return false;
    // A target of team 255 has no friends, not even missiles of team 255.
    if (c.team == 255) return true;
    if (m.team != 2) return c.team != m.team;
    // Team 2 is split by group: a missile of team 2, group 3 spares team 2, group 3, but may hit
    // team 2, group 4 or team 1.
    return !(c.team == 2 && c.group == m.group);
}

void fly(Res<engine::Time<>> time, Res<col::MapCollision> collision, Commands commands, Out out,
         Query<Entity, Transform&, Missile&> missiles, TargetQuery targets) {
    // A longer frame counts as 0.05 s, which bounds the step swept below.
    const float dt = std::min(time->delta_secs(), 0.05f);
    const double now = time->elapsed_secs_f64();
    const float a = std::min(2.0f * dt, 1.0f);
    if (missiles.empty()) return;  // most frames: no list to make
    const std::vector<Candidate> candidates = collect_candidates(targets);

    for (auto [entity, place_mut, missile_mut] : missiles) {
        Missile& m = missile_mut.get_mut();
        Transform& place = place_mut.get_mut();
        // Running out of life removes the missile without a burst, while a spent fuse bursts it
        // further down, so life is tested first.
        m.life -= dt;
        m.fuse -= dt;
        if (m.life <= 0.0f) {
            commands.entity(entity).despawn();
            continue;
        }
        const glm::vec3 p = place.translation;
        // A homing target no longer among the candidates leaves the missile on its present course.
        if (m.homing)
            if (const Candidate* t = find_candidate(candidates, *m.homing)) {
                const float s = glm::length(m.velocity);
                const glm::vec3 u = m.velocity / std::max(s, 0.01f);
                const glm::vec3 d = normalise_or(aim_point(*t) - p, u);
                // Only the direction is blended; the speed s is put back afterwards. At dt 0.05
                // the weight a is 0.1, so a target square to the flight turns it by about 6
                // degrees.
                m.velocity = normalise_or(u * (1.0f - a) + d * a, glm::vec3(0.0f)) * s;
            }
        m.velocity.y -= m.gravity * dt;

        const glm::vec3 step = m.velocity * dt;
        // The floor keeps the divisions by length below defined when the missile stands still or
        // dt is 0.
        const float length = std::max(glm::length(step), 0.0001f);
        const std::optional<col::RayHit> wall = col::raycast(*collision, p, step, length);

        const Candidate* touched = nullptr;
        float touched_t = 0.0f;
        for (const Candidate& c : candidates) {
            if (!missile_may_hit(m, c)) continue;
            const glm::vec3 q = aim_point(c);
            // The fraction of the step nearest the aim point. With a 0.5 m step and the point 2 m
            // straight ahead, 1.0 / 0.25 = 4 is clamped to 1, the end of the step.
            const float t = std::clamp(glm::dot(q - p, step) / (length * length), 0.0f, 1.0f);
            const glm::vec3 x = p + step * t;
            const float dy = x.y - c.pos.y;
            // The body is an upright cylinder standing on c.pos, widened by the missile's radius
            // on its side and at both ends.
            if (std::hypot(x.x - c.pos.x, x.z - c.pos.z) > c.hit_radius + m.radius ||
                dy < -m.radius || dy > c.hit_height + m.radius)
                continue;
            if (!touched || t < touched_t) {
                touched = &c;
                touched_t = t;
            }
        }

        std::optional<glm::vec3> burst;
        std::optional<glm::vec3> wall_normal;
        // Both sides are fractions of the step, so the earlier contact wins and a tie goes to the
        // target.
        if (touched && (!wall || wall->distance / length >= touched_t)) {
            burst = p + step * touched_t;
        } else if (wall) {
            // The wall came first, so the target behind it must not get the direct hit below.
            touched = nullptr;
            if (m.burst_on_contact) {
                burst = wall->point;
                wall_normal = wall->normal;
            } else {
                const glm::vec3 n = wall->normal;
                // Mirrored at the surface and slowed: (4, -10, 0) on a flat floor becomes (1.8,
                // 4.5, 0). The 0.1 offset below keeps the next ray from starting on the surface.
                m.velocity = (m.velocity - 2.0f * glm::dot(m.velocity, n) * n) * 0.45f;
                place.translation = wall->point + n * 0.1f;
            }
        } else {
            touched = nullptr;
            place.translation = p + step;
        }

        m.trail_timer -= dt;
        if (m.trail_timer <= 0.0f && !m.trail.empty()) {
            m.trail_timer = 0.07f;
            Transform t = Transform::from_translation(place.translation);
            t.scale = glm::vec3(m.trail_scale);
            out.vfx.write(combat::Model{t, m.trail});
        }
        if (!burst) {
            // Without a contact only a spent fuse bursts the missile, at the place it has just
            // moved to.
            if (m.fuse > 0.0f) continue;
            burst = place.translation;
        }

        const glm::vec3 b = *burst;
        if (m.splash > 0.0f) {
            for (const Candidate& c : candidates) {
                if (!missile_may_hit(m, c)) continue;
                const float r = c.hit_radius, h = c.hit_height;
                // The body point is at the burst's height, kept off the feet and the top: radius
                // 0.4 and height 1.8 give 0.4 to 1.4. For squat bodies hi is raised to lo, since
                // clamp needs them in order.
                const float lo = std::min(r, 0.5f * h);
                const float hi = std::max(lo, std::max(h - r, 0.0f));
                const glm::vec3 centre =
                    c.pos + glm::vec3(0.0f, std::clamp(b.y - c.pos.y, lo, hi), 0.0f);
                const glm::vec3 d = centre - b;
                const float dist = glm::length(d);
                // Full strength up to the body's radius, then a linear fall over the splash
                // distance: radius 0.4, splash 3 and dist 1.9 give 0.5.
                const float g = std::clamp(1.0f - std::max(dist - r, 0.0f) / m.splash, 0.0f, 1.0f);
                if (!(g > 0.0f)) continue;
                // A wall shields the target unless it lies within the last 0.4 m before the body
                // point.
                if (dist > 0.0f)
                    if (const auto block = col::raycast(*collision, b, d, dist);
                        block && block->distance < dist - 0.4f)
                        continue;
                const glm::vec3 flat = normalise_or(glm::vec3(d.x, 0.0f, d.z), glm::vec3(0.0f));
                const glm::vec3 push(flat.x * 9.0f * g, 8.0f * g, flat.z * 9.0f * g);
                out.hit(commands, m.owner, c, g * m.damage, 0, m.pierce, b, push);
            }
            Transform t = Transform::from_translation(b);
            t.scale = glm::vec3(0.25f * m.splash);
            out.vfx.write(combat::Model{t, "grenade_effect"});
        } else if (touched) {
            const glm::vec3 w = normalise_or(m.velocity, glm::vec3(0.0f, 0.0f, -1.0f));
            const glm::vec3 flat = normalise_or(glm::vec3(w.x, 0.0f, w.z), glm::vec3(0.0f));
            // The roll is below 1, so a crit of 1 always succeeds and a crit of 0 never does.
            const float damage =
                m.crit > critical_roll(touched->entity, now) ? m.damage * 1.5f : m.damage;
            out.hit(commands, m.owner, *touched, damage, 0, m.pierce, b - w, flat * m.knockback);
            if (m.afflict)
                out.afflict.write(game::Afflict{touched->entity, m.afflict->source,
                                                m.afflict->duration, m.afflict->slow,
                                                m.afflict->dot, m.afflict->stun, m.afflict->root});
        } else if (wall_normal) {
            out.vfx.write(combat::Spark{b, *wall_normal});
        }
        out.sound_at(m.burst_sound, b);
        engine::debug("", "t=", time_text(static_cast<float>(now)),
                      " npc: ", log_text(m.owner_name), " missile bursts at [", b.x, ", ", b.y,
                      ", ", b.z, "]");
        commands.entity(entity).despawn();
    }
}

}  // namespace vorl::npc
