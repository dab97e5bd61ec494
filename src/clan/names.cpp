#include <cstddef>

#include "clan/clan.hpp"

namespace vorl::clan {

namespace {

// The length in bytes of the Unicode White_Space character (UTF-8) at `at`, 0 when there is
// none there.
std::size_t space_at(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u;
    };
    const unsigned b0 = byte(at);
    if ((b0 >= 0x09 && b0 <= 0x0D) || b0 == 0x20) return 1;
    const unsigned b1 = byte(at + 1), b2 = byte(at + 2);
    if (b0 == 0xC2 && (b1 == 0x85 || b1 == 0xA0)) return 2;
    if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;  // U+1680
    if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
    if (b0 != 0xE2) return 0;
    if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF))
        return 3;                            // U+2000-200A, U+2028, U+2029, U+202F
    if (b1 == 0x81 && b2 == 0x9F) return 3;  // U+205F
    return 0;
}

// The length of the White_Space character that ends at `end`, 0 when none does.
std::size_t space_before(std::string_view s, std::size_t end) {
    for (std::size_t n = 1; n <= 3 && n <= end; ++n)
        if (space_at(s, end - n) == n) return n;
    return 0;
}

std::string trim(std::string_view s) {
    std::size_t begin = 0, end = s.size();
    while (begin < end) {
        const std::size_t n = space_at(s.substr(0, end), begin);
        if (n == 0) break;
        begin += n;
    }
    while (end > begin) {
        const std::size_t n = space_before(s.substr(0, end), end);
        if (n == 0 || end - n < begin) break;
        end -= n;
    }
    return std::string(s.substr(begin, end - begin));
}

}  // namespace

std::pair<std::string, std::string> split_words(std::string_view text) {
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos) return {trim(text), std::string()};
    std::string_view rest = text.substr(open + 1);
    while (!rest.empty() && rest.back() == ')') rest.remove_suffix(1);
    return {trim(text.substr(0, open)), std::string(rest)};
}

bool match_icon_name(std::string_view wanted, const IconInfo& entry) {
    return split_words(entry.name).first == wanted;
}

}  // namespace vorl::clan
