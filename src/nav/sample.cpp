// Floor sampling: every cell of a column probed with rays straight down, each starting 5 cm
// under the last surface found, so that stacked floors all give their sample.
#include <cmath>

#include "col/col.hpp"
#include "nav/detail/build.hpp"

namespace vorl::nav::detail {

std::vector<Sample> sample_column(const col::MapCollision& collision, const Grid& grid,
                                  std::uint64_t column) {
    std::vector<Sample> out;
    const float x = grid.min.x + (float(column) + 0.5f) * 0.5f;
    const glm::vec3 down(0.0f, -1.0f, 0.0f);
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    for (std::int32_t r = std::max(grid.row_begin, 0); r < std::min(grid.row_end, grid.nz); ++r) {
        const float z = grid.min.z + (float(r) + 0.5f) * 0.5f;
        float top = grid.max_y + 1.0f;
        for (;;) {
            // Every ray ends 1 m below the box.
            const auto hit =
                col::raycast(collision, glm::vec3(x, top, z), down, top - grid.min.y + 1.0f);
            if (!hit) break;
            const glm::vec3 h = hit->point;
            // Far from the origin 5 cm can be below a float's step; then one step down.
            const float next = h.y - 0.05f;
            top = next < top ? next : std::nextafter(top, -INFINITY);
            if (hit->normal.y < col::walkable) continue;  // too steep to stand on
            const col::CapsuleMove rest =
                col::move_capsule(collision, h + glm::vec3(0.0f, 0.03f, 0.0f),
                                  glm::vec3(0.0f, -0.1f, 0.0f), body_radius, body_height);
            if (!rest.grounded || !(std::fabs(rest.feet.y - h.y) < 0.08f)) continue;
            if (col::raycast(collision, h + glm::vec3(0.0f, 0.02f, 0.0f), up, body_height))
                continue;  // no head room
            out.push_back({std::uint32_t(r), rest.feet});
        }
    }
    return out;
}

}  // namespace vorl::nav::detail
