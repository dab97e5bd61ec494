#pragma once
// Small collision fixtures for the navigation tests (metres, Y up) and hand-made graphs.
#include <initializer_list>
#include <vector>

#include "col/col.hpp"
#include "col/shapes.hpp"
#include "nav/nav.hpp"

namespace vorl::nav::test {

using col::test::V;
using Faces = std::vector<col::Face>;

inline col::MapCollision collision_of(const Faces& faces) {
    return col::build(faces);
}

// A square of open floor at height 0, `half` metres each way from the origin.
inline Faces open_floor(float half) {
    Faces f;
    col::test::floor_at(f, 0.0f, -half, -half, half, half);
    return f;
}

// Grid origin and box for a build over the fixture: the floor's square, `top` high.
struct Area {
    glm::vec3 min;
    glm::vec3 max;
};
inline Area area(float half, float top) {
    return {V(-half, 0.0f, -half), V(half, top, half)};
}

// A hand-made graph: nodes at the given points, each in the bucket of its own cell.
inline Nav graph_of(std::initializer_list<V> points) {
    Nav nav;
    for (const V p : points) {
        const auto i = std::uint32_t(nav.nodes.size());
        nav.nodes.push_back(p);
        nav.buckets[cell_of(nav, p)].push_back(i);
    }
    nav.links.resize(nav.nodes.size());
    nav.has_blocked.assign(nav.nodes.size(), 0);
    return nav;
}

// A link whose cost is the straight distance, or `cost` when given.
inline void link(Nav& nav, std::uint32_t from, std::uint32_t to, float cost = -1.0f,
                 LinkKind kind = LinkKind::Walk) {
    const float d =
        std::sqrt((nav.nodes[from].x - nav.nodes[to].x) * (nav.nodes[from].x - nav.nodes[to].x) +
                  (nav.nodes[from].y - nav.nodes[to].y) * (nav.nodes[from].y - nav.nodes[to].y) +
                  (nav.nodes[from].z - nav.nodes[to].z) * (nav.nodes[from].z - nav.nodes[to].z));
    nav.links[from].push_back(
        Link{std::nullopt, to, cost < 0.0f ? d : cost, nav.nodes[from], Aim{}, kind});
}

}  // namespace vorl::nav::test
