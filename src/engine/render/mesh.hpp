#pragma once
// Mesh data on the CPU: per-vertex arrays (all of one length, or empty when absent) and an
// optional index list. Counter-clockwise front faces; UV (0, 0) is the image's top-left corner.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/result.hpp"

namespace engine::render {

enum class Topology : uint8_t { Triangles, Lines, Points };

struct MeshData {
    Topology topology = Topology::Triangles;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uv0;
    std::vector<glm::vec2> uv1;     // lightmap coordinates
    std::vector<glm::vec4> colors;  // linear RGBA, multiplied into the material's colour
    std::vector<glm::u16vec4> joints;
    std::vector<glm::vec4> weights;
    std::vector<uint32_t> indices;  // empty: the vertices in order
    // Lives in the renderer only: the arrays here are emptied once the renderer has its copy,
    // so large static geometry is not held twice. A later change of the asset uploads it anew.
    bool render_world_only = false;

    size_t vertex_count() const { return positions.size(); }
};

// Every array either empty or as long as the positions; every index inside the vertices.
Result<> validate(const MeshData& mesh);

// Axis-aligned bounds of the positions (min, max); both zero for an empty mesh.
struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};
Aabb bounds(const MeshData& mesh);

// Builders. Sizes are full extents unless named "half"; Y is up; all centred on the origin.
MeshData quad(glm::vec2 size);  // in the XY plane, facing +Z
MeshData cuboid(glm::vec3 size);
MeshData capsule(float radius, float half_length, uint32_t rings = 8, uint32_t segments = 16);
MeshData annulus(float inner_radius, float outer_radius, uint32_t segments = 32);  // XY, +Z
MeshData ico_sphere(float radius, uint32_t subdivisions = 1);                      // flat normals
MeshData cylinder(float radius, float height, uint32_t segments = 24);  // capped, along Y

// Smooth normals from the faces, for meshes built without them.
void compute_smooth_normals(MeshData& mesh);

}  // namespace engine::render
