#pragma once
// Low-poly shapes for the sample models: boxes, tapered cylinders and ellipsoids, each bound
// rigidly to one bone, gathered into one mesh node with one sub-mesh per material.
// Centimetres, Y up, front +Z.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "elu/elu.hpp"

namespace mkdata {

class Figure {
public:
    // Triangles are grouped by material; `node()` lays the groups out as sub-meshes in
    // ascending material order.
    void box(std::uint32_t material, glm::vec3 center, glm::vec3 half, const std::string& bone = {},
             const glm::mat3& turn = glm::mat3(1.0f));
    // Open-ended or capped tube from a to b; radii at each end.
    void tube(std::uint32_t material, glm::vec3 a, glm::vec3 b, float ra, float rb, int sides,
              const std::string& bone = {}, bool caps = true);
    void ellipsoid(std::uint32_t material, glm::vec3 center, glm::vec3 radii, int rings, int sides,
                   const std::string& bone = {}, bool inward = false);
    // A flat grid in the XY plane facing +Z (both faces), `cols` x `rows` cells.
    void sheet(std::uint32_t material, glm::vec3 corner, float width, float height, int cols,
               int rows, const std::string& bone = {});

    bool empty() const { return positions_.empty(); }
    // The mesh node; skinned when any shape named a bone.
    vorl::elu::Node node(const std::string& name, std::int32_t parent = -1) const;

private:
    std::uint32_t vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv, const std::string& bone);
    void triangle(std::uint32_t material, std::uint32_t a, std::uint32_t b, std::uint32_t c);

    std::vector<glm::vec3> positions_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec2> uvs_;
    std::vector<std::string> vertex_bones_;
    std::map<std::uint32_t, std::vector<std::uint32_t>> triangles_;  // material -> indices
};

// The bytes of a model of one mesh node named `node` drawn with `materials` (in the order the
// figure numbers them).
std::vector<std::uint8_t> one_mesh(const std::string& node,
                                   std::vector<vorl::elu::Material> materials,
                                   const Figure& figure);
// A clip that turns `node` once about +Y in `frames` frames.
vorl::elu::Clip spin_clip(const std::string& node, std::uint32_t frames);

}  // namespace mkdata
