#pragma once
// The attribute readers of the data set's XML tables under the menus' names.
#include "pex/attr.hpp"

namespace vorl::menu {

using pex::xml_int_attr;
using pex::xml_text_attr;

}  // namespace vorl::menu
