/*
 * Uploads meshes into GL buffers and works out on the CPU what can be asked of them later without
 * their data: bounds, boxes per joint and, for small closed meshes, a shell. Creating a mesh
 * validates it, fills its buffers and then tries to make a shell; updating refills the same GL
 * objects and drops the shell. The shell queries test a point against the shell's triangles placed
 * in the world, or against its planes in its own space. GL objects are freed explicitly, since a
 * GpuMesh holds bare names that copies share.
 */
#include "engine/render/storage/mesh_storage.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

namespace engine::render::detail {

namespace {

// Also takes a mesh whose upload failed before any object was made: GL ignores the name 0 in these
// calls.
void delete_gl(GpuMesh& g) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(GLsizei(g.buffers.size()), g.buffers.data());
    glDeleteBuffers(1, &g.ibo);
}

// A skinned position is its joints' matrices blended by its weights: with weights that blend,
// it lies within the boxes its joints' matrices make of the positions those joints move.
std::vector<JointBounds> joint_bounds(const MeshData& m) {
    std::map<uint16_t, Aabb> boxes;
    for (size_t v = 0; v < m.joints.size(); ++v) {
        const glm::vec4 w = m.weights[v];
        // A negative weight can push the blended position outside the joints' boxes, so one such
        // vertex leaves the whole mesh without joint bounds.
        if (glm::any(glm::lessThan(w, glm::vec4(0.0f)))) return {};
        if (std::abs(w.x + w.y + w.z + w.w - 1.0f) > kSkinWeightTolerance) return {};
        for (int k = 0; k < 4; ++k) {
            // A slot of weight zero moves nothing; counting it would stretch the box of whichever
            // joint it happens to name.
            if (w[k] == 0.0f) continue;
            const auto joint = uint16_t(std::min<size_t>(m.joints[v][k], kMaxJoints - 1));
            const glm::vec3 p = m.positions[v];
            // A joint's first position becomes both corners of its box. Starting from a default
            // box instead could pull in a point the joint does not move.
            auto [it, added] = boxes.try_emplace(joint, Aabb{p, p});
            it->second.min = glm::min(it->second.min, p);
            it->second.max = glm::max(it->second.max, p);
        }
    }
    std::vector<JointBounds> out;
    for (const auto& [joint, box] : boxes) out.push_back({joint, box});
    return out;
}

// The planes of a closed shell's triangles, each turned so that every position lies on its inner
// side (within `slack`); none when the positions lie on both sides of one, or a triangle has no
// area to give a plane.
std::vector<glm::vec4> convex_planes(const Shell& shell, float slack) {
    std::vector<glm::vec4> planes;
    planes.reserve(shell.triangles.size());
    for (const glm::uvec3& t : shell.triangles) {
        const glm::vec3 a = shell.positions[t.x];
        const glm::vec3 across = glm::cross(shell.positions[t.y] - a, shell.positions[t.z] - a);
        const float area = glm::length(across);
        // `across` is twice the triangle's area long. The negated test turns away NaN as well as
        // zero, before the division.
        if (!(area > 0.0f)) return {};
        glm::vec4 plane(across / area, glm::dot(across / area, a));
        float above = 0.0f, below = 0.0f;
        for (const glm::vec3& p : shell.positions) {
            const float d = glm::dot(glm::vec3(plane), p) - plane.w;
            above = std::max(above, d);
            below = std::min(below, d);
        }
        if (above > slack && below < -slack) return {};
        // The triangle is wound inwards: the rest of the shell lies on its positive side. Negating
        // all four numbers turns the normal outwards and keeps the same plane, so (0, 0, 1, 2)
        // becomes (0, 0, -1, -2).
        if (above > slack) plane = -plane;
        planes.push_back(plane);
    }
    return planes;
}

}  // namespace

