// The POSIX side of the socket layer.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/detail/platform.hpp"

namespace vorl::net {

namespace platform {

int last_error() {
    return errno;
}
bool would_block(int e) {
    return e == EAGAIN || e == EWOULDBLOCK;
}
bool interrupted(int e) {
    return e == EINTR;
}
bool in_progress(int e) {
    return e == EINPROGRESS;
}
bool cut_datagram(int) {
    return false;  // POSIX cuts a long datagram without an error
}
std::string error_text(int e) {
    return std::strerror(e);
}
std::string lookup_error_text(int r) {
    return ::gai_strerror(r);
}
void close_handle(Socket::Handle h) {
    ::close(h);
}
void start() {}
int wait_writable(Socket::Handle h, int ms) {
    pollfd p{h, POLLOUT, 0};
    int r;
    do r = ::poll(&p, 1, ms);
    while (r < 0 && errno == EINTR);
    return r;
}

engine::Result<> set_blocking(const Socket& s, bool blocking) {
    const int flags = ::fcntl(s.handle(), F_GETFL, 0);
    if (flags < 0) return io_error(errno);
    const int want = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
    if (::fcntl(s.handle(), F_SETFL, want) != 0) return io_error(errno);
    return {};
}

engine::Result<> prepare_listener(const Socket& s) {
    // A host that left a moment ago must not keep the port from the next match.
    return set_option(s, SOL_SOCKET, SO_REUSEADDR, 1);
}

}  // namespace platform

engine::Result<> set_receive_timeout(const Socket& socket, std::chrono::milliseconds timeout) {
    timeval tv{};
    tv.tv_sec = static_cast<decltype(tv.tv_sec)>(timeout.count() / 1000);
    tv.tv_usec = static_cast<decltype(tv.tv_usec)>((timeout.count() % 1000) * 1000);
    if (::setsockopt(socket.handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
        return platform::io_error(errno);
    return {};
}

}  // namespace vorl::net
