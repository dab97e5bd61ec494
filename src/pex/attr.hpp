#pragma once
// The required attribute readers of the data set's XML tables, with the tables' own error texts.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/result.hpp"

namespace pugi {
class xml_node;
}  // namespace pugi

namespace vorl::pex {

// `text` as an unsigned 32-bit decimal: an optional "+", then digits only, at most 4294967295.
// Else "<ELEMENT> NAME=\"TEXT\" is not a number", the text quoted with backslash escapes.
engine::Result<std::uint32_t> xml_int_attr(const pugi::xml_node& element, std::string_view name,
                                           std::string_view text);

// The attribute's text, or "<ELEMENT> missing NAME" when the element has none.
engine::Result<std::string> xml_text_attr(const pugi::xml_node& element, std::string_view name);

}  // namespace vorl::pex
