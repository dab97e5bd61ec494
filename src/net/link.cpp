// Reading and writing one connection's frames over its non-blocking socket.
#include "net/link.hpp"

#include <array>

namespace vorl::net {

// Bytes from the socket gather in `received` until split_frames cuts whole frames out of them, and
// queued frames gather in `pending` until flush hands them to the socket. A blocked call just ends
// the loop until the next call, while a status that is neither Blocked nor Done sets `closed`.
// close also closes the socket and empties both buffers.
std::vector<Bytes> read_frames(Link& link, std::size_t budget) {
    std::array<std::uint8_t, 16'384> scratch;
    std::size_t taken = 0;
    // The budget is tested before each read, so a call can pass it by nearly one buffer: with
    // 20,000, two full reads take 32,768 bytes.
    while (!link.closed && taken < budget) {
        const IoResult r = receive(link.socket, scratch);
        if (r.status == Io::Blocked) break;
        if (r.status != Io::Done) {
            link.closed = true;
            break;
        }
        link.received.insert(link.received.end(), scratch.begin(),
                             scratch.begin() + static_cast<std::ptrdiff_t>(r.bytes));
        taken += r.bytes;
    }
    // Frames that came before a close are still handed up.
    bool oversized = false;
    std::vector<Bytes> frames = split_frames(link.received, oversized);
    if (oversized) link.closed = true;
    return frames;
}

void flush(Link& link) {
    std::size_t sent = 0;
    while (!link.closed && sent < link.pending.size()) {
        const IoResult r = send(link.socket, std::span(link.pending).subspan(sent));
        if (r.status == Io::Blocked) break;
        if (r.status != Io::Done) {
            link.closed = true;
            break;
        }
        sent += r.bytes;
    }
    link.pending.erase(link.pending.begin(),
                       link.pending.begin() + static_cast<std::ptrdiff_t>(sent));
}

bool queue(Link& link, std::span<const std::uint8_t> payload) {
    return queue_frame(link.pending, link.closed, payload);
}

void close(Link& link) {
    link.closed = true;
    link.socket.close();
    link.received = {};
    link.pending = {};
}

}  // namespace vorl::net
