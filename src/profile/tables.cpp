#include "profile/tables.hpp"
#include "profile/clan.hpp"

namespace vorl::profile {

std::optional<std::uint8_t> key_index(std::string_view name) {
    for (std::size_t i = 0; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == name) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

}  // namespace vorl::profile

namespace vorl::clan {

bool name_is_valid(std::string_view name) {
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
