/*
 * Builds low-poly mesh data in memory and turns it into model nodes. The shape methods go through
 * vertex(), which appends one entry to each of four parallel arrays, and triangle(), which files
 * the returned indices under a material. node() reads these stores without changing them, so it
 * can be called again after more shapes are added. one_mesh() wraps such a node in a serialized
 * model, while spin_clip() stands apart and makes an animation clip for a node given by name.
 */
#include "mkdata/figures.hpp"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace mkdata {
namespace {

constexpr float kPi = 3.14159265358979f;

// Two unit vectors perpendicular to `axis` and to each other.
void basis(glm::vec3 axis, glm::vec3& u, glm::vec3& v) {
    // The helper must not be nearly parallel to the axis, or the cross product shrinks towards
    // zero and cannot be normalized. For an upright axis (0, 1, 0) the test fails and X is used
    // instead of Y.
    const glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    u = glm::normalize(glm::cross(helper, axis));
    // Unit length without normalizing, provided the axis is a unit vector. u, v and axis form a
    // right-handed set, on which the winding in tube() depends.
    v = glm::cross(axis, u);
}

}  // namespace

// Appends to all four arrays together, so that one index addresses a vertex's position, normal, UV
// and bone. The normal may have any length but zero; an empty bone name leaves the vertex unbound.
std::uint32_t Figure::vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv, const std::string& bone) {
    positions_.push_back(p);
    normals_.push_back(glm::normalize(n));
    uvs_.push_back(uv);
    vertex_bones_.push_back(bone);
    return static_cast<std::uint32_t>(positions_.size() - 1);
}

void Figure::triangle(std::uint32_t material, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    std::vector<std::uint32_t>& t = triangles_[material];
    t.push_back(a);
    t.push_back(b);
    t.push_back(c);
}

void Figure::box(std::uint32_t material, glm::vec3 center, glm::vec3 half, const std::string& bone,
                 const glm::mat3& turn) {
    // Each face: its normal and the two in-plane axes, so that (right x up) = normal.
    const glm::vec3 faces[6][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const auto& f : faces) {
        const glm::vec3 n = f[0], r = f[1], up = f[2];
        std::uint32_t v[4];
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i) {
            // A corner of the unit cube scaled per axis: with half (2, 3, 4) the first corner of
            // the +Z face is (-2, -3, 4). The turn comes before the centre is added, so the box
            // rotates about its own middle.
            const glm::vec3 local = (n + r * corners[i].x + up * corners[i].y) * half;
            v[i] = vertex(center + turn * local, turn * n,
                          {(corners[i].x + 1) * 0.5f, 1 - (corners[i].y + 1) * 0.5f}, bone);
        }
        triangle(material, v[0], v[1], v[2]);
        triangle(material, v[0], v[2], v[3]);
    }
}

void Figure::tube(std::uint32_t material, glm::vec3 a, glm::vec3 b, float ra, float rb, int sides,
                  const std::string& bone, bool caps) {
    // The two ends must differ: this normalize and the slope below both divide by their distance.
    const glm::vec3 axis = glm::normalize(b - a);
    glm::vec3 u, v;
    basis(axis, u, v);
    // Tilts the side normals towards the narrower end: with ra 2, rb 1 and a length of 4 the slope
    // is 0.25, a quarter unit along the axis per unit outwards.
    const float slope = (ra - rb) / glm::length(b - a);
    std::vector<std::uint32_t> ring_a, ring_b;
    // One more vertex than sides: the last coincides with the first in space but has s = 1 instead
    // of 0, so the texture does not run backwards across the final quad.
    for (int i = 0; i <= sides; ++i) {
        const float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
        const glm::vec3 out = u * std::cos(t) + v * std::sin(t);
        const glm::vec3 n = out + axis * slope;
        const float s = static_cast<float>(i) / static_cast<float>(sides);
        ring_a.push_back(vertex(a + out * ra, n, {s, 1}, bone));
        ring_b.push_back(vertex(b + out * rb, n, {s, 0}, bone));
    }
    for (int i = 0; i < sides; ++i) {
        triangle(material, ring_a[i], ring_a[i + 1], ring_b[i + 1]);
        triangle(material, ring_a[i], ring_b[i + 1], ring_b[i]);
    }
    if (!caps) return;
    // Caps need their own rim vertices, because their normals point along the axis rather than
    // outwards.
    const std::uint32_t ca = vertex(a, -axis, {0.5f, 0.5f}, bone);
    const std::uint32_t cb = vertex(b, axis, {0.5f, 0.5f}, bone);
    std::vector<std::uint32_t> cap_a, cap_b;
    for (int i = 0; i <= sides; ++i) {
        const float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
        const glm::vec3 out = u * std::cos(t) + v * std::sin(t);
        const glm::vec2 uv = {0.5f + 0.5f * std::cos(t), 0.5f + 0.5f * std::sin(t)};
        cap_a.push_back(vertex(a + out * ra, -axis, uv, bone));
        cap_b.push_back(vertex(b + out * rb, axis, uv, bone));
    }
    for (int i = 0; i < sides; ++i) {
        // This cap faces against the axis, so its fan runs the opposite way round from the one at
        // b.
        triangle(material, ca, cap_a[i + 1], cap_a[i]);
        triangle(material, cb, cap_b[i], cap_b[i + 1]);
    }
}

