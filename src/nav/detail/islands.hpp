#pragma once
// The islands brought up to date for one more blocked link.
#include <cstdint>

#include "nav/nav.hpp"

namespace vorl::nav::detail {

// After nav.blocked took `from -> to`, a link of the indexed graph: the islands as find_islands
// would make them, up to the parts' numbers (which every part keeps where no part splits).
void islands_after_block(Nav& nav, std::uint32_t from, std::uint32_t to);

}  // namespace vorl::nav::detail
