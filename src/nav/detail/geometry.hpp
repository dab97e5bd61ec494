#pragma once
// What the graph code shares: float order and casts, horizontal vectors, and the walk over the
// cells around a point.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "game/angles.hpp"
#include "nav/nav.hpp"

namespace vorl::nav::detail {

// The IEEE total order: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
inline std::int32_t total_key(float f) {
    const std::int32_t bits = std::bit_cast<std::int32_t>(f);
    return bits ^ std::int32_t(std::uint32_t(bits >> 31) >> 1);
}
// total_key's float again: the key keeps the sign bit, on which its mask depends, so the same
// mask undoes it.
inline float from_total_key(std::int32_t key) {
    return std::bit_cast<float>(key ^ std::int32_t(std::uint32_t(key >> 31) >> 1));
}
inline bool total_less(float a, float b) {
    return total_key(a) < total_key(b);
}

// Truncates toward zero into i32, saturating; NaN gives 0.
inline std::int32_t saturate_i32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(v);
}
// Truncates toward zero into u64, saturating; negative values and NaN give 0.
inline std::uint64_t saturate_u64(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return std::uint64_t(v);
}

inline float horizontal_distance(glm::vec3 a, glm::vec3 b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

inline float flat_dot(glm::vec3 a, glm::vec3 b) {
    return a.x * b.x + a.z * b.z;
}

// The horizontal part of v at unit length; zero when it has none.
inline glm::vec3 flat_unit(glm::vec3 v) {
    const glm::vec3 flat(v.x, 0.0f, v.z);
    const float len = glm::length(flat);
    return len > 0.0f ? flat / len : glm::vec3(0.0f);
}

// Heading yaw looks along (-sin yaw, 0, -cos yaw).
using game::forward_of;

// Every node of the cells within `r` of `c`, x outer and z inner, both ascending, each cell's
// nodes in bucket order. Cells past the i32 range are not there.
template <class F>
void for_nodes_near(const Nav& nav, Cell c, int r, F&& visit) {
    for (std::int64_t x = std::int64_t(c.x) - r; x <= std::int64_t(c.x) + r; ++x) {
        if (x < INT32_MIN || x > INT32_MAX) continue;
        for (std::int64_t z = std::int64_t(c.z) - r; z <= std::int64_t(c.z) + r; ++z) {
            if (z < INT32_MIN || z > INT32_MAX) continue;
            const auto bucket = nav.buckets.find({std::int32_t(x), std::int32_t(z)});
            if (bucket == nav.buckets.end()) continue;
            for (const std::uint32_t i : bucket->second) visit(i);
        }
    }
}

}  // namespace vorl::nav::detail
