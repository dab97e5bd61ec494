#pragma once
// Where a frame's gameplay ends: the sets that move the characters, resolve blows and shots, run
// the match and light and dress the scene are in `GameplaySystems`; the HUD and the effects show
// the frame after it, so they order themselves after this one set.

namespace vorl::game {

struct GameplaySystems {};

}  // namespace vorl::game
