#include "engine/render/storage/mesh_storage.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine::render::detail {

namespace {

void delete_gl(GpuMesh& g) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
}

// A skinned position is its joints' matrices blended by its weights: with weights that blend,
// it lies within the boxes its joints' matrices make of the positions those joints move.
std::vector<JointBounds> joint_bounds(const MeshData& m) {
    std::map<uint16_t, Aabb> boxes;
    for (size_t v = 0; v < m.joints.size(); ++v) {
        const glm::vec4 w = m.weights[v];
        if (glm::any(glm::lessThan(w, glm::vec4(0.0f)))) return {};
        if (std::abs(w.x + w.y + w.z + w.w - 1.0f) > kSkinWeightTolerance) return {};
        for (int k = 0; k < 4; ++k) {
            if (w[k] == 0.0f) continue;
            const auto joint = uint16_t(std::min<size_t>(m.joints[v][k], kMaxJoints - 1));
            const glm::vec3 p = m.positions[v];
            auto [it, added] = boxes.try_emplace(joint, Aabb{p, p});
            it->second.min = glm::min(it->second.min, p);
            it->second.max = glm::max(it->second.max, p);
        }
    }
    std::vector<JointBounds> out;
    for (const auto& [joint, box] : boxes) out.push_back({joint, box});
    return out;
}

Result<> upload(GpuMesh& g, const MeshData& m) {
    if (auto ok = validate(m); !ok) return ok;
    struct Attr {
        GLuint location;
        const void* data;
        size_t bytes;
        GLint size;
        GLenum type;
        bool integer;
    };
    const Attr attrs[] = {
        {0, m.positions.data(), m.positions.size() * 12, 3, GL_FLOAT, false},
        {1, m.normals.data(), m.normals.size() * 12, 3, GL_FLOAT, false},
        {2, m.uv0.data(), m.uv0.size() * 8, 2, GL_FLOAT, false},
        {3, m.uv1.data(), m.uv1.size() * 8, 2, GL_FLOAT, false},
        {4, m.colors.data(), m.colors.size() * 16, 4, GL_FLOAT, false},
        {5, m.joints.data(), m.joints.size() * 8, 4, GL_UNSIGNED_SHORT, true},
        {6, m.weights.data(), m.weights.size() * 16, 4, GL_FLOAT, false},
    };
    size_t total = 0;
    for (const Attr& a : attrs) total += a.bytes;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(std::max<size_t>(total, 16)), nullptr,
                 GL_DYNAMIC_DRAW);
    size_t offset = 0;
    for (const Attr& a : attrs) {
        if (a.bytes == 0) {
            glDisableVertexAttribArray(a.location);
            continue;
        }
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(a.bytes), a.data);
        glEnableVertexAttribArray(a.location);
        const void* at = reinterpret_cast<const void*>(offset);
        if (a.integer)
            glVertexAttribIPointer(a.location, a.size, a.type, 0, at);
        else
            glVertexAttribPointer(a.location, a.size, a.type, GL_FALSE, 0, at);
        offset += a.bytes;
    }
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

}  // namespace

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
    const uint32_t id = next_++;
    meshes_[id] = g;
    return MeshId(id);
}

Result<> MeshStorage::update(MeshId id, const MeshData& mesh) {
    auto it = meshes_.find(uint32_t(id));
    if (it == meshes_.end()) return not_found("no such mesh");
    if (auto ok = validate(mesh); !ok) return ok;
    return upload(it->second, mesh);
}

void MeshStorage::destroy(MeshId id) {
    auto it = meshes_.find(uint32_t(id));
    if (it == meshes_.end()) return;
    delete_gl(it->second);
    meshes_.erase(it);
}

const GpuMesh* MeshStorage::find(MeshId id) const {
    auto it = meshes_.find(uint32_t(id));
    return it == meshes_.end() ? nullptr : &it->second;
}

}  // namespace engine::render::detail
