#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <iomanip>
#include <sstream>

#include "modes/detail/text.hpp"

namespace vorl::modes::detail {

std::string upper_case(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The root locale: the language-neutral full mappings (no Turkish dotted I).
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string fixed(double value, int decimals) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(decimals) << value;
    return s.str();
}

}  // namespace vorl::modes::detail
