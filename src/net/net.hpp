#pragma once
// The marker of a LAN match. The bytes, sockets and connections are in wire.hpp, socket.hpp and
// link.hpp; hosting, joining and the systems of the match live apart, above the modules they use.

namespace vorl::net {

// Present during every LAN match, as host or client.
struct Lan {};

}  // namespace vorl::net
