#pragma once
// The clan: the player's clan record as the profile stores it, the clan name rule, and the
// entries of the clan icon catalogue and how their names group them. The clan pages, emblems,
// the clan war and the plugin join this header when the module is built.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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

// One entry of system/claniconinfo.xml, its name taken from system/strings.xml.
struct IconInfo {
    std::string name;
    std::uint32_t id = 0;
    std::uint32_t offset = 0;  // cell number in its picture sheet
};

// "Wolf (Red)" gives "Wolf" and "Red": the part before the first "(" with Unicode white space
// trimmed at both ends, and the part after it without its closing ")"s (empty without "(").
std::pair<std::string, std::string> split_words(std::string_view text);

// Whether the entry's name part is exactly `wanted` (bytes, case-sensitive, untrimmed).
bool match_icon_name(std::string_view wanted, const IconInfo& entry);

// The clan page's state that the menu's actions touch: the error line the page shows, and
// whether the page's name entry has the keyboard.
struct Ui {
    std::string error;
    bool text_entry = false;
};

}  // namespace vorl::clan
