// The Winsock side of the socket layer.
#include "net/detail/platform.hpp"

namespace vorl::net {

namespace platform {

int last_error() {
    return WSAGetLastError();
}
bool would_block(int e) {
    // Winsock reports one code where POSIX has two names, EAGAIN and EWOULDBLOCK.
    return e == WSAEWOULDBLOCK;
}
bool interrupted(int e) {
    return e == WSAEINTR;
}
bool in_progress(int e) {
    // A non-blocking connect that has started reports WSAEWOULDBLOCK here, where POSIX says
    // EINPROGRESS, so the same code counts as both "would block" and "in progress".
    return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS;
}
bool cut_datagram(int e) {
    // Winsock fills the buffer with the front of a long datagram but reports an error, so this
    // code marks a receive that did bring data.
    return e == WSAEMSGSIZE;
}
std::string error_text(int e) {
    char buf[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(e), 0, buf, sizeof buf, nullptr);
    // System messages end in a line break, which is trimmed so that the text can stand inside a
    // longer line.
    std::string s(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s.empty() ? "socket error " + std::to_string(e) : s;
}
std::string lookup_error_text(int r) {
    return error_text(r);
}
void close_handle(Socket::Handle h) {
    closesocket(h);
}
namespace {
// Winsock is started once, before the first socket, and left running to the end.
struct Startup {
    Startup() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};
}  // namespace
void start() {
    // A function-local static is initialised once even when several threads arrive together, so
    // repeated calls cost nothing more.
    static Startup once;
}
int wait_writable(Socket::Handle h, int ms) {
    WSAPOLLFD p{h, POLLWRNORM, 0};
    return WSAPoll(&p, 1, ms);
}

engine::Result<> set_blocking(const Socket& s, bool blocking) {
    u_long mode = blocking ? 0 : 1;
    if (ioctlsocket(s.handle(), FIONBIO, &mode) != 0) return io_error(last_error());
    return {};
}

engine::Result<> prepare_listener(const Socket&) {
    return {};
}

}  // namespace platform

engine::Result<> set_receive_timeout(const Socket& socket, std::chrono::milliseconds timeout) {
    // Winsock takes this option as a DWORD of milliseconds, not a timeval; 0 means no time-out.
    const DWORD ms = static_cast<DWORD>(timeout.count());
    if (::setsockopt(socket.handle(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms),
                     sizeof ms) != 0)
        return platform::io_error(platform::last_error());
    return {};
}

}  // namespace vorl::net
