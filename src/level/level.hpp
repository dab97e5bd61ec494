#pragma once
// The loaded map of a match together with the archive index it was read through. A quest sector
// change replaces only the map part.
#include "map/map.hpp"
#include "pex/pex.hpp"

namespace vorl::level {

struct Level {
    map::Map map;
    pex::Index data;
};

}  // namespace vorl::level
