#include "profile/tables.hpp"
#include "profile/clan.hpp"

namespace vorl::profile {

std::optional<std::uint8_t> key_index(std::string_view name) {
    for (std::size_t i = 0; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == name) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

}  // namespace vorl::profile

namespace vorl::gfx {

std::array<float, 22> preset_values(std::uint8_t preset) {
    const std::size_t column = preset < 3 ? preset : 2;
    std::array<float, 22> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = profile::kSliders[i].presets[column];
    return out;
}

std::array<float, 22> preset_defaults() {
    return preset_values(0);
}

}  // namespace vorl::gfx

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
