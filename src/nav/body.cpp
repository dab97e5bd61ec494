// The simulated character body at 60 Hz, and the replay of a scripted jump with it.
#include "nav/body.hpp"

#include <cmath>

#include <glm/geometric.hpp>

#include "actor/climb.hpp"
#include "col/col.hpp"
#include "game/angles.hpp"
#include "game/movement.hpp"
#include "nav/detail/build.hpp"
#include "nav/detail/geometry.hpp"

namespace vorl::nav {

using detail::flat_unit;
using detail::forward_of;

namespace {

using namespace game::movement;

// Seconds since the wall was touched; unbounded without a touch.
float since_contact(const Body& b) {
    // Infinity makes the "touched recently" tests fail without a contact and ends a wall run, with
    // no extra check.
    return b.contact ? b.time - b.contact->time : INFINITY;
}

}  // namespace

Body standing_body(glm::vec3 feet) {
    Body b;
    b.position = feet;
    return b;
}

// One step runs in a fixed order: timers, input, velocity for the state, the move, then contacts.
// A wall touched in the move is therefore first used by the next step's input.
void step_body(Body& b, const col::MapCollision& collision, float yaw, bool jump) {
    const glm::vec3 forward = forward_of(yaw);

    // Timers and state, before the input.
    bool free_now = true;
    // Tells the two busy states apart: a wall run clears both flags, a kick only free_now. A jump
    // press can thus leave a wall run but does nothing during a kick.
    bool not_running = true;
    if (b.state == Body::State::WallRun) {
        b.timer -= b.dt;
        // The run lasts as long as the wall is touched, not until the timer ends; an expired timer
        // only changes speed and gravity below.
        if (since_contact(b) > kWallTouch || b.grounded) {
            b.state = Body::State::Free;
        } else {
            free_now = false;
            not_running = false;
        }
    } else if (b.state == Body::State::Kick) {
        b.timer -= b.dt;
        const float landed_after = b.contact ? b.contact->time + 0.1f : 0.1f;
        if (b.timer <= 0.0f || (b.grounded && b.time > landed_after))
            b.state = Body::State::Free;
        else
            free_now = false;
    }

    if (jump) {
        if (free_now && b.grounded) {
            b.vertical_speed = kJumpSpeed;
            // Cleared at once, so this step already steers as in the air.
            b.grounded = false;
        } else if (b.contact && !b.grounded && (free_now || !not_running) &&
                   since_contact(b) < kWallTouch) {
            // The wall kick: up and away from the wall.
            const glm::vec3 n = b.contact->normal;
            b.state = Body::State::Kick;
            // The shorter time applies when the body faces the wall, within about 53 degrees of
            // straight on.
            b.timer = glm::dot(forward, n) < -0.6f ? 1.0f : 1.3333f;
            b.velocity = n * kKickAway;
            b.vertical_speed = kKickUp;
            // Uses up the touch, so it cannot give a second kick or start a wall run.
            b.contact.reset();
        }
    } else if (free_now && b.contact && !b.wall_run_used && !b.grounded &&
               since_contact(b) < 0.1f) {
        const glm::vec3 n = b.contact->normal;
        const float c = glm::dot(forward, n);
        // Needs a heading not turned clearly away from the wall, and no floor within 0.45 below
        // the feet; the ray starts 0.05 above them.
        if (c < 0.3f && !col::raycast(collision, b.position + glm::vec3(0.0f, 0.05f, 0.0f),
                                      glm::vec3(0.0f, -1.0f, 0.0f), 0.5f)) {
            b.state = Body::State::WallRun;
            b.wall_normal = n;
            if (c >= -0.7f) {
                b.along = true;
                b.timer = kSideWallRun;
                b.vertical_speed = std::min(b.vertical_speed, 2.0f);
            } else {
                b.along = false;
                b.timer = kUpWallRun;
                const float climb = actor::curve_lookup(0.0f);
                if (!std::isnan(climb)) b.vertical_speed = std::max(b.vertical_speed, climb);
            }
            // One wall run per flight; landing clears the flag.
            b.wall_run_used = true;
        }
    }

    float g = kGravity;
    switch (b.state) {
        case Body::State::Free: {
            const glm::vec3 target = forward * kRunSpeed;
            if (b.grounded) {
                b.velocity = target;
            } else {
                glm::vec3 change = target - b.velocity;
                // The change is limited as a vector, so its direction is kept. The division only
                // happens when len is above this limit.
                const float most = b.dt * kAirSteer;
                const float len = glm::length(change);
                if (len > most) change *= most / len;
                b.velocity += change;
            }
            break;
        }
        case Body::State::WallRun: {
            const glm::vec3 n = b.wall_normal;
            if (b.along) {
                const glm::vec3 tangent = flat_unit(forward - n * glm::dot(forward, n));
                // The small speed into the wall keeps the capsule touching it, which renews the
                // contact; without it the run would end after kWallTouch.
                b.velocity = tangent * (b.timer > 0.0f ? kRunSpeed : 5.0f) - n * 1.5f;
                g = b.timer > 0.0f ? kSideRunGravity : kGravity;
            } else {
                b.velocity = -n * 1.5f;
                if (b.timer > 0.0f) {
                    // The argument is the time since the run began. The timer first counts down in
                    // the next step, so the curve starts at 0.
                    b.vertical_speed = actor::curve_lookup(kUpWallRun - b.timer);
                    g = 0.0f;
                }
            }
            break;
        }
        case Body::State::Kick:
            break;
    }

    b.vertical_speed = std::max(b.vertical_speed - g * b.dt, -kFastestFall);
    float dy = b.dt * b.vertical_speed;
    // Presses a standing body down a little, so that the move finds the floor again.
    if (b.vertical_speed <= 0.0f && b.grounded) dy = std::min(dy, -0.05f);

    const float step_start = b.time;
    const float old_y = b.position.y;
    const col::CapsuleMove m = col::move_capsule(
        collision, b.position, glm::vec3(b.velocity.x * b.dt, dy, b.velocity.z * b.dt),
        detail::body_radius, detail::body_height);
    b.position = m.feet;
    const float rise = b.position.y - old_y;

    glm::vec3 wall(0.0f);
    if (m.hit_wall) {
        wall = flat_unit(m.wall_normal);
        // Removes only the part of the velocity that goes into the wall; motion along or away from
        // it stays.
        b.velocity -= wall * std::min(glm::dot(b.velocity, wall), 0.0f);
    }
    if (m.grounded) {
        b.vertical_speed = std::max(b.vertical_speed, 0.0f);
        b.wall_run_used = false;
        b.grounded = true;
    } else {
        if (m.hit_wall) b.contact = WallContact{wall, step_start};
        // Rising less than half the intended way counts as blocked: with dy 0.1, a rise of 0.04
        // stops the climb and 0.06 does not.
        if (b.vertical_speed > 0.0f && 0.5f * dy > rise) b.vertical_speed = 0.0f;  // head hit
        b.grounded = false;
    }
    b.time += b.dt;
}

JumpResult simulate_jump(const JumpPlan& plan, const col::MapCollision& collision, const Nav& nav,
                         std::span<const std::uint8_t> acceptable, glm::vec3 start) {
    Body b = standing_body(start);
    // With takeoff_step 10 and second_press_step 30, steps 0 to 10 use first_yaw and 11 to 30
    // second_yaw, with presses at 10 and 30.
    for (std::uint32_t i = 0; i <= plan.second_press_step; ++i) {
        const float yaw = i <= plan.takeoff_step ? plan.first_yaw : plan.second_yaw;
        step_body(b, collision, yaw, i == plan.takeoff_step || i == plan.second_press_step);
        // At the largest value ++i would wrap to 0 and the loop would never end.
        if (i == std::numeric_limits<std::uint32_t>::max()) break;
    }
    // Flies on without input for at most 180 steps, three seconds at 60 Hz.
    for (int more = 0; !b.grounded && more < 180; ++more) {
        step_body(b, collision, plan.second_yaw, false);
        if (b.position.y < start.y) return {};  // fell below the start: no landing above it
    }

    const auto landed = node_at(nav, b.position);
    if (!landed || !b.grounded) return {};
    const std::uint32_t c = *landed;
    const glm::vec3 target = nav.nodes[c];
    // The landing must be an accepted node at least 3 above the start. The failed result still
    // names the node reached.
    if (c >= acceptable.size() || acceptable[c] != 1 || target.y < start.y + 3.0f)
        return {false, c};

    // Runs towards the node for one second, aiming anew each step, to show that it can be reached
    // and stood on from the landing point.
    for (int i = 0; i < 60; ++i)
        step_body(b, collision, game::heading_to(b.position, target), false);
    const bool there = detail::horizontal_distance(b.position, target) < 0.8f && b.grounded &&
                       std::fabs(b.position.y - target.y) < 0.6f;
    return {there, c};
}

}  // namespace vorl::nav
