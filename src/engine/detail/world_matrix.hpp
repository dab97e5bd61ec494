#pragma once
// The world matrix of one node of the hierarchy, as transform propagation makes it.
#include <glm/glm.hpp>

#include "engine/transform.hpp"

namespace engine::detail {

// parent * local.matrix(), the same to the bit: glm's products and sums in glm's order, without
// the local matrix made in memory first.
glm::mat4 world_matrix(const glm::mat4& parent, const Transform& local);

// a == b entry by entry, as glm compares matrices (0 equals -0, NaN equals nothing).
bool same_matrix(const glm::mat4& a, const glm::mat4& b);

}  // namespace engine::detail
