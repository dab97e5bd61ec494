#pragma once
// A character's look: six optional parts (hair or hat, face, chest, hands, legs, feet) and six
// tints, written as text "p1,p2,p3,p4,p5,p6;t1,t2,t3,t4,t5,t6".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/result.hpp"

namespace vorl::character {

struct Look {
    std::array<std::optional<std::uint16_t>, 6> parts{};
    std::array<std::uint8_t, 6> tints{};
    friend bool operator==(const Look&, const Look&) = default;
};

// Part number 0 is no part, n (at most 65,536) is part n - 1; a tint above 255 is 255.
engine::Result<Look> parse_look(std::string_view text);
std::string format_look(const Look& look);

}  // namespace vorl::character
