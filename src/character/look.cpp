/*
 * Converts a character look between its text form and the Look struct. Parsing splits the text at
 * the first semicolon, and six_numbers turns each half into exactly six trimmed values; any
 * failure gives one error that quotes the whole text. Formatting writes the same form back, so a
 * parsed look survives the round trip unchanged.
 */
#include "character/look.hpp"

#include <vector>

#include "engine/number.hpp"

namespace vorl::character {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    // Unicode white space beyond ASCII: no-break space and the ideographic space.
    for (std::string_view ws : {"\xC2\xA0", "\xE3\x80\x80"}) {
        while (s.substr(0, ws.size()) == ws) s.remove_prefix(ws.size());
        while (s.size() >= ws.size() && s.substr(s.size() - ws.size()) == ws)
            s.remove_suffix(ws.size());
    }
    return s;
}

std::optional<std::array<std::uint32_t, 6>> six_numbers(std::string_view half) {
    std::array<std::uint32_t, 6> out{};
    std::size_t n = 0;
    for (;;) {
        auto comma = half.find(',');
        // Without a further comma the position is npos, and substr then takes the whole rest as
        // the last piece.
        auto piece = trim(half.substr(0, comma));
        auto v = engine::parse_u32(piece);
        // The count is tested before the write, so a seventh number fails instead of landing past
        // the end of the array.
        if (!v || n == 6) return std::nullopt;
        out[n++] = *v;
        if (comma == std::string_view::npos) break;
        half.remove_prefix(comma + 1);
    }
    if (n != 6) return std::nullopt;
    return out;
}

}  // namespace

engine::Result<Look> parse_look(std::string_view text) {
    auto fail = [&] {
        return engine::Error(engine::ErrorKind::InvalidInput,
                             "bad look " + std::string(text) + " (six parts ; six tints)");
    };
    auto semi = text.find(';');
    if (semi == std::string_view::npos) return fail();
    auto parts = six_numbers(text.substr(0, semi));
    auto tints = six_numbers(text.substr(semi + 1));
    if (!parts || !tints) return fail();
    Look look;
    for (std::size_t i = 0; i < 6; ++i) {
        std::uint32_t p = (*parts)[i];
        // Part p is stored as p - 1 in 16 bits: a larger number would wrap to another part.
        if (p > 65536) return fail();
        if (p != 0) look.parts[i] = static_cast<std::uint16_t>(p - 1);
        // Limited before the cast: 300 becomes 255, where a bare cast would give 44.
        look.tints[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>((*tints)[i], 255));
    }
    return look;
}

std::string format_look(const Look& look) {
    std::string out;
    for (std::size_t i = 0; i < 6; ++i) {
        if (i) out += ',';
        // The unsigned 1 widens the sum, so a stored 65535 is written as 65536 and does not wrap
        // to 0, which means no part.
        out += std::to_string(look.parts[i] ? *look.parts[i] + 1u : 0u);
    }
    out += ';';
    for (std::size_t i = 0; i < 6; ++i) {
        if (i) out += ',';
        out += std::to_string(look.tints[i]);
    }
    return out;
}

}  // namespace vorl::character
