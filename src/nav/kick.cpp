// The kick-link search: for a floor that no walk, drop or jump reaches, a run from the main area
// at a wall, a jump, a climb and a kick off the wall that lands on it.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "col/col.hpp"
#include "game/angles.hpp"
#include "nav/body.hpp"
#include "nav/detail/build.hpp"
#include "nav/detail/geometry.hpp"

namespace vorl::nav {

// Works backward from a landing at p. One of 16 rays, 22.5 degrees apart, looks for a wall, and
// the kick point is then set w metres from p along the wall's normal, 0.35 m short of its face.
// Only a steep wall met within about 37 degrees of head-on passes, because the kick leaves along
// the normal and not along the ray.
std::optional<WallProbe> probe_ring(const col::MapCollision& collision, glm::vec3 p, int k) {
    const glm::vec3 f = detail::forward_of(float(k) * game::kTwoPi / 16.0f);
    const auto hit = col::raycast(collision, p + glm::vec3(0.0f, 1.0f, 0.0f), f, 6.0f);
    if (!hit) return std::nullopt;
    const glm::vec3 n = hit->normal;
    if (!(std::fabs(n.y) <= 0.2f)) return std::nullopt;
    const glm::vec3 m = detail::flat_unit(n);
    if (!(-glm::dot(f, m) >= 0.8f)) return std::nullopt;

    const float w = detail::flat_dot(p - hit->point, m) - 0.35f;
    // At 3 m/s away from the wall this range means a flight of 0.56 to 1 s. The rise 14a - 12.5a²
    // peaks at 0.56 s, so the body is at its highest point or already falling when it gets to p.
    if (!(w >= 1.68f && w <= 3.0f)) return std::nullopt;
    const float a = w / 3.0f;  // the flight time
    glm::vec3 kick = p - m * w;
    // The kick point lies as far below p as the flight climbs: 1.5 m for w = 3, 3.92 m for w =
    // 1.68.
    kick.y = p.y - (14.0f * a - 12.5f * a * a);

    // The flight of a kick off the wall (3 m/s away from it, 14 m/s up) must be clear.
    auto at = [&](float s) {
        return glm::vec3(kick.x + 3.0f * m.x * s, kick.y + 0.9f + 14.0f * s - 12.5f * s * s,
                         kick.z + 3.0f * m.z * s);
    };
    // Twelve straight rays stand in for the curve, 0.9 m above the feet; for w = 3 each spans 0.25
    // m of ground.
    for (int j = 0; j < 12; ++j) {
        const glm::vec3 q0 = at(float(j) * a / 12.0f);
        const glm::vec3 q1 = at(float(j + 1) * a / 12.0f);
        if (col::raycast(collision, q0, q1 - q0, glm::distance(q0, q1))) return std::nullopt;
    }
    return WallProbe{m, kick};
}

}  // namespace vorl::nav

namespace vorl::nav::detail {

// Pairs each usable wall around the node with up to four start nodes, so at most 64 attempts come
// back. They are geometric guesses only, which try_kick has to simulate. `stranded` is indexed by
// node number.
std::vector<KickAttempt> kick_attempts(const Nav& nav, const col::MapCollision& collision,
                                       std::span<const std::uint8_t> stranded, std::uint32_t node) {
    std::vector<KickAttempt> out;
    const glm::vec3 d = nav.nodes[node];
    struct Candidate {
        float score;
        std::uint32_t node;
    };
    std::vector<Candidate> candidates;
    for (int k = 0; k < 16; ++k) {
        const auto probe = probe_ring(collision, d, k);
        if (!probe) continue;
        const glm::vec3 p = probe->kick_point;
        const glm::vec3 n = probe->normal;
        candidates.clear();
        // Cells are half a metre wide, so 12 of them match the 6 m limit on `along`.
        for_nodes_near(nav, cell_of(nav, p), 12, [&](std::uint32_t j) {
            if (stranded[j]) return;
            const glm::vec3 q = nav.nodes[j];
            const float below = p.y - q.y;
            if (!(below >= 0.8f && below <= 4.8f)) return;
            const float along = n.x * (q.x - p.x) + n.z * (q.z - p.z);
            if (!(along >= 1.0f && along <= 6.0f)) return;
            // Keeps the start within about 37 degrees of the wall's normal, so the run meets the
            // wall steeply enough to climb it.
            if (!(along >= 0.8f * horizontal_distance(p, q))) return;
            candidates.push_back({std::fabs(3.0f - along), j});
        });
        // Starts about 3 m out from the wall come first. Equal scores keep the order in which the
        // nodes were visited, so the four taken do not depend on the sort.
        std::stable_sort(
            candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return total_less(a.score, b.score); });
        for (std::size_t i = 0; i < std::min<std::size_t>(candidates.size(), 4); ++i)
            out.push_back({node, candidates[i].node, *probe});
    }
    return out;
}

