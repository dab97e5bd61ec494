#pragma once
// Numbers and names as the gameplay trace lines write them ("t=1.25 kill: Kim killed Bot 2").
#include <string>

#include "engine/hierarchy.hpp"

namespace vorl::game {

// `v` with that many decimals: fixed(1.234, 2) is "1.23".
std::string fixed(double v, int decimals);
// The shortest decimal text that reads back as `v`, without exponent: 40 is "40", 0.15 "0.15".
std::string shortest(float v);
// The same with at least one decimal: 40 is "40.0"; infinities are "inf" and "-inf".
std::string decimal(float v);
// The character's name, "?" for an entity without one.
const std::string& name_or_unknown(const engine::Name* name);

}  // namespace vorl::game
