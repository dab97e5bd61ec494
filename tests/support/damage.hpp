#pragma once
// Ways to damage a data-set file, for the tests of damaged input: cut short, a changed byte or
// count, a place that is not a number, a text with one piece replaced.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "elu/elu.hpp"

namespace test_support::damage {

using Bytes = std::vector<std::uint8_t>;

inline Bytes cut(Bytes b) {
    b.resize(b.size() / 2);
    return b;
}
inline Bytes flipped(Bytes b, std::size_t at, int bit) {
    b[at] ^= static_cast<std::uint8_t>(1u << bit);
    return b;
}
// A little-endian u32 written over the bytes at `at`.
inline Bytes patched(Bytes b, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return b;
}
// The first vertex of the first mesh node of a model moved to NaN, the rest as it was.
inline Bytes nan_place(const Bytes& b) {
    auto parsed = vorl::elu::parse(b);
    EXPECT_TRUE(parsed) << parsed.error().text;
    if (!parsed) return b;
    vorl::elu::Model m = **parsed;
    for (vorl::elu::Node& n : m.nodes)
        if (n.has_mesh()) {
            n.positions[0].x = std::nanf("");
            break;
        }
    return vorl::elu::write(m);
}
// The text with its first `from` replaced by `to`.
inline Bytes replaced(const Bytes& b, const std::string& from, const std::string& to) {
    std::string text(b.begin(), b.end());
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return Bytes(text.begin(), text.end());
}

}  // namespace test_support::damage
