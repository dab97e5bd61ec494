// The ray cast: nearest face along a ray, from either side.
#include <cmath>

#include "col/tree.hpp"

namespace vorl::col {

namespace {

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Slack on the barycentric test, so that a ray through the shared edge of two faces cannot slip
// between them through rounding.
constexpr float edge_slack = 1e-5f;

}  // namespace

std::optional<RayHit> raycast(const MapCollision& collision, glm::vec3 origin, glm::vec3 direction,
                              float max_distance) {
    if (!collision.tree || !finite(origin) || !finite(direction)) return std::nullopt;
    // Written as a negation so that NaN is refused along with negative values; zero and infinity
    // pass.
    if (!(max_distance >= 0.0f)) return std::nullopt;
    // Finite components can still overflow when squared, so the length is tested again. With a
    // unit direction, each `t` below is a distance in metres.
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
    const glm::vec3 dir = direction / len;

    const Tree& tree = *collision.tree;
    // Each accepted hit lowers this limit, so a later face must be at least as near to replace it.
    float best = max_distance;
    const Tri* hit = nullptr;
    traverse(tree, origin, dir, glm::vec3(0.0f), best,
             [&](std::uint32_t first, std::uint32_t count) {
                 for (std::uint32_t i = first; i < first + count; ++i) {
                     const Tri& tri = tree.tris[i];
                     const glm::vec3 e1 = tri.b - tri.a;
                     const glm::vec3 e2 = tri.c - tri.a;
                     const glm::vec3 p = glm::cross(dir, e2);
                     // The sign tells which side the ray comes from. Only the magnitude is tested,
                     // which is what lets both sides be hit.
                     const float det = glm::dot(e1, p);
                     if (std::fabs(det) < 1e-20f) continue;  // parallel to the face
                     const float inv = 1.0f / det;
                     const glm::vec3 s = origin - tri.a;
                     // `u` and `v` are the weights of corners b and c, and a has the rest: u =
                     // 0.25, v = 0.25 leaves 0.5 for a. A point is inside when none of the three
                     // is negative, give or take the slack.
                     const float u = glm::dot(s, p) * inv;
                     if (u < -edge_slack || u > 1.0f + edge_slack) continue;
                     const glm::vec3 q = glm::cross(s, e1);
                     const float v = glm::dot(dir, q) * inv;
                     if (v < -edge_slack || u + v > 1.0f + edge_slack) continue;
                     const float t = glm::dot(e2, q) * inv;
                     // Faces behind the origin give a negative `t`. A hit exactly at the maximum
                     // distance counts, and of equal hits the last one visited stays.
                     if (t >= 0.0f && t <= best) {
                         best = t;
                         hit = &tri;
                     }
                 }
             });
    if (!hit) return std::nullopt;

    RayHit out;
    out.distance = best;
    out.point = origin + dir * best;
    out.normal = glm::dot(hit->n, dir) > 0.0f ? -hit->n : hit->n;
    return out;
}

}  // namespace vorl::col
