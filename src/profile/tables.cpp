/*
 * Turns a key's name into its index in kBindableKeys, or nothing when no name matches.
 */
#include "profile/tables.hpp"

namespace vorl::profile {

std::optional<std::uint8_t> key_index(std::string_view name) {
    for (std::size_t i = 0; i < kBindableKeys.size(); ++i)
        if (engine::key_name(kBindableKeys[i]) == name) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

}  // namespace vorl::profile
