#pragma once
// Small helpers that several modules share.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace vorl::util {
// The rotation whose -Z axis points along `direction`, +Y up. A zero or non-finite direction
// counts as -Z; a vertical one takes +X as its right axis.
glm::quat rotation_towards(glm::vec3 direction);
}  // namespace vorl::util
