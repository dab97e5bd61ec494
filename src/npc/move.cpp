// NPC steering (run to a point along a graph path, patrol routes, orbits) and the frame's
// capsule move with gravity, knock-back and side-steps round what blocks the way.
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "bot/probes.hpp"
#include "game/angles.hpp"
#include "npc/detail/think.hpp"

namespace vorl::npc {

namespace {

using game::kPi;

// Height is ignored, so a waypoint on a slope or stair counts as reached by its horizontal
// distance alone.
float ground_distance(glm::vec3 a, glm::vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

std::string point_text(glm::vec3 p) {
    return engine::str("(", p.x, ", ", p.y, ", ", p.z, ")");
}

// Records the wish only; move() later turns the body and applies the speed. When the point is
// straight above, below or at pos, the direction is zero and the NPC stays put whatever the speed.
void aim_at(Brain& brain, glm::vec3 pos, glm::vec3 a, float speed) {
    const glm::vec3 d(a.x - pos.x, 0.0f, a.z - pos.z);
    const float len = glm::length(d);
    brain.move_dir = len > 0.0f ? d / len : glm::vec3(0.0f);
    brain.want_speed = speed;
    brain.turning = true;
    brain.want_yaw = game::heading_of(d);
}

// An empty result stands for both failures, no search and no path, and run_to reads it as "no
// route".
std::vector<glm::vec3> search_path(const nav::Nav& graph, glm::vec3 from, glm::vec3 to) {
    std::vector<glm::vec3> out;
    std::optional<nav::Search> search = nav::find_path(graph, from, to, false);
    if (!search) return out;
    std::uint64_t budget = nav::unlimited_budget;
    std::optional<std::vector<nav::Step>> steps = nav::astar(graph, *search, budget);
    if (!steps) return out;
    for (const nav::Step& s : *steps) out.push_back(graph.nodes[s.node]);
    return out;
}

glm::vec3 turned(glm::vec3 v, float degrees) {
    return game::yaw_rotation(glm::radians(degrees)) * v;
}

}  // namespace

// Leaves move_dir and want_speed alone, so an NPC can face one point while it goes on moving
// another way.
void turn_toward(Brain& brain, glm::vec3 pos, glm::vec3 point) {
    brain.turning = true;
    brain.want_yaw = game::heading_to(pos, point);
}

// Heads straight for the goal when there is no graph or the ground probe accepts the line, and
// otherwise follows the stored path. Meant to be called repeatedly: path and path_index carry over
// between calls, and run() counts repath_timer down.
void run_to(Brain& brain, const MoveWorld& world, glm::vec3 pos, glm::vec3 goal, float speed) {
    if (!world.nav || bot::ground_probe(world.collision, pos, goal)) {
        brain.path.clear();
        brain.no_path = false;
        return aim_at(brain, pos, goal, speed);
    }
    // A path in use is searched again once 0.6 s have passed, so it may trail a moving goal by
    // that long. An empty path is searched on every call, whatever the timer says.
    if (brain.repath_timer <= 0.0f || brain.path.empty()) {
        brain.path = search_path(*world.nav, pos, goal);
        brain.path_index = 0;
        brain.repath_timer = 0.6f;
        brain.no_path = brain.path.empty();
        if (brain.path.empty()) {
            // The line's texts are made only when it is printed: an NPC without a route asks
            // again every frame.
            if (engine::log_level() <= engine::LogLevel::Debug)
                engine::debug("", "t=", time_text(world.now),
                              " npc: ", log_text(brain.def ? brain.def->name : std::string()),
                              " no route ", point_text(pos), " -> ", point_text(goal));
            return aim_at(brain, pos, goal, speed);
        }
    }
    // Skips all leading nodes within 0.7 m in one call: with nodes 0.3, 0.6 and 2 m away, the
    // third is steered for.
    while (brain.path_index < brain.path.size() &&
           ground_distance(brain.path[brain.path_index], pos) < 0.7f)
        ++brain.path_index;
    // Past the last node, the rest of the way to the goal itself is a straight line.
    if (brain.path_index >= brain.path.size()) return aim_at(brain, pos, goal, speed);
    aim_at(brain, pos, brain.path[brain.path_index], speed);
}

void follow_route(Brain& brain, const MoveWorld& world, glm::vec3 pos) {
    // Stops at the last point, so route_index stays valid: with three points it ends at 2. The
    // path is cleared because it leads to the point just passed; run_to then searches at once
    // instead of waiting for its timer.
    while (brain.route_index + 1 < brain.route.size() &&
           ground_distance(brain.route[brain.route_index], pos) <= 2.5f) {
        ++brain.route_index;
        brain.path.clear();
    }
    if (brain.route_index < brain.route.size() &&
        ground_distance(brain.route[brain.route_index], pos) > 2.5f) {
        run_to(brain, world, pos, brain.route[brain.route_index],
               brain.def ? brain.def->speed : 0.0f);
        return;
    }
    // Reached with an empty route or within 2.5 m of the last point: the NPC halts.
    brain.want_speed = 0.0f;
}

void orbit(Brain& brain, glm::vec3 pos, glm::vec3 target, float speed) {
    glm::vec3 n(target.x - pos.x, 0.0f, target.z - pos.z);
    const float len = glm::length(n);
    n = len > 0.0f ? n / len : glm::vec3(0.0f);
    // The side vector is at right angles to the line to the target, and a tenth of that line is
    // mixed in to pull inward, since pure sideways steps would widen the circle. With the target
    // along -Z and orbit_sign 1, the NPC moves along (1, 0, -0.1), normalised, while facing the
    // target.
    const glm::vec3 side = brain.orbit_sign * glm::vec3(-n.z, 0.0f, n.x);
    const glm::vec3 sum = 0.1f * n + side;
    const float sl = glm::length(sum);
    brain.move_dir = sl > 0.0f ? sum / sl : glm::vec3(0.0f);
    brain.want_speed = speed;
    brain.turning = true;
    brain.want_yaw = game::heading_of(n);
}

// Turns first, so that root motion follows the new yaw, then settles speed, falling and push
// before the capsule is moved. A dead NPC neither turns nor walks but still falls and slides with
// its push.
void move(Brain& brain, Transform& place, const col::MapCollision& collision, float dt,
          bool has_dead, glm::vec3 root_motion) {
    const bool alive = !brain.dead && !has_dead;
    const float turn = brain.def ? sane_rate(brain.def->turn, 6.0f) : 6.0f;
    if (alive && brain.turning) {
        // The wrapped difference picks the shorter way round, and the clamp limits the step: 6
        // rad/s over 0.05 s allows 0.3 rad.
        const float max = turn * dt;
        const float e = game::wrap_angle(brain.want_yaw - brain.yaw);
        if (std::isfinite(e)) brain.yaw += std::clamp(e, -max, max);
    }

    const bool moving_anim =
        brain.action && brain.action->def && brain.action->def->movinganimation;
    // An action whose clip moves the body sets the walking goal to 0, as its root motion does the
    // travelling.
    float goal = 0.0f;
    if (brain.action)
        goal = alive && !moving_anim ? brain.want_speed : 0.0f;
    else
        goal = alive ? brain.want_speed : 0.0f;

    if (std::isfinite(brain.accel)) {
        // A negative or NaN acceleration would give the clamp swapped bounds: take it as instant.
        const float accel = sane_rate(brain.accel, INFINITY);
        // At 10 m/s2 and 0.05 s the speed changes by at most 0.5 m/s, never past the goal. An
        // infinite step goes straight to the goal.
        const float step = accel * dt;
        brain.speed +=
            std::isfinite(step) ? std::clamp(goal - brain.speed, -step, step) : goal - brain.speed;
    } else {
        brain.speed = goal;
    }

    const glm::vec3 walk = alive ? brain.speed * brain.move_dir : glm::vec3(0.0f);
    glm::vec3 root(0.0f);
    if (!brain.dead && moving_anim) root = game::yaw_rotation(brain.yaw) * root_motion;
    if (!brain.grounded) brain.fall_speed -= 25.0f * dt;
    // Root motion is already a distance for this frame, so only the walk, push and fall speeds are
    // multiplied by dt.
    const glm::vec3 displacement =
        root + dt * (walk + brain.push) + glm::vec3(0.0f, dt * brain.fall_speed, 0.0f);
    // Push fades by a factor of 0.7 at 0.05 s. The floor of 0 stops a step longer than 1/6 s from
    // reversing it.
    brain.push *= std::max(1.0f - 6.0f * dt, 0.0f);

    const float radius = std::min(brain.def ? brain.def->radius : 0.3f, 0.6f);
    const float height = std::min(brain.def ? brain.def->height : 1.5f, 2.0f);
    const glm::vec3 start = place.translation;
    col::CapsuleMove result = col::move_capsule(collision, start, displacement, radius, height);
    const float wanted = std::hypot(displacement.x, displacement.z);
    // Tried only by an NPC that means to walk and got less than 30 % of its way. Each try starts
    // again from the old position, smallest angles first, and needs half the way: of 0.2 m wanted,
    // below 0.06 m starts the search and 0.1 m ends it. If no angle manages that, the first result
    // stands.
    if (goal > 0.0f && ground_distance(result.feet, start) < 0.3f * wanted) {
        for (const float degrees : {30.0f, -30.0f, 60.0f, -60.0f, 90.0f, -90.0f}) {
            const col::CapsuleMove side =
                col::move_capsule(collision, start, turned(displacement, degrees), radius, height);
            if (ground_distance(side.feet, start) >= 0.5f * wanted) {
                result = side;
                break;
            }
        }
    }
    place.translation = result.feet;
    brain.grounded = result.grounded;
    // Clears downward speed only, so a launch from the ground keeps its upward speed.
    if (brain.grounded && brain.fall_speed < 0.0f) brain.fall_speed = 0.0f;
    place.rotation = game::yaw_rotation(brain.yaw);
}

}  // namespace vorl::npc
