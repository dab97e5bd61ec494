#pragma once
// The clan's pictures: the entries of the clan icon catalogue and how their names group them.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace vorl::clan {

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

}  // namespace vorl::clan
