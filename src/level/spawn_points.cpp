/*
 * Picks the places where characters enter a map and tells which of them lies farthest from given
 * positions. Dummies whose names pass a prefix test become spawn points, with y and z swapped,
 * centimetres scaled to metres and a unit direction. If no name passes, the map's first dummy
 * stands in, so the list is empty only for a map without dummies.
 */
#include <cmath>
#include <limits>
#include <string_view>

#include "level/level.hpp"

namespace vorl::level {

namespace {

bool is_spawn_dummy(std::string_view name) {
    return name.starts_with("spawn") && !name.starts_with("spawn_npc");
}

}  // namespace

SpawnPoint spawn_point_of(const map::Dummy& d) {
    SpawnPoint p;
    p.position = glm::vec3(d.position.x, d.position.z, d.position.y) * 0.01f;
    const glm::vec3 dir(d.direction.x, d.direction.z, d.direction.y);
    const float r = 1.0f / std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // A zero direction makes r infinite and an overflowing length makes it 0; both take the fixed
    // -Z direction instead of a NaN or zero vector.
    p.direction = std::isfinite(r) && r > 0.0f ? dir * r : glm::vec3(0.0f, 0.0f, -1.0f);
    return p;
}

std::vector<SpawnPoint> collect_spawn_dummies(const std::vector<map::Dummy>& dummies) {
    std::vector<SpawnPoint> out;
    for (const map::Dummy& d : dummies)
        if (is_spawn_dummy(d.name)) out.push_back(spawn_point_of(d));
    return out;
}

std::vector<SpawnPoint> spawn_points(const Level& level) {
    std::vector<SpawnPoint> out = collect_spawn_dummies(level.map.dummies);
    if (out.empty() && !level.map.dummies.empty())
        out.push_back(spawn_point_of(level.map.dummies.front()));
    return out;
}

// Scores each point by the distance to its nearest position and keeps the highest score. The list
// of points must not be empty, since the first one is read unconditionally.
std::size_t farthest_point(const std::vector<SpawnPoint>& points,
                           const std::vector<glm::vec3>& positions) {
    const auto score = [&](const SpawnPoint& p) {
        float nearest = std::numeric_limits<float>::max();
        for (const glm::vec3& q : positions) {
            const glm::vec3 d = p.position - q;
            const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (!std::isnan(distance) && distance < nearest) nearest = distance;
        }
        return nearest;
    };
    std::size_t best = 0;
    float best_score = score(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        const float s = score(points[i]);
        // Ties go to the later point, so with no positions all scores are equal and the last index
        // is returned.
        if (!(s < best_score)) {
            best = i;
            best_score = s;
        }
    }
    return best;
}

}  // namespace vorl::level