std::shared_ptr<const Shell> shell_of(const MeshData& m) {
    constexpr size_t kMaxTriangles = 4096;
    // Joints would move the positions away from the ones kept here, so a skinned mesh gets no
    // shell.
    if (m.topology != Topology::Triangles || !m.joints.empty()) return nullptr;
    const size_t corners = m.indices.empty() ? m.vertex_count() : m.indices.size();
    if (corners == 0 || corners % 3 != 0 || corners / 3 > kMaxTriangles) return nullptr;
    auto shell = std::make_shared<Shell>();
    // Positions a millionth of the mesh's size apart are one: a seam's or a pole's vertices made
    // by rounded sines and cosines differ by about that.
    const Aabb box = bounds(m);
    // A mesh whose box has a diagonal of 2 gets a tolerance of 2e-6. The lower limit keeps the
    // divisions below from dividing by zero when all positions coincide.
    const float tolerance = 1e-6f * std::max(glm::length(box.max - box.min), 1e-20f);
    // Cells are 64-bit: a mesh far from the origin for its size (a batch of quads shrunk to a
    // point, say) or with non-finite positions has no cells, and is no shell anyway.
    const float reach = std::max(glm::length(box.min), glm::length(box.max));
    // An int64_t reaches about 9.2e18, so cell numbers below 1e18 convert without overflow,
    // neighbours included. A NaN fails the comparison too, and so returns here.
    if (!(reach / tolerance < 1e18f)) return nullptr;
    using Cell = std::tuple<int64_t, int64_t, int64_t>;
    std::map<Cell, std::vector<uint32_t>> cells;
    auto cell_of = [&](glm::vec3 p) {
        const glm::vec3 c = glm::floor(p / tolerance);
        return Cell{int64_t(c.x), int64_t(c.y), int64_t(c.z)};
    };
    std::vector<uint32_t> index_of(m.positions.size());
    for (size_t v = 0; v < m.positions.size(); ++v) {
        const glm::vec3 p = m.positions[v];
        const auto [cx, cy, cz] = cell_of(p);
        std::optional<uint32_t> found;
        // Cells are one tolerance wide, so a match may lie just across a border: with a width of
        // 1, 0.9 and 1.1 fall into cells 0 and 1. Looking one cell each way is enough. Each
        // position is compared with kept ones only, so joins do not chain along a row of close
        // vertices.
        for (int64_t dx = -1; dx <= 1 && !found; ++dx)
            for (int64_t dy = -1; dy <= 1 && !found; ++dy)
                for (int64_t dz = -1; dz <= 1 && !found; ++dz) {
                    auto it = cells.find({cx + dx, cy + dy, cz + dz});
                    if (it == cells.end()) continue;
                    for (uint32_t k : it->second)
                        if (glm::distance(shell->positions[k], p) <= tolerance) found = k;
                }
        if (!found) {
            found = uint32_t(shell->positions.size());
            shell->positions.push_back(p);
            cells[{cx, cy, cz}].push_back(*found);
        }
        index_of[v] = *found;
    }
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> edges;
    for (size_t c = 0; c < corners; c += 3) {
        // Maps a corner to its joined position, with or without indices. Nothing is checked here:
        // each index must be below the number of positions.
        auto at = [&](size_t k) { return index_of[m.indices.empty() ? k : m.indices[k]]; };
        const glm::uvec3 t(at(c), at(c + 1), at(c + 2));
        if (t.x == t.y || t.y == t.z || t.z == t.x) continue;  // covers nothing
        shell->triangles.push_back(t);
        for (int e = 0; e < 3; ++e) {
            const uint32_t a = t[e], b = t[(e + 1) % 3];
            // The smaller number goes first, so both directions count as one edge: triangles (0,
            // 1, 2) and (2, 1, 3) each add to {1, 2}.
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    }
    if (shell->triangles.empty()) return nullptr;
    // A closed tetrahedron has 4 triangles and 6 edges, each counted twice. A lone quad's four
    // outer edges count once, so it is refused.
    for (const auto& [edge, count] : edges)
        if (count != 2) return nullptr;
    // The slack is ten times the joining tolerance. A shell that is not convex is still returned,
    // with no planes.
    shell->planes = convex_planes(*shell, 1e-5f * glm::length(box.max - box.min));
    return shell;
}

namespace {

// Fills `g` from the mesh, making the GL objects on first use and reusing them afterwards.
// Validation comes first, so a refused mesh leaves `g` as it was.
Result<> upload(GpuMesh& g, const MeshData& m) {
    if (auto ok = validate(m); !ok) return ok;
    struct Attr {
        GLuint location;
        const void* data;
        size_t bytes;
    };
    // Each location doubles as an index into g.buffers and as a bit in g.inputs. Sizes are in
    // bytes per vertex: 12 for three floats, 8 for two floats or four 16-bit joints, 16 for four
    // floats.
    const Attr attrs[kVertexInputs] = {
        {0, m.positions.data(), m.positions.size() * 12},
        {1, m.normals.data(), m.normals.size() * 12},
        {2, m.uv0.data(), m.uv0.size() * 8},
        {3, m.uv1.data(), m.uv1.size() * 8},
        {4, m.colors.data(), m.colors.size() * 16},
        {5, m.joints.data(), m.joints.size() * 8},
        {6, m.weights.data(), m.weights.size() * 16},
    };
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(GLsizei(g.buffers.size()), g.buffers.data());
        glGenBuffers(1, &g.ibo);
    }
    glBindVertexArray(g.vao);
    g.inputs = 0;
    for (const Attr& a : attrs) {
        if (a.bytes == 0) {
            // An earlier upload may have enabled this input; left on, it would go on reading that
            // upload's buffer.
            glDisableVertexAttribArray(a.location);
            continue;
        }
        glBindBuffer(GL_ARRAY_BUFFER, g.buffers[a.location]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(a.bytes), a.data, GL_DYNAMIC_DRAW);
        // Must follow the bind above: the pointer call records whichever array buffer is bound at
        // that moment.
        point_input(a.location);
        g.inputs |= 1u << a.location;
    }
    // The element buffer binding belongs to the vertex array, so it has to be made before the
    // array is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * 4),
                 m.indices.empty() ? nullptr : m.indices.data(), GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    g.indexed = !m.indices.empty();
    g.count = GLsizei(g.indexed ? m.indices.size() : m.vertex_count());
    g.mode = m.topology == Topology::Lines    ? GL_LINES
             : m.topology == Topology::Points ? GL_POINTS
                                              : GL_TRIANGLES;
    g.skinned = !m.joints.empty();
    g.colors = !m.colors.empty();
    g.bounds = bounds(m);
    g.joint_bounds = g.skinned ? joint_bounds(m) : std::vector<JointBounds>{};
    g.triangles = g.mode == GL_TRIANGLES ? uint64_t(g.count) / 3 : 0;
    return {};
}

// Whether a ray from `from` along `dir` crosses the triangle (a, b, c) ahead of it.
bool crosses(glm::vec3 from, glm::vec3 dir, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    // Solves from + s * dir = a + u * e1 + v * e2 by determinants. The ray hits when u and v are
    // not negative, add up to at most 1, and s, tested last, is positive.
    const glm::vec3 e1 = b - a, e2 = c - a, p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    // The ray runs along the triangle's plane, or the triangle is next to nothing: counted as a
    // miss rather than divided by.
    if (std::abs(det) < 1e-12f) return false;
    const glm::vec3 t = from - a;
    const float u = glm::dot(t, p) / det;
    if (u < 0.0f || u > 1.0f) return false;
    const glm::vec3 q = glm::cross(t, e1);
    const float v = glm::dot(dir, q) / det;
    if (v < 0.0f || u + v > 1.0f) return false;
    return glm::dot(e2, q) / det > 0.0f;
}

// The distance from a point to a triangle.
float distance_to(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    const glm::vec3 n = glm::cross(b - a, c - a);
    const float area = glm::dot(n, n);
    if (area > 0.0f) {
        // Inside the prism over the triangle: the distance to its plane.
        const glm::vec3 d = p - a;
        // v and w are the weights of b and c at the point's foot on the plane; `area` is the
        // squared length of n. For a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0) and p = (0.25,
        // 0.25, 2), both are 0.25 and the distance is 2. Otherwise, as for a triangle without
        // area, the nearest edge decides.
        const float w = glm::dot(glm::cross(b - a, d), n) / area;
        const float v = glm::dot(glm::cross(d, c - a), n) / area;
        if (v >= 0.0f && w >= 0.0f && v + w <= 1.0f)
            return std::abs(glm::dot(d, n)) / std::sqrt(area);
    }
    auto to_segment = [&](glm::vec3 x, glm::vec3 y) {
        const glm::vec3 e = y - x;
        const float len = glm::dot(e, e);
        // Clamping keeps the nearest point on the segment; one of zero length counts as its start.
        const float t = len > 0.0f ? std::clamp(glm::dot(p - x, e) / len, 0.0f, 1.0f) : 0.0f;
        return glm::distance(p, x + e * t);
    };
    return std::min({to_segment(a, b), to_segment(b, c), to_segment(c, a)});
}

// The shell's positions in world space. The fourth component is dropped without a division, so
// `world` must be affine.
std::vector<glm::vec3> placed(const Shell& shell, const glm::mat4& world) {
    std::vector<glm::vec3> out;
    out.reserve(shell.positions.size());
    for (const glm::vec3& p : shell.positions) out.emplace_back(world * glm::vec4(p, 1.0f));
    return out;
}

}  // namespace

