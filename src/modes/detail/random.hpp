#pragma once
// The 32-bit xorshift generator of the random draws of the mode rules.
#include <cstddef>
#include <cstdint>

namespace vorl::modes::detail {

// One step: shifts 13, 17 and 5.
inline std::uint32_t xorshift32(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// An index below n (not 0) from a state: (x >> 8) * 2^-24 * n in 32-bit floats, truncated,
// modulo n.
inline std::size_t draw_index(std::uint32_t x, std::size_t n) {
    const float u = static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
    const float f = u * static_cast<float>(n);
    return static_cast<std::size_t>(f) % n;
}

}  // namespace vorl::modes::detail
