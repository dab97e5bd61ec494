#pragma once
// The 32-bit xorshift generator that the gameplay's random draws step.
#include <cstdint>

namespace vorl::game {

// One step: shifts 13, 17 and 5.
inline constexpr std::uint32_t xorshift(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The top 24 bits of a state as a number in [0, 1).
inline constexpr float unit_of(std::uint32_t x) {
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}

}  // namespace vorl::game
