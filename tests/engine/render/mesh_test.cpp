/*
 * Checks the shape builders and validate() on plain mesh data, without a renderer. The solids
 * share one geometric check of winding and normals, while sizes, flat shading and the ring are
 * compared with worked numbers. The last test damages a fresh quad in three ways, and validate()
 * must refuse each.
 */
#include <gtest/gtest.h>

#include "engine/render/mesh.hpp"

using namespace engine::render;

namespace {

// Every triangle's winding must agree with its normals and face away from the centre, so
// back-face culling keeps the outside.
void expect_closed_and_outward(const MeshData& m, const char* what) {
    // A fatal failure returns only from this helper, so the calling test still goes on to its next
    // solid.
    ASSERT_TRUE(validate(m).ok()) << what;
    ASSERT_EQ(m.indices.empty() ? m.positions.size() % 3 : m.indices.size() % 3, 0u) << what;
    const size_t n = m.indices.empty() ? m.positions.size() : m.indices.size();
    // Without indices, each three consecutive positions form a triangle.
    auto at = [&](size_t i) { return m.indices.empty() ? uint32_t(i) : m.indices[i]; };
    for (size_t i = 0; i < n; i += 3) {
        const glm::vec3 a = m.positions[at(i)], b = m.positions[at(i + 1)],
                        c = m.positions[at(i + 2)];
        const glm::vec3 face = glm::cross(b - a, c - a);
        // The cross product is twice the triangle's area long, so a collapsed triangle has no
        // direction to compare.
        if (glm::length(face) < 1e-7f) continue;  // the poles of a capsule
        const glm::vec3 centroid = (a + b + c) / 3.0f;
        EXPECT_GT(glm::dot(face, m.normals[at(i)]), 0.0f) << what << " triangle " << i / 3;
        // The centroid stands in for the outward direction, which works for convex solids centred
        // on the origin.
        EXPECT_GT(glm::dot(face, centroid), 0.0f) << what << " triangle " << i / 3;
    }
}

}  // namespace

TEST(Primitives, SolidsFaceOutwardWithMatchingNormals) {
    expect_closed_and_outward(cuboid({1, 2, 3}), "cuboid");
    expect_closed_and_outward(capsule(0.5f, 1.0f), "capsule");
    expect_closed_and_outward(ico_sphere(2.0f, 2), "ico sphere");
    expect_closed_and_outward(cylinder(1.0f, 2.0f), "cylinder");
}

TEST(Primitives, SizesAndFlatFaces) {
    const Aabb box = bounds(cuboid({1, 2, 3}));
    EXPECT_EQ(box.min, glm::vec3(-0.5f, -1.0f, -1.5f));
    EXPECT_EQ(box.max, glm::vec3(0.5f, 1.0f, 1.5f));
    const Aabb cap = bounds(capsule(0.5f, 1.0f));
    // The second argument is half the straight part: 1.0 plus the radius 0.5 gives 1.5.
    EXPECT_NEAR(cap.max.y, 1.5f, 1e-5f);
    EXPECT_NEAR(cap.max.x, 0.5f, 1e-2f);

    // Flat shading: the three normals of each face are that face's own.
    const MeshData ico = ico_sphere(1.0f, 1);
    // One subdivision splits each of the 20 faces into four, and no corners are shared: 80 * 3 =
    // 240.
    EXPECT_EQ(ico.positions.size(), 80u * 3);
    for (size_t i = 0; i < ico.positions.size(); i += 3) {
        EXPECT_EQ(ico.normals[i], ico.normals[i + 1]);
        EXPECT_EQ(ico.normals[i], ico.normals[i + 2]);
    }

    const MeshData ring = annulus(0.5f, 1.0f, 16);
    for (const glm::vec3& p : ring.positions) {
        const float r = glm::length(p);
        EXPECT_TRUE(std::abs(r - 0.5f) < 1e-5f || std::abs(r - 1.0f) < 1e-5f);
    }
    for (size_t i = 0; i < ring.indices.size(); i += 3) {
        const glm::vec3 a = ring.positions[ring.indices[i]],
                        b = ring.positions[ring.indices[i + 1]],
                        c = ring.positions[ring.indices[i + 2]];
        EXPECT_GT(glm::cross(b - a, c - a).z, 0.0f);  // faces +Z like the quad
    }
}

TEST(MeshData, ValidationNamesTheFault) {
    MeshData m = quad({1, 1});
    // The quad's four vertices are 0 to 3, so 4 is the first index out of range.
    m.indices.push_back(4);
    auto bad_index = validate(m);
    ASSERT_FALSE(bad_index.ok());
    EXPECT_NE(bad_index.error().text.find("index 4"), std::string::npos);

    MeshData short_uv = quad({1, 1});
    short_uv.uv0.pop_back();
    EXPECT_FALSE(validate(short_uv).ok());

    MeshData joints_only = quad({1, 1});
    // One entry per vertex, so the count is right and only the weights are lacking.
    joints_only.joints.assign(4, glm::u16vec4(0));
    EXPECT_FALSE(validate(joints_only).ok());
}