namespace {

// The plan must land on a stranded node from b's exact point and from eight points 2.5 cm
// around it; the exact landing is the link's target.
std::optional<std::uint32_t> validate(const JumpPlan& plan, const Nav& nav,
                                      const col::MapCollision& collision,
                                      std::span<const std::uint8_t> stranded, glm::vec3 b) {
    const JumpResult exact = simulate_jump(plan, collision, nav, stranded, b);
    if (!exact.success || !exact.node) return std::nullopt;
    for (int i = 0; i < 8; ++i) {
        const float angle = float(i) * 0.7853982f;
        const glm::vec3 at =
            b + glm::vec3(0.025f * std::cos(angle), 0.0f, 0.025f * std::sin(angle));
        // A shifted start only has to succeed; its landing node is not compared with the exact
        // one.
        if (!simulate_jump(plan, collision, nav, stranded, at).success) return std::nullopt;
    }
    return exact.node;
}

// The state try_kick waits for before it tries kicks; a wall run with `along` set ends that try
// instead.
bool wall_climbing(const Body& b) {
    return b.state == Body::State::WallRun && !b.along;
}

}  // namespace

// Steps a body from b toward the wall and branches off copies of it: one per take-off step, one
// per steering offset, one per kick step. The first plan that passes validate becomes the link, so
// the search order decides which one is kept.
std::optional<Link> try_kick(const Nav& nav, const col::MapCollision& collision,
                             std::span<const std::uint8_t> stranded, const KickAttempt& attempt) {
    const glm::vec3 d = nav.nodes[attempt.node];
    const glm::vec3 b = nav.nodes[attempt.from];
    const glm::vec3 p = attempt.probe.kick_point;
    const glm::vec3 n = attempt.probe.normal;
    const float yaw = std::atan2(b.x - p.x, b.z - p.z);

    // The take-off at step j with each steering offset; the kick step is where the predicted
    // landing of a kick comes within 1 m of the node.
    auto take_off = [&](const Body& w, std::uint32_t j) -> std::optional<Link> {
        // The jump takes the place of running step j on a copy, so the run in `w` can go on if
        // this take-off fails.
        Body jumped = w;
        step_body(jumped, collision, yaw, true);
        for (const float s : {0.0f, 0.4f, -0.4f}) {
            const float steer = yaw + s;
            Body flying = jumped;
            std::uint32_t k = j;
            bool gave_up = false;
            while (!wall_climbing(flying)) {
                if ((flying.state == Body::State::WallRun && flying.along) || flying.grounded ||
                    k >= j + 70) {
                    gave_up = true;
                    break;
                }
                step_body(flying, collision, steer, false);
                ++k;
            }
            if (gave_up || flying.grounded) continue;
            for (;;) {
                // From here k is the step about to be taken: a copy tries it with the kick, and
                // `flying` takes it without when that fails. The limit of 70 steps after j covers
                // the climb and the wait together.
                ++k;
                if (k >= j + 70) break;
                Body kicked = flying;
                step_body(kicked, collision, steer, true);
                if (kicked.state == Body::State::Kick) {
                    const glm::vec3 at = kicked.position;
                    // Solves 14t - 12.5t² = d.y - at.y for the later root, the one on the way
                    // down. A node 1.5 m up gives q = 121 and t = (11 + 14) / 25 = 1 s. Above 3.92
                    // m q is negative: the kick cannot rise that far.
                    const float q = 196.0f - 50.0f * (d.y - at.y);
                    if (q >= 0.0f) {
                        const float t = (std::sqrt(q) + 14.0f) / 25.0f;
                        const glm::vec3 lands(at.x + kicked.velocity.x * t, 0.0f,
                                              at.z + kicked.velocity.z * t);
                        if (horizontal_distance(lands, d) < 1.0f) {
                            const JumpPlan plan{yaw, steer, j, k};
                            // Validation runs up to nine full simulations, so it comes after the
                            // cheap landing estimate.
                            if (const auto c = validate(plan, nav, collision, stranded, b)) {
                                return Link{plan, *c,    glm::distance(b, nav.nodes[*c]) + 10.0f,
                                            b,    Aim{}, LinkKind::Kick};
                            }
                        }
                    }
                }
                step_body(flying, collision, steer, false);
                if (flying.grounded) break;
            }
        }
        return std::nullopt;
    };

    Body w = standing_body(b);
    for (std::uint32_t j = 0; j < 30; ++j) {
        const float g = flat_dot(w.position - p, n);
        if (j % 2 == 0 && g >= 0.5f && g <= 2.2f) {
            if (auto link = take_off(w, j)) return link;
        }
        step_body(w, collision, yaw, false);
        // Past the kick point or off the floor, no later step can be a take-off.
        if (g < 0.0f || !w.grounded) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace vorl::nav::detail
