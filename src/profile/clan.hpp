#pragma once
// The player's clan as the profile stores it, and the clan name rule the profile reader applies.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorl::clan {

struct ClanRecord {
    std::string name;
    std::vector<std::string> members;
    std::uint32_t emblem = 0;      // an emblem entry of the clan art table
    std::uint32_t background = 0;  // a background entry of the same table
    std::uint32_t points = 0;      // rating points
    std::uint32_t wins = 0;
    std::uint32_t losses = 0;
    friend bool operator==(const ClanRecord&, const ClanRecord&) = default;
};

// 2 to 12 characters (Unicode scalar values), no white space at either end, and only ASCII
// letters, digits, blanks, "-" and "_".
bool name_is_valid(std::string_view name);

}  // namespace vorl::clan
