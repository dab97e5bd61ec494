#pragma once
// The random draws of the mode rules, from the 32-bit xorshift generator of game/random.hpp.
#include <cstddef>
#include <cstdint>

#include "game/random.hpp"

namespace vorl::modes::detail {

// An index below n (not 0) from a state: (x >> 8) * 2^-24 * n in 32-bit floats, truncated,
// modulo n.
inline std::size_t draw_index(std::uint32_t x, std::size_t n) {
    const float u = game::unit_of(x);
    const float f = u * static_cast<float>(n);
    return static_cast<std::size_t>(f) % n;
}

}  // namespace vorl::modes::detail
