#pragma once
// Small bits of map geometry in metres, Y up, for the collision tests.
#include <vector>

#include <glm/geometric.hpp>

#include "col/col.hpp"

namespace vorl::col::test {

using V = glm::vec3;

// Two triangles over the corners in order.
inline void quad(std::vector<Face>& f, V a, V b, V c, V d) {
    f.push_back({a, b, c});
    f.push_back({a, c, d});
}

// A horizontal square at height y.
inline void floor_at(std::vector<Face>& f, float y, float x0, float z0, float x1, float z1) {
    quad(f, V(x0, y, z0), V(x1, y, z0), V(x1, y, z1), V(x0, y, z1));
}

// A wall in the plane x = x0 from z0 to z1, y0 to y1 (zero thickness).
inline void wall_x(std::vector<Face>& f, float x0, float z0, float z1, float y0, float y1) {
    quad(f, V(x0, y0, z0), V(x0, y0, z1), V(x0, y1, z1), V(x0, y1, z0));
}

// A closed box.
inline void box(std::vector<Face>& f, V lo, V hi) {
    floor_at(f, lo.y, lo.x, lo.z, hi.x, hi.z);
    floor_at(f, hi.y, lo.x, lo.z, hi.x, hi.z);
    wall_x(f, lo.x, lo.z, hi.z, lo.y, hi.y);
    wall_x(f, hi.x, lo.z, hi.z, lo.y, hi.y);
    quad(f, V(lo.x, lo.y, lo.z), V(hi.x, lo.y, lo.z), V(hi.x, hi.y, lo.z), V(lo.x, hi.y, lo.z));
    quad(f, V(lo.x, lo.y, hi.z), V(hi.x, lo.y, hi.z), V(hi.x, hi.y, hi.z), V(lo.x, hi.y, hi.z));
}

// A floor made of a grid of 1 m cells, each two triangles, so that rays meet shared edges.
inline void tiled_floor(std::vector<Face>& f, float y, int cells) {
    for (int i = -cells; i < cells; ++i)
        for (int j = -cells; j < cells; ++j)
            floor_at(f, y, float(i), float(j), float(i + 1), float(j + 1));
}

}  // namespace vorl::col::test
