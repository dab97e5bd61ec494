#pragma once
// The controls settings page. Its panel, systems and plugin join this header when the module is
// built.

namespace vorl::controls {

// Present while the in-match controls overlay is asked for.
struct Overlay {};

}  // namespace vorl::controls
