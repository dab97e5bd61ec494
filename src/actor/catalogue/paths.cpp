/*
 * Turns path text from the data tables into either a checked relative path or an error text with
 * its NULs spelled out, and folds ASCII case for name matching.
 */
#include "actor/catalogue/paths.hpp"

#include "pex/pex.hpp"

namespace vorl::actor::detail {

std::optional<std::string> table_path(std::string_view raw) {
    if (raw.find('\0') != std::string_view::npos) return std::nullopt;
    std::string path = pex::normalize_path(raw);
    if (path.starts_with('/')) return std::nullopt;
    // Normalising has already lowered the case, so testing a to z also catches "C:".
    if (path.size() >= 2 && path[1] == ':' && path[0] >= 'a' && path[0] <= 'z') return std::nullopt;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        // Whole segments are compared: "a/../b" is refused, while "a..b" passes.
        if (rest.substr(0, slash) == "..") return std::nullopt;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return path;
}

std::string shown_path(std::string_view raw) {
    std::string out;
    for (char c : raw) {
        if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace vorl::actor::detail
