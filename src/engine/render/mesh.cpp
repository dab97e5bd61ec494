/*
 * Generates simple triangle shapes and checks, measures or smooths mesh data handed in. Each
 * builder starts from an empty MeshData and appends position, normal and first UV together through
 * add_vertex. It then adds indices wound counter-clockwise as seen from the side the normal points
 * to; the sphere alone writes none and relies on vertex order. The functions share no state.
 * compute_smooth_normals reads positions through the indices without a range check, so outside
 * data should pass validate first.
 */
#include "engine/render/mesh.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

#include "engine/log.hpp"

namespace engine::render {

Result<> validate(const MeshData& m) {
    const size_t n = m.positions.size();
    auto check = [&](size_t size, const char* what) -> Result<> {
        // Zero means the attribute is absent, so only a non-empty array of another length is an
        // error.
        if (size != 0 && size != n)
            return invalid_data(str("mesh has ", n, " positions but ", size, " ", what));
        return {};
    };
    // All six checks run while the list is built; the first failure in this order is the one
    // reported.
    for (auto r : {check(m.normals.size(), "normals"), check(m.uv0.size(), "UV0 coordinates"),
                   check(m.uv1.size(), "UV1 coordinates"), check(m.colors.size(), "colours"),
                   check(m.joints.size(), "joint indices"), check(m.weights.size(), "weights")})
        if (!r) return r;
    // The lengths have passed by now, so comparing emptiness is enough to prove that both arrays
    // exist or neither does.
    if (m.joints.empty() != m.weights.empty())
        return invalid_data("mesh has joint indices without weights or the reverse");
    // With no positions n is 0, so even index 0 is rejected.
    for (uint32_t i : m.indices)
        if (i >= n) return invalid_data(str("mesh index ", i, " beyond ", n, " vertices"));
    return {};
}

Aabb bounds(const MeshData& m) {
    if (m.positions.empty()) return {};
    // Starting from the first position rather than a zero box keeps the origin out of the bounds
    // of a mesh that lies away from it.
    Aabb b{m.positions[0], m.positions[0]};
    for (const glm::vec3& p : m.positions) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

void compute_smooth_normals(MeshData& m) {
    m.normals.assign(m.positions.size(), glm::vec3(0.0f));
    const size_t count = m.indices.empty() ? m.positions.size() : m.indices.size();
    // Gives indexed and unindexed meshes one loop: without indices, corner i is simply vertex i.
    auto at = [&](size_t i) { return m.indices.empty() ? uint32_t(i) : m.indices[i]; };
    // Adding 2 to i, instead of subtracting from the unsigned count, avoids wrapping on an empty
    // mesh; one or two leftover corners are ignored.
    for (size_t i = 0; i + 2 < count; i += 3) {
        const uint32_t a = at(i), b = at(i + 1), c = at(i + 2);
        // Left unnormalised on purpose: the cross product's length is twice the triangle's area,
        // so large faces pull a shared vertex's normal more than small ones.
        const glm::vec3 n =
            glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        m.normals[a] += n;
        m.normals[b] += n;
        m.normals[c] += n;
    }
    for (glm::vec3& n : m.normals) {
        const float len = glm::length(n);
        // A vertex that no triangle uses, or whose faces cancel out, has a zero sum; it gets +Y
        // instead of a division by zero.
        n = len > 0.0f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
}

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Growing the three arrays in step keeps their lengths equal, as validate demands.
void add_vertex(MeshData& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uv0.push_back(uv);
}

}  // namespace

MeshData quad(glm::vec2 size) {
    const glm::vec2 h = size * 0.5f;
    MeshData m;
    const glm::vec3 n(0, 0, 1);
    // V is 1 at the bottom edge because V runs down the image while Y runs up.
    add_vertex(m, {-h.x, -h.y, 0}, n, {0, 1});
    add_vertex(m, {h.x, -h.y, 0}, n, {1, 1});
    add_vertex(m, {h.x, h.y, 0}, n, {1, 0});
    add_vertex(m, {-h.x, h.y, 0}, n, {0, 0});
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

MeshData cuboid(glm::vec3 size) {
    const glm::vec3 h = size * 0.5f;
    MeshData m;
    // Each face: normal, and two axes u, v spanning it so that u x v = normal.
    const std::array<std::array<glm::vec3, 3>, 6> faces = {{
        {glm::vec3(1, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0)},
        {glm::vec3(-1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)},
        {glm::vec3(0, 1, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, -1)},
        {glm::vec3(0, -1, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1)},
        {glm::vec3(0, 0, 1), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)},
        {glm::vec3(0, 0, -1), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0)},
    }};
    for (const auto& [n, u, v] : faces) {
        const uint32_t base = uint32_t(m.positions.size());
        // The axes are unit vectors, so multiplying by h picks one half extent each. For size (2,
        // 4, 6), h is (1, 2, 3) and the +X face has c (1, 0, 0), du (0, 0, -3), dv (0, 2, 0),
        // making its first corner (1, -2, 3).
        const glm::vec3 c = n * h, du = u * h, dv = v * h;
        add_vertex(m, c - du - dv, n, {0, 1});
        add_vertex(m, c + du - dv, n, {1, 1});
        add_vertex(m, c + du + dv, n, {1, 0});
        add_vertex(m, c - du + dv, n, {0, 0});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
    }
    return m;
}

MeshData capsule(float radius, float half_length, uint32_t rings, uint32_t segments) {
    // At least one ring keeps the division by rings valid, and three segments are the fewest that
    // enclose a volume.
    rings = std::max(rings, 1u);
    segments = std::max(segments, 3u);
    MeshData m;
    // Latitude rows: the top hemisphere (rings + 1 rows), then the bottom one, sharing nothing.
    const uint32_t rows = 2 * (rings + 1);
    for (uint32_t r = 0; r < rows; ++r) {
        const bool top = r <= rings;
        const float t = top ? float(r) / float(rings) : float(r - rings - 1) / float(rings);
        // Both halves have a row at the equator. With 8 rings, row 8 (top, t = 1) and row 9
        // (bottom, t = 0) both get phi = pi/2 and differ only in y_off, so the strip between them
        // forms the straight wall.
        const float phi = top ? t * kPi * 0.5f : kPi * 0.5f + t * kPi * 0.5f;  // from +Y down
        const float y_off = top ? half_length : -half_length;
        // The last column repeats the first one's place with U = 1 instead of 0, so the texture
        // does not run backwards across the closing segment.
        for (uint32_t s = 0; s <= segments; ++s) {
            const float theta = float(s) / float(segments) * 2.0f * kPi;
            const glm::vec3 n(std::sin(phi) * std::sin(theta), std::cos(phi),
                              std::sin(phi) * std::cos(theta));
            add_vertex(m, n * radius + glm::vec3(0, y_off, 0), n,
                       {float(s) / float(segments), float(r) / float(rows - 1)});
        }
    }
    const uint32_t stride = segments + 1;
    for (uint32_t r = 0; r + 1 < rows; ++r) {
        for (uint32_t s = 0; s < segments; ++s) {
            const uint32_t a = r * stride + s, b = a + stride;
            // At the poles a whole row falls on one point, so one triangle of each cell there has
            // practically no area.
            m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    return m;
}

MeshData annulus(float inner_radius, float outer_radius, uint32_t segments) {
    segments = std::max(segments, 3u);
    MeshData m;
    for (uint32_t s = 0; s <= segments; ++s) {
        const float a = float(s) / float(segments) * 2.0f * kPi;
        const glm::vec3 d(std::cos(a), std::sin(a), 0);
        const glm::vec2 uv_o = glm::vec2(d.x, -d.y) * 0.5f + 0.5f;
        // Scaling by inner over outer lays the texture flat across the ring: with radii 1 and 2
        // the factor is 0.25, so the inner vertex at angle 0 gets (0.75, 0.5). The outer radius
        // must not be zero.
        const glm::vec2 uv_i = glm::vec2(d.x, -d.y) * (0.5f * inner_radius / outer_radius) + 0.5f;
        add_vertex(m, d * outer_radius, {0, 0, 1}, uv_o);
        add_vertex(m, d * inner_radius, {0, 0, 1}, uv_i);
    }
    for (uint32_t s = 0; s < segments; ++s) {
        // Vertices alternate outer, inner, so outer ones are even and inner ones odd.
        const uint32_t o = 2 * s, i = o + 1, o2 = o + 2, i2 = o + 3;
        m.indices.insert(m.indices.end(), {i, o, o2, i, o2, i2});
    }
    return m;
}

MeshData ico_sphere(float radius, uint32_t subdivisions) {
    // Each step multiplies the faces by four: 20 become 80 after one and 81920 after six, which
    // the cap makes the maximum.
    subdivisions = std::min(subdivisions, 6u);
    // The golden ratio makes all twenty triangles of the starting icosahedron equilateral.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<glm::vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (glm::vec3& p : v) p = glm::normalize(p);
    std::vector<glm::uvec3> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                 {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                 {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                 {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (uint32_t s = 0; s < subdivisions; ++s) {
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> mid;
        auto middle = [&](uint32_t a, uint32_t b) {
            // Two neighbouring faces name their shared edge in opposite directions; ordering the
            // pair lets both find the same midpoint.
            const auto key = std::minmax(a, b);
            auto it = mid.find(key);
            if (it != mid.end()) return it->second;
            // Normalising pushes the midpoint out to the unit sphere; without it, subdividing
            // would only split the flat faces.
            v.push_back(glm::normalize(v[a] + v[b]));
            return mid[key] = uint32_t(v.size() - 1);
        };
        std::vector<glm::uvec3> next;
        for (const glm::uvec3& tri : f) {
            const uint32_t a = middle(tri.x, tri.y);
            const uint32_t b = middle(tri.y, tri.z);
            const uint32_t c = middle(tri.z, tri.x);
            // Three corner triangles and the middle one, all keeping the parent's winding, on
            // which the outward face normals below depend.
            next.push_back({tri.x, a, c});
            next.push_back({tri.y, b, a});
            next.push_back({tri.z, c, b});
            next.push_back({a, b, c});
        }
        f = std::move(next);
    }
    // Flat shading: three vertices of its own for each face, all with the face normal.
    MeshData m;
    for (const glm::uvec3& tri : f) {
        const glm::vec3 a = v[tri.x], b = v[tri.y], c = v[tri.z];
        const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
        for (const glm::vec3& p : {a, b, c}) {
            const glm::vec2 uv(0.5f + std::atan2(p.z, p.x) / (2.0f * kPi),
                               0.5f - std::asin(std::clamp(p.y, -1.0f, 1.0f)) / kPi);
            add_vertex(m, p * radius, n, uv);
        }
    }
    return m;
}

MeshData cylinder(float radius, float height, uint32_t segments) {
    segments = std::max(segments, 3u);
    MeshData m;
    const float h = height * 0.5f;
    for (uint32_t s = 0; s <= segments; ++s) {
        const float a = float(s) / float(segments) * 2.0f * kPi;
        // The wall's normals are horizontal, so the caps below need rim vertices of their own to
        // keep the edge sharp.
        const glm::vec3 n(std::sin(a), 0, std::cos(a));
        const float u = float(s) / float(segments);
        add_vertex(m, n * radius + glm::vec3(0, h, 0), n, {u, 0});
        add_vertex(m, n * radius - glm::vec3(0, h, 0), n, {u, 1});
    }
    for (uint32_t s = 0; s < segments; ++s) {
        const uint32_t t0 = 2 * s, b0 = t0 + 1, t1 = t0 + 2, b1 = t0 + 3;
        m.indices.insert(m.indices.end(), {t0, b0, t1, t1, b0, b1});
    }
    for (const float side : {1.0f, -1.0f}) {
        const glm::vec3 n(0, side, 0);
        // Taken before the centre is added, so it is that vertex's index, and the rim starts at
        // centre + 1.
        const uint32_t centre = uint32_t(m.positions.size());
        add_vertex(m, n * h, n, {0.5f, 0.5f});
        for (uint32_t s = 0; s <= segments; ++s) {
            const float a = float(s) / float(segments) * 2.0f * kPi;
            add_vertex(m, glm::vec3(std::sin(a) * radius, side * h, std::cos(a) * radius), n,
                       {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
        }
        for (uint32_t s = 0; s < segments; ++s) {
            const uint32_t a = centre + 1 + s, b = a + 1;
            // Rising angles run counter-clockwise seen from above but clockwise from below, so the
            // bottom cap swaps a and b to face outwards.
            if (side > 0) {
                m.indices.insert(m.indices.end(), {centre, a, b});
            } else {
                m.indices.insert(m.indices.end(), {centre, b, a});
            }
        }
    }
    return m;
}

}  // namespace engine::render