void Figure::ellipsoid(std::uint32_t material, glm::vec3 center, glm::vec3 radii, int rings,
                       int sides, const std::string& bone, bool inward) {
    std::vector<std::uint32_t> grid;
    for (int r = 0; r <= rings; ++r) {
        const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);  // 0 at the top
        for (int s = 0; s <= sides; ++s) {
            const float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(sides);
            // Seam at the back: theta 0 faces -Z, so the texture's middle faces the front.
            const glm::vec3 dir = {std::sin(phi) * -std::sin(theta), std::cos(phi),
                                   std::sin(phi) * -std::cos(theta)};
            // On a stretched sphere the normal is the direction divided by the radii, not the
            // direction itself, so no radius may be zero.
            const glm::vec3 n = glm::normalize(dir / radii);
            grid.push_back(vertex(center + dir * radii, inward ? -n : n,
                                  {static_cast<float>(s) / static_cast<float>(sides),
                                   static_cast<float>(r) / static_cast<float>(rings)},
                                  bone));
        }
    }
    const int row = sides + 1;
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sides; ++s) {
            // At the poles a whole grid row falls on one point, so one triangle of each quad there
            // has practically no area; the vertices stay separate for their UVs.
            const std::uint32_t a = grid[r * row + s], b = grid[r * row + s + 1];
            const std::uint32_t c = grid[(r + 1) * row + s + 1], d = grid[(r + 1) * row + s];
            // An inward shell keeps its positions but flips normals and winding together, so that
            // its inside is the front.
            if (inward) {
                triangle(material, a, b, c);
                triangle(material, a, c, d);
            } else {
                triangle(material, a, c, b);
                triangle(material, a, d, c);
            }
        }
    }
}

void Figure::sheet(std::uint32_t material, glm::vec3 corner, float width, float height, int cols,
                   int rows, const std::string& bone) {
    // The two sides need opposite normals and so separate vertices. The back also mirrors u, so
    // the picture reads the right way round from behind.
    for (int side = 0; side < 2; ++side) {
        const glm::vec3 n = side == 0 ? glm::vec3(0, 0, 1) : glm::vec3(0, 0, -1);
        std::vector<std::uint32_t> grid;
        for (int r = 0; r <= rows; ++r) {
            for (int c = 0; c <= cols; ++c) {
                const float u = static_cast<float>(c) / static_cast<float>(cols);
                const float v = static_cast<float>(r) / static_cast<float>(rows);
                grid.push_back(vertex(corner + glm::vec3(u * width, (1 - v) * height, 0), n,
                                      {side == 0 ? u : 1 - u, v}, bone));
            }
        }
        const int row = cols + 1;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const std::uint32_t a = grid[r * row + c], b = grid[r * row + c + 1];
                const std::uint32_t d = grid[(r + 1) * row + c], e = grid[(r + 1) * row + c + 1];
                if (side == 0) {
                    triangle(material, d, e, b);
                    triangle(material, d, b, a);
                } else {
                    triangle(material, d, b, e);
                    triangle(material, d, a, b);
                }
            }
        }
    }
}

vorl::elu::Node Figure::node(const std::string& name, std::int32_t parent) const {
    vorl::elu::Node n;
    n.name = name;
    n.parent = parent;
    n.positions = positions_;
    n.normals = normals_;
    n.uvs = uvs_;
    for (const auto& [material, indices] : triangles_) {
        // The start is taken before the indices are appended: groups of 36 and 12 indices give
        // sub-meshes starting at 0 and 36.
        n.submeshes.push_back({material, static_cast<std::uint32_t>(n.indices.size()),
                               static_cast<std::uint32_t>(indices.size())});
        n.indices.insert(n.indices.end(), indices.begin(), indices.end());
    }
    bool skinned = false;
    for (const std::string& b : vertex_bones_) skinned = skinned || !b.empty();
    if (!skinned) return n;
    std::map<std::string, std::uint16_t> index;
    for (const std::string& b : vertex_bones_) {
        // Bones are numbered by first appearance among the vertices, and the joint numbers written
        // below refer to that order.
        if (b.empty() || index.count(b)) continue;
        index[b] = static_cast<std::uint16_t>(n.bones.size());
        n.bones.push_back(b);
    }
    for (const std::string& b : vertex_bones_) {
        vorl::elu::Skin s;
        // In a skinned figure an unbound vertex still gets an entry, left at its defaults, so that
        // the skin array stays parallel to the positions.
        if (!b.empty()) {
            s.joints[0] = index[b];
            s.weights[0] = 1.0f;
        }
        n.skin.push_back(s);
    }
    return n;
}

std::vector<std::uint8_t> one_mesh(const std::string& node,
                                   std::vector<vorl::elu::Material> materials,
                                   const Figure& figure) {
    vorl::elu::Model m;
    m.materials = std::move(materials);
    m.nodes.push_back(figure.node(node));
    return vorl::elu::write(m);
}

vorl::elu::Clip spin_clip(const std::string& node, std::uint32_t frames) {
    vorl::elu::Track t;
    t.node = node;
    // Quarter turns, because the first and last key alone are the same orientation and would show
    // no motion. Multiplying before dividing puts the last key exactly on `frames`: 30 frames give
    // keys at 0, 7, 15, 22 and 30.
    for (std::uint32_t k = 0; k <= 4; ++k)
        t.rotation.push_back({k * frames / 4, glm::angleAxis(1.5707963f * static_cast<float>(k),
                                                             glm::vec3(0, 1, 0))});
    vorl::elu::Clip c;
    c.frames = frames;
    c.tracks.push_back(t);
    return c;
}

}  // namespace mkdata
