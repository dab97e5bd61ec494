#include "util/text.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vorl::util {

std::string upper_case(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The root locale: the language-neutral full mappings (no Turkish dotted I).
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace vorl::util
