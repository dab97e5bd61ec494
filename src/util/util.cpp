/*
 * Builds right, up and back axes from the direction and converts them to a quaternion.
 */
#include "util/util.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace vorl::util {

glm::quat rotation_towards(glm::vec3 direction) {
    const float len = glm::length(direction);
    if (!std::isfinite(len) || len <= 1e-12f) return glm::quat(1, 0, 0, 0);
    const glm::vec3 back = -direction / len;  // the +Z axis
    glm::vec3 right = glm::cross(glm::vec3(0, 1, 0), back);
    const float rl = glm::length(right);
    // For straight up, back is (0, -1, 0) and the cross product zero; dividing would give NaN.
    right = rl > 1e-6f ? right / rl : glm::vec3(1, 0, 0);
    const glm::vec3 up = glm::cross(back, right);
    return glm::normalize(glm::quat_cast(glm::mat3(right, up, back)));
}

}  // namespace vorl::util
