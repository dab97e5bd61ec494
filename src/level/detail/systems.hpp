#pragma once
// The level module's systems.
#include "level/scene.hpp"

namespace vorl::level {

// spawn_level is declared in level/scene.hpp: the quest's sector change runs it too.

}  // namespace vorl::level
