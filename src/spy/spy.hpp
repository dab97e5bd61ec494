#pragma once
// What the spy mode's mines are: the projectile launcher plants them, the spy mode arms, shows
// and sets them off. The rest of the spy mode joins this module when it is built.
#include "engine/world.hpp"

namespace vorl::spy {

// A planted mine, on an entity with a transform and a visibility.
struct Mine {
    engine::Entity owner;
    float arm = 0.0f;  // arming time left, seconds
};

}  // namespace vorl::spy
