/*
 * Splits the loadout text at its commas, left to right, and stops with an error at the first piece
 * that does not parse.
 */
#include "menu/setup/setup.hpp"

#include "engine/number.hpp"

namespace vorl::menu {

engine::Result<std::vector<std::uint32_t>> parse_loadout(std::string_view text) {
    std::vector<std::uint32_t> ids;
    for (;;) {
        auto comma = text.find(',');
        auto piece = text.substr(0, comma);
        auto v = engine::parse_u32(piece);
        if (!v)
            return engine::Error(engine::ErrorKind::InvalidInput,
                                 "--loadout: bad id " + std::string(piece));
        ids.push_back(*v);
        // Tested after the push, so text without a comma still yields one id.
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return ids;
}

}  // namespace vorl::menu
