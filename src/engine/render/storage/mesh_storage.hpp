#pragma once
// Meshes on the GPU: one vertex array with its buffers per mesh, and what the passes need to
// know of it without the data (bounds, which attributes it has).
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/detail/gl.hpp"
#include "engine/render/frame.hpp"
#include "engine/render/mesh.hpp"
#include "engine/result.hpp"

namespace engine::render::detail {

// The positions that one joint of a skinned mesh moves, in the mesh's own space.
struct JointBounds {
    uint16_t joint = 0;  // as the vertex shader reads it (clamped to the skin block)
    Aabb box;
};

// A small mesh of triangles that closes on itself (every edge, its vertices joined by position,
// shared by two triangles): a draw of it seen from inside covers the whole view.
struct Shell {
    std::vector<glm::vec3> positions;
    std::vector<glm::uvec3> triangles;  // none degenerate
    // A convex shell's planes, one per triangle (normal outwards, w the offset: a point p is
    // inside where dot(n, p) <= w for every plane); none for a shell that is not convex.
    std::vector<glm::vec4> planes;
};

// The vertex inputs of the programs, by location: position, normal, uv0, uv1, colour, joints,
// weights; each one's components, their type, and whether the program reads them as integers.
inline constexpr size_t kVertexInputs = 7;
struct VertexInput {
    GLint size;
    GLenum type;
    bool integer;
};
inline constexpr VertexInput kVertexInputFormats[kVertexInputs] = {
    {3, GL_FLOAT, false}, {3, GL_FLOAT, false},         {2, GL_FLOAT, false}, {2, GL_FLOAT, false},
    {4, GL_FLOAT, false}, {4, GL_UNSIGNED_SHORT, true}, {4, GL_FLOAT, false}};
// Points input `location` of the bound vertex array at the start of the bound array buffer.
void point_input(GLuint location);

struct GpuMesh {
    // A buffer of its own for each vertex input, so that the inputs' layout is the same for every
    // mesh with the same inputs, whatever its size: a software rasteriser builds its vertex
    // stage for each layout (one build for every mesh size when the inputs shared one buffer).
    GLuint vao = 0, ibo = 0;
    std::array<GLuint, kVertexInputs> buffers{};
    uint32_t inputs = 0;  // a bit per vertex input the mesh has, by location
    GLenum mode = GL_TRIANGLES;
    GLsizei count = 0;
    bool indexed = false;
    bool skinned = false;
    bool colors = false;
    Aabb bounds;
    // Skinned meshes whose weights are a blend (none below zero, each vertex's adding up to
    // one): the bounds of the positions each joint moves, so that the posed mesh's bounds follow
    // from its joint matrices. Empty for any other skin, whose draws have no bounds.
    std::vector<JointBounds> joint_bounds;
    uint64_t triangles = 0;
    std::shared_ptr<const Shell> shell;  // when the mesh is one
};

// The mesh as a shell, when it is a small one of triangles that closes on itself.
std::shared_ptr<const Shell> shell_of(const MeshData& m);
// Whether a point lies inside a shell placed by `world`: rays in three directions each cross
// it an odd number of times.
bool inside(const Shell& shell, const glm::mat4& world, glm::vec3 point);
// Whether a point, in the shell's own space, lies inside a convex shell (false for any other).
bool inside_convex(const Shell& shell, glm::vec3 point);
// The nearest and the farthest distance from a point to a shell placed by `world`.
std::pair<float, float> distance_range(const Shell& shell, const glm::mat4& world, glm::vec3 point);

class MeshStorage {
public:
    void release();
    Result<MeshId> create(const MeshData& mesh);
    Result<> update(MeshId id, const MeshData& mesh);
    void destroy(MeshId id);
    const GpuMesh* find(MeshId id) const;

private:
    std::unordered_map<uint32_t, GpuMesh> meshes_;
    uint32_t next_ = 1;
};

}  // namespace engine::render::detail
