#pragma once
// One TCP connection of the protocol: the socket, what came in and has not made a whole frame
// yet, what waits to go out, and whether the connection is over.
#include <cstddef>
#include <span>
#include <vector>

#include "net/socket.hpp"
#include "net/wire.hpp"

namespace vorl::net {

struct Link {
    Socket socket;  // non-blocking, no-delay
    Bytes received;
    Bytes pending;
    bool closed = false;
};

// No bound on what one call reads.
inline constexpr std::size_t kReadAll = static_cast<std::size_t>(-1);

// Reads what the socket holds, at most about `budget` bytes in this call (the rest waits in the
// socket for the next call), and splits off every complete frame in arrival order. End of stream,
// a socket error or a length above 65,536 closes the link; frames split off before stay valid.
std::vector<Bytes> read_frames(Link& link, std::size_t budget = kReadAll);
// Sends what the socket takes now and keeps the rest. Nothing on a closed link.
void flush(Link& link);
// Appends one frame under the sending limits (see queue_frame). Nothing is sent until flush.
bool queue(Link& link, std::span<const std::uint8_t> payload);
// Marks the link closed and closes its socket: a closed link is never read or written again.
void close(Link& link);

}  // namespace vorl::net