void point_input(GLuint location) {
    const VertexInput& f = kVertexInputFormats[location];
    glEnableVertexAttribArray(location);
    // The integer call hands joints to the shader as integers; the other would convert them to
    // floats. Stride 0 means tightly packed, as upload() lays them out.
    if (f.integer)
        glVertexAttribIPointer(location, f.size, f.type, 0, nullptr);
    else
        glVertexAttribPointer(location, f.size, f.type, GL_FALSE, 0, nullptr);
}

bool inside(const Shell& shell, const glm::mat4& world, glm::vec3 point) {
    const std::vector<glm::vec3> at = placed(shell, world);
    // A ray through an edge shared by two triangles may count both or neither. The directions are
    // skewed to make that rare, and since all three must agree, one miscounted ray cannot place an
    // outside point inside.
    const glm::vec3 dirs[] = {
        {0.5774f, 0.5773f, 0.5775f}, {-0.3162f, 0.9487f, 0.0011f}, {0.0013f, -0.7071f, 0.7071f}};
    for (const glm::vec3& dir : dirs) {
        int crossings = 0;
        for (const glm::uvec3& t : shell.triangles)
            crossings += crosses(point, dir, at[t.x], at[t.y], at[t.z]) ? 1 : 0;
        if (crossings % 2 == 0) return false;
    }
    return true;
}

