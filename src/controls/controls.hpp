#pragma once
// The controls settings page. Its panel, systems and plugin join this header when the module is
// built.

namespace vorl::controls {

// Present while the in-match controls overlay is asked for.
struct Overlay {};
// Present once this page is built. Until then a request for it is dropped at once and the pause
// panel stays.
struct Page {};

}  // namespace vorl::controls
