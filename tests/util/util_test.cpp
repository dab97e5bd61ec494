/*
 * Checks the rotation that turns -Z onto a direction, down to inputs that have no direction.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "util/util.hpp"

using namespace vorl;

namespace {

TEST(Util, RotationTowardsTurnsMinusZOntoTheDirection) {
    // Not all are unit length, and two are vertical, parallel to the up axis.
    const glm::vec3 dirs[] = {{1, 0, 0}, {0, 0, 1}, {1, 2, -3}, {0, -1, 0}, {0, 5, 0}};
    for (glm::vec3 d : dirs) {
        const glm::quat q = util::rotation_towards(d);
        const glm::vec3 fwd = q * glm::vec3(0, 0, -1);
        EXPECT_NEAR(glm::dot(fwd, glm::normalize(d)), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    }
    // A level direction adds no roll: +Y stays +Y.
    EXPECT_NEAR((util::rotation_towards({1, 0, 0}) * glm::vec3(0, 1, 0)).y, 1.0f, 1e-5f);
    // Zero and NaN input both leave -Z where it was.
    const glm::quat none = util::rotation_towards({0, 0, 0});
    EXPECT_NEAR((none * glm::vec3(0, 0, -1)).z, -1.0f, 1e-6f);
    const glm::quat nan = util::rotation_towards({std::nanf(""), 0, 0});
    EXPECT_NEAR((nan * glm::vec3(0, 0, -1)).z, -1.0f, 1e-6f);
}

}  // namespace
