#pragma once
// LAN play. Its sockets, messages, systems and plugin join this header when the module is built.

namespace vorl::net {

// Present during every LAN match, as host or client.
struct Lan {};

}  // namespace vorl::net
