// Walk and jump links: from every node, eight directions tried with a simplified character body
// stepped at 30 Hz, so that a link exists only where a character can really move.
#include <cmath>

#include <glm/geometric.hpp>

#include "actor/climb.hpp"
#include "col/col.hpp"
#include "game/angles.hpp"
#include "nav/detail/build.hpp"
#include "nav/detail/geometry.hpp"

namespace vorl::nav::detail {

namespace {

constexpr float step_dt = 1.0f / 30.0f;
constexpr float run_speed = 10.0f;
// Taken off before each move, so a jump from 9 m/s climbs about 1.47 m, less than the 1.62 m of
// the smooth curve.
constexpr float gravity_step = 0.8333f;  // 25 m/s² over one step
constexpr float fall_limit = 30.0f;
constexpr float jump_speed = 9.0f;
// Three seconds; a probe still without a landing by then has failed.
constexpr int flight_steps = 90;

// What a probe does on a wall: `Along` runs sideways under a tenth of gravity for up to 2 s, `Up`
// climbs for 0.6 s at the speed the climb curve gives.
enum class WallRun : std::uint8_t { None, Along, Up };

// The run-up of a jump: toward a wall (stopping when it is within reach) or a few steps on.
std::optional<glm::vec3> run_up(const col::MapCollision& collision, const ProbeInput& in) {
    glm::vec3 at = in.start;
    // One step at 10 m/s is a third of a metre, so a run-up covers at most 5.3 m toward a wall or
    // 1.7 m without one. The small downward part holds the body on the floor.
    const glm::vec3 move(in.direction.x / 3.0f, -0.05f, in.direction.z / 3.0f);
    const bool to_wall = in.wall_reach > 0.0f;
    for (int i = 0; i < (to_wall ? 16 : 5); ++i) {
        if (to_wall &&
            col::raycast(collision, at + glm::vec3(0.0f, 1.0f, 0.0f), in.direction, in.wall_reach))
            return at;
        const col::CapsuleMove m = col::move_capsule(collision, at, move, body_radius, body_height);
        // Blocked, or over an edge. A wall jump is given up, as the wall is still out of reach; a
        // plain jump leaves from `at`, the last point on the floor.
        if (horizontal_distance(m.feet, at) < 0.1f || !m.grounded) {
            if (to_wall) return std::nullopt;
            return at;
        }
        at = m.feet;
    }
    return at;
}

}  // namespace

// Steps the body until it stands at least min_distance from the start, and returns without setting
// an outcome when it gets stuck, goes too far, falls over 20 m or runs out of steps. A jump that
// touches down too soon is not over: the body runs on along `flight` from there, without jumping
// again.
Probe probe_move(const col::MapCollision& collision, const ProbeInput& in) {
    Probe out;
    glm::vec3 takeoff = in.start;
    if (in.jump) {
        const auto end = run_up(collision, in);
        if (!end) return out;
        takeoff = *end;
    }
    const glm::vec3 flight =
        in.jump && glm::dot(in.flight, in.flight) > 0.0f ? in.flight : in.direction;

    glm::vec3 pos = takeoff;
    glm::vec3 vel = in.direction * run_speed;
    float v = in.jump ? jump_speed : 0.0f;
    bool was_grounded = !in.jump;
    WallRun run = WallRun::None;
    glm::vec3 run_normal(0.0f);
    float timer = 0.0f;
    bool contact = false;
    glm::vec3 contact_normal(0.0f);
    float contact_time = 0.0f;
    bool run_used = false;
    bool ran_along = false;
    bool left_ground = false;

    for (int i = 0; i < flight_steps; ++i) {
        const float t = float(i) / 30.0f;

        float g = gravity_step;
        if (run == WallRun::None) {
            const glm::vec3 want = flight * run_speed;
            if (was_grounded) {
                // On the ground the velocity follows at once; in the air it changes by at most 1/3
                // m/s a step, so a turn worth 2 m/s takes six steps.
                vel = want;
            } else {
                glm::vec3 change = want - vel;
                const float len = glm::length(change);
                if (len > 1.0f / 3.0f) change *= (1.0f / 3.0f) / len;
                vel += change;
            }
        } else if (run == WallRun::Along) {
            const glm::vec3 tangent = flat_unit(flight - run_normal * glm::dot(flight, run_normal));
            // The 1.5 m/s into the wall keeps the contact alive; without it the run would end 0.15
            // s later. Once the timer is out the body slows to 5 m/s under full gravity, but the
            // run lasts while it touches the wall.
            vel = tangent * (timer > 0.0f ? run_speed : 5.0f) - run_normal * 1.5f;
            g = timer > 0.0f ? 0.08333f : gravity_step;
            timer -= step_dt;
        } else {
            vel = -run_normal * 1.5f;
            if (timer > 0.0f) {
                // 0.6 - timer is the time since the climb began. Gravity is left out because the
                // curve already gives the speed for this step.
                v = actor::curve_lookup(0.6f - timer);
                g = 0.0f;
            }
            timer -= step_dt;
        }

        v = std::max(v - g, -fall_limit);
        float dy = v / 30.0f;
        // Presses a grounded body down by at least 5 cm a step, so it follows a falling slope
        // instead of leaving it.
        if (v <= 0.0f && was_grounded) dy = std::min(dy, -0.05f);

        const glm::vec3 before = pos;
        const col::CapsuleMove m = col::move_capsule(
            collision, pos, glm::vec3(vel.x / 30.0f, dy, vel.z / 30.0f), body_radius, body_height);
        pos = m.feet;
        const float rise = pos.y - before.y;

        if (m.grounded) v = std::max(v, 0.0f);
        if (!m.grounded && v > 0.0f && rise < dy * 0.5f) v = 0.0f;   // head hit
        if (m.grounded && was_grounded && rise > 0.57f) return out;  // too high to walk up

        if (m.grounded) {
            run = WallRun::None;
            contact = false;
            run_used = false;
        } else if (m.hit_wall) {
            contact_normal = flat_unit(m.wall_normal);
            // Removes only the speed into the wall; speed along it or away from it stays.
            vel -= contact_normal * std::min(glm::dot(vel, contact_normal), 0.0f);
            contact = true;
            contact_time = t;
        }

        if (in.jump) {
            // A touch counts for 0.15 s, so a run survives four steps without contact but not
            // five.
            if (contact && t - contact_time <= 0.15f) {
                if (run == WallRun::None && !run_used) {
                    const float c = glm::dot(flight, contact_normal);
                    // c is -1 when heading straight at the wall and 0 when parallel to it. A body
                    // heading clearly away, or with floor less than half a metre below, starts no
                    // run.
                    if (c < 0.3f && !col::raycast(collision, pos + glm::vec3(0.0f, 0.05f, 0.0f),
                                                  glm::vec3(0.0f, -1.0f, 0.0f), 0.5f)) {
                        // Flight turned 0.35 rad toward a side wall gives c = -0.34 and a run
                        // along it; head-on gives -1 and a climb.
                        if (c >= -0.7f) {
                            run = WallRun::Along;
                            timer = 2.0f;
                            v = std::min(v, 2.0f);
                            ran_along = true;
                        } else {
                            run = WallRun::Up;
                            timer = 0.6f;
                            v = std::max(v, 3.0f);
                        }
                        // One wall run per flight: only touching the ground clears this, so a body
                        // that loses the wall cannot catch it again in the air.
                        run_used = true;
                        run_normal = contact_normal;
                    }
                }
            } else {
                run = WallRun::None;
            }
        }

        const float h = horizontal_distance(pos, in.start);
        if (h > in.max_distance || pos.y < in.start.y - 20.0f) return out;
        if (m.grounded && m.hit_wall && horizontal_distance(pos, before) < 0.1f) return out;
        // Tells a drop from a walk: link_node costs the two differently and tries jumps only after
        // a drop.
        if (!in.jump && !m.grounded) left_ground = true;
        if (h >= in.min_distance && m.grounded) {
            out.landing = pos;
            out.takeoff = takeoff;
            out.time = t;
            out.left_ground = left_ground;
            out.outcome = ran_along ? Outcome::WallRan : Outcome::Landed;
            return out;
        }
        was_grounded = m.grounded;
    }
    return out;
}

namespace {

// A horizontal direction turned about the vertical axis.
glm::vec3 turned(glm::vec3 d, float phi) {
    // A positive angle turns +x toward -z.
    const float c = std::cos(phi);
    const float s = std::sin(phi);
    return {d.x * c + d.z * s, 0.0f, -d.x * s + d.z * c};
}

// The node a probe landed on, unless it is the start node.
std::optional<std::uint32_t> landed_on(const Nav& nav, const Probe& p, std::uint32_t n) {
    if (p.outcome == Outcome::Failed) return std::nullopt;
    const auto t = node_at(nav, p.landing);
    if (!t || *t == n) return std::nullopt;
    return t;
}

}  // namespace

// Tries each direction from the cheapest move to the dearest and stops at the first that lands on
// another node. A drop is the exception: it is kept and the jumps are still tried, so one
// direction can give two links, even to the same node.
std::vector<Link> link_node(const Nav& nav, const col::MapCollision& collision, std::uint32_t n) {
    std::vector<Link> out;
    const glm::vec3 p = nav.nodes[n];
    // Every cost passed here is at least the straight distance between the nodes, so these links
    // add nothing to the shortfall find_islands measures. Only kick links carry a jump plan.
    auto add = [&](std::uint32_t t, LinkKind kind, float cost, glm::vec3 point, Aim aim) {
        out.push_back(Link{std::nullopt, t, cost, point, aim, kind});
    };
    for (int a = 0; a < 8; ++a) {
        const float theta = float(a) * 0.7853982f;
        const glm::vec3 dir(std::cos(theta), 0.0f, std::sin(theta));
        // A diagonal has to go √2 times as far as a straight direction before its landing counts.
        const float m = a % 2 == 0 ? 0.45f : 0.6363961f;

        // Walk: straight on, or off an edge (then the jumps are tried as well).
        const Probe walk = probe_move(collision, {p, dir, false, 0.0f, m, 6.5f, glm::vec3(0.0f)});
        if (const auto t = landed_on(nav, walk, n)) {
            const glm::vec3 q = nav.nodes[*t];
            const float d = glm::distance(p, q);
            if (!walk.left_ground) {
                add(*t, LinkKind::Walk, d, p, Aim{});
                continue;
            }
            // A drop of 2 m to a node 3 m away costs 3.3 + 1 + 1 = 5.3, against 3 for a walk.
            add(*t, LinkKind::Drop, d * 1.1f + 1.0f + 0.5f * std::max(p.y - q.y, 0.0f), p, Aim{});
        }

        // A plain jump, unless something is in the way at head height.
        if (!col::raycast(collision, p + glm::vec3(0.0f, 1.4f, 0.0f), dir, 1.0f)) {
            const Probe jump =
                probe_move(collision, {p, dir, true, 0.0f, m, 6.5f, glm::vec3(0.0f)});
            if (const auto t = landed_on(nav, jump, n)) {
                add(*t, LinkKind::Jump, 1.5f + 1.3f * glm::distance(p, nav.nodes[*t]), jump.takeoff,
                    Aim{});
                continue;
            }
        }

        // A jump off a wall ahead, on the straight directions only.
        if (a % 2 == 0 && col::raycast(collision, p + glm::vec3(0.0f, 1.0f, 0.0f), dir, 3.0f)) {
            const Probe wall =
                probe_move(collision, {p, dir, true, 2.0f, 0.45f, 6.5f, glm::vec3(0.0f)});
            if (const auto t = landed_on(nav, wall, n)) {
                add(*t, LinkKind::Jump, 4.0f + 1.5f * glm::distance(p, nav.nodes[*t]), wall.takeoff,
                    Aim{});
                continue;
            }
        }

        // Over a gap ahead: a run along a side wall.
        const glm::vec3 ahead = p + glm::vec3(0.9f * std::cos(theta), 0.5f, 0.9f * std::sin(theta));
        // The ray starts half a metre up, so floor down to 0.7 m below the node counts as no gap
        // and ends this direction.
        if (col::raycast(collision, ahead, glm::vec3(0.0f, -1.0f, 0.0f), 1.2f)) continue;
        bool made = false;
        for (const float s : {1.0f, -1.0f}) {
            const glm::vec3 side = turned(dir, s * (game::kPi / 2.0f));
            if (!col::raycast(collision, p + glm::vec3(0.0f, 1.0f, 0.0f), side, 4.0f)) continue;
            // Steers into the side wall by about 20 degrees, then by 12 if that does not land on a
            // node.
            for (const float phi : {s * 0.35f, s * 0.21f}) {
                const glm::vec3 flight = turned(dir, phi);
                const Probe run = probe_move(collision, {p, dir, true, 0.0f, m, 14.0f, flight});
                if (run.outcome != Outcome::WallRan) continue;
                if (const auto t = landed_on(nav, run, n)) {
                    // The run's time counts from the take-off, without the run-up; the aim is held
                    // 0.3 s past the landing.
                    add(*t, LinkKind::Jump, 1.5f * glm::distance(p, nav.nodes[*t]) + 6.0f,
                        run.takeoff, Aim{flight, run.time + 0.3f});
                    made = true;
                    break;
                }
            }
            if (made) break;
        }
    }
    return out;
}

}  // namespace vorl::nav::detail
