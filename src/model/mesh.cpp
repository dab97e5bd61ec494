// Meshes of model nodes: one per sub-mesh, in model space.
#include <unordered_map>

#include "model/model.hpp"

namespace vorl::model {

// Gives each sub-mesh its own vertex numbering from 0, copying a vertex only when a triangle first
// uses it. A sub-mesh without usable triangles still adds an empty mesh, so results line up with
// node.submeshes.
std::vector<Mesh> build_mesh(const elu::Model& model, const elu::Node& node) {
    (void)model;  // materials are the caller's; the mesh needs only the node
    const glm::mat4 t = node.transform;
    // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1, 1),
    // normal (1, 1, 0) becomes (0.5, 1, 0) before it is normalised.
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(t)));
    // A mirroring T turns the winding over; swapping two corners keeps the front faces front.
    const bool mirrored = glm::determinant(glm::mat3(t)) < 0.0f;
    const std::size_t count = node.positions.size();
    // Skin data of another length than the positions is ignored whole, which keeps node.skin[i] in
    // range below.
    const bool skinned = !node.bones.empty() && node.skin.size() == count;

    std::vector<Mesh> out;
    out.reserve(node.submeshes.size());
    std::unordered_map<std::uint32_t, std::uint32_t> remap;
    for (const elu::SubMesh& sub : node.submeshes) {
        Mesh mesh;
        remap.clear();
        const auto vertex = [&](std::uint32_t i) -> std::uint32_t {
            // The map's size is read before the insertion, so a new vertex gets the position the
            // pushes below fill: indices 7, 4, 7 give 0, 1, 0.
            auto [it, added] = remap.try_emplace(i, static_cast<std::uint32_t>(remap.size()));
            if (!added) return it->second;
            mesh.positions.push_back(glm::vec3(t * glm::vec4(node.positions[i], 1.0f)));
            glm::vec3 n = i < node.normals.size() ? normal_matrix * node.normals[i] : glm::vec3(0);
            const float len = glm::length(n);
            // A missing or zero normal has length 0 and becomes straight up instead of being
            // divided by zero.
            mesh.normals.push_back(len > 0.0f ? n / len : glm::vec3(0, 1, 0));
            mesh.uv0.push_back(i < node.uvs.size() ? node.uvs[i] : glm::vec2(0));
            if (skinned) {
                const elu::Skin& s = node.skin[i];
                glm::u16vec4 joints(0);
                glm::vec4 weights(0.0f);
                for (int k = 0; k < 4; ++k) {
                    // Unused slots may hold any joint; point them at a real one.
                    if (s.weights[k] > 0.0f && s.joints[k] < node.bones.size()) {
                        joints[k] = s.joints[k];
                        weights[k] = s.weights[k];
                    }
                }
                mesh.joints.push_back(joints);
                mesh.weights.push_back(weights);
            }
            return it->second;
        };
        const std::size_t first = sub.first_index;
        // With first 6, count 6 and 11 indices, end is 11: the triangle at 6 is kept, the
        // incomplete one at 9 is not.
        const std::size_t end = std::min<std::size_t>(first + sub.index_count, node.indices.size());
        for (std::size_t k = first; k + 2 < end; k += 3) {
            const std::uint32_t a = node.indices[k], b = node.indices[k + 1],
                                c = node.indices[k + 2];
            if (a >= count || b >= count || c >= count) continue;
            const std::uint32_t va = vertex(a);
            const std::uint32_t vb = vertex(b);
            const std::uint32_t vc = vertex(c);
            mesh.indices.insert(mesh.indices.end(), {va, mirrored ? vc : vb, mirrored ? vb : vc});
        }
        out.push_back(std::move(mesh));
    }
    return out;
}

}  // namespace vorl::model
