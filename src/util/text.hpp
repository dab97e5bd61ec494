#pragma once
// Text helpers that several modules share.
#include <string>
#include <string_view>

namespace vorl::util {
// Full Unicode upper case of UTF-8 text, language-neutral: "straße" gives "STRASSE". A byte
// sequence that is not UTF-8 comes out as U+FFFD.
std::string upper_case(std::string_view text);
}  // namespace vorl::util
