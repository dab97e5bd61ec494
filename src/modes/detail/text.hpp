#pragma once
// Texts of the mode rules: upper case for shown lines, and the entity order of lists.
#include <string>
#include <string_view>

#include "engine/world.hpp"
#include "game/trace.hpp"
#include "util/text.hpp"

namespace vorl::modes::detail {

using util::upper_case;

// The number with that many decimals: fixed(61.5, 2) gives "61.50".
using game::fixed;

// The order of the engine's 64-bit entity value, whose low half is the complement of the index:
// generation ascending, then index descending.
inline bool entity_before(engine::Entity a, engine::Entity b) {
    if (a.generation != b.generation) return a.generation < b.generation;
    return a.index > b.index;
}

}  // namespace vorl::modes::detail