bool inside_convex(const Shell& shell, glm::vec3 point) {
    // Without planes the loop below would accept every point.
    if (shell.planes.empty()) return false;
    for (const glm::vec4& plane : shell.planes)
        if (glm::dot(glm::vec3(plane), point) > plane.w) return false;
    return true;
}

std::pair<float, float> distance_range(const Shell& shell, const glm::mat4& world,
                                       glm::vec3 point) {
    const std::vector<glm::vec3> at = placed(shell, world);
    float nearest = std::numeric_limits<float>::max(), farthest = 0.0f;
    // The farthest point of a triangle is one of its corners, so positions are enough here; the
    // nearest may lie within a face or on an edge and needs the triangles.
    for (const glm::vec3& p : at) farthest = std::max(farthest, glm::distance(p, point));
    for (const glm::uvec3& t : shell.triangles)
        nearest = std::min(nearest, distance_to(point, at[t.x], at[t.y], at[t.z]));
    return {nearest, farthest};
}

void MeshStorage::release() {
    for (auto& [id, m] : meshes_) delete_gl(m);
    meshes_.clear();
}

Result<MeshId> MeshStorage::create(const MeshData& mesh) {
    GpuMesh g;
    if (auto ok = upload(g, mesh); !ok) {
        delete_gl(g);
        return ok.error();
    }
    g.shell = shell_of(mesh);
    // Ids start at 1 and release() does not reset them, so ids from before it do not come to name
    // newer meshes.
    const uint32_t id = next_++;
    meshes_[id] = g;
    return MeshId(id);
}

Result<> MeshStorage::update(MeshId id, const MeshData& mesh) {
    auto it = meshes_.find(uint32_t(id));
    if (it == meshes_.end()) return not_found("no such mesh");
    // Checked before upload(), which checks again, so that a refused mesh keeps its old data and
    // its shell: past this point the shell goes whatever upload() returns.
    if (auto ok = validate(mesh); !ok) return ok;
    // A mesh rewritten in place (cloth, ribbons, batches) is no sky: the shell test, which
    // costs milliseconds on a merged spark mesh, is left out and the mesh is never a shell.
    auto uploaded = upload(it->second, mesh);
    it->second.shell = nullptr;
    return uploaded;
}

void MeshStorage::destroy(MeshId id) {
    auto it = meshes_.find(uint32_t(id));
    if (it == meshes_.end()) return;
    delete_gl(it->second);
    meshes_.erase(it);
}

// The pointer holds until the mesh is destroyed or the storage released: an unordered_map does not
// move its elements when others are added, and update() rewrites the mesh in place.
const GpuMesh* MeshStorage::find(MeshId id) const {
    auto it = meshes_.find(uint32_t(id));
    return it == meshes_.end() ? nullptr : &it->second;
}

}  // namespace engine::render::detail
