#pragma once
// The clan: the player's clan record as the profile stores it, and the clan name rule. The clan
// pages, emblems, the clan war and the plugin join this header when the module is built.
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
inline bool name_is_valid(std::string_view name) {
    // Only ASCII is allowed, so every byte is one character.
    if (name.size() < 2 || name.size() > 12) return false;
    if (name.front() == ' ' || name.back() == ' ') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace vorl::clan
