/*
 * Formats floats and entity names for trace lines; decimal builds on shortest and adds ".0" to
 * finite whole numbers.
 */
#include "game/trace.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vorl::game {

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string shortest(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    // Fixed notation fits here: even the largest float has only 39 digits before the point.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

std::string decimal(float v) {
    std::string s = shortest(v);
    if (std::isfinite(v) && s.find('.') == std::string::npos) s += ".0";
    return s;
}

const std::string& name_or_unknown(const engine::Name* name) {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string unknown = "?";
    return name ? name->value : unknown;
}

}  // namespace vorl::game
