/*
 * Turns XML attributes into values, or into errors that name the element and the attribute; the
 * text reader looks the attribute up itself, while the number reader takes text its caller already
 * has.
 */
#include "pex/attr.hpp"

#include <pugixml.hpp>

#include "engine/log.hpp"
#include "engine/number.hpp"

namespace vorl::pex {

namespace {

// In double quotes with backslash escapes, so that blanks and empty texts show.
std::string quoted(std::string_view text) {
    static const char* kHex = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 letters, fail the control-character
        // test and pass through unchanged; a byte 0x1b becomes \x1b.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

engine::Result<std::uint32_t> xml_int_attr(const pugi::xml_node& element, std::string_view name,
                                           std::string_view text) {
    if (auto n = engine::parse_u32(text)) return *n;
    return engine::invalid_data(
        engine::str("<", element.name(), "> ", name, "=", quoted(text), " is not a number"));
}

engine::Result<std::string> xml_text_attr(const pugi::xml_node& element, std::string_view name) {
    // The copy supplies the terminating zero that a string_view need not have. An attribute that
    // is present but empty succeeds with an empty string.
    const pugi::xml_attribute a = element.attribute(std::string(name).c_str());
    if (!a) return engine::invalid_data(engine::str("<", element.name(), "> missing ", name));
    return std::string(a.value());
}

}  // namespace vorl::pex
