// The socket calls of both platforms. Everything that differs between POSIX and Winsock sits in
// the small block of definitions at the top; the calls below are written once.
#include "net/socket.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace vorl::net {

namespace {

#ifdef _WIN32
using SockLen = int;
constexpr Socket::Handle kInvalid = INVALID_SOCKET;
int last_error() {
    return WSAGetLastError();
}
bool would_block(int e) {
    return e == WSAEWOULDBLOCK;
}
bool interrupted(int e) {
    return e == WSAEINTR;
}
bool in_progress(int e) {
    return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS;
}
bool cut_datagram(int e) {
    return e == WSAEMSGSIZE;
}
std::string error_text(int e) {
    char buf[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(e), 0, buf, sizeof buf, nullptr);
    std::string s(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s.empty() ? "socket error " + std::to_string(e) : s;
}
void close_handle(Socket::Handle h) {
    closesocket(h);
}
// Winsock is started once, before the first socket, and left running to the end.
struct Startup {
    Startup() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};
void start() {
    static Startup once;
}
constexpr int kNoSignal = 0;
int wait_writable(Socket::Handle h, int ms) {
    WSAPOLLFD p{h, POLLWRNORM, 0};
    return WSAPoll(&p, 1, ms);
}
#else
using SockLen = socklen_t;
constexpr Socket::Handle kInvalid = -1;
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
void close_handle(Socket::Handle h) {
    ::close(h);
}
void start() {}
// A peer that has gone must not end the program with a signal.
#ifdef MSG_NOSIGNAL
constexpr int kNoSignal = MSG_NOSIGNAL;
#else
constexpr int kNoSignal = 0;
#endif
int wait_writable(Socket::Handle h, int ms) {
    pollfd p{h, POLLOUT, 0};
    int r;
    do r = ::poll(&p, 1, ms);
    while (r < 0 && errno == EINTR);
    return r;
}
#endif

engine::Error io_error(int e) {
    return engine::Error(engine::ErrorKind::Io, error_text(e));
}

sockaddr_in to_sockaddr(Address a) {
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = htons(a.port);
    s.sin_addr.s_addr = htonl(a.ip);
    return s;
}

Address from_sockaddr(const sockaddr_in& s) {
    return {ntohl(s.sin_addr.s_addr), ntohs(s.sin_port)};
}

engine::Result<Socket> open(int type, int protocol) {
    start();
    Socket::Handle h = ::socket(AF_INET, type, protocol);
    if (h == kInvalid) return io_error(last_error());
    return Socket(h);
}

engine::Result<> set_option(const Socket& s, int level, int name, int value) {
    if (::setsockopt(s.handle(), level, name, reinterpret_cast<const char*>(&value),
                     sizeof value) != 0)
        return io_error(last_error());
    return {};
}

engine::Result<> set_blocking(const Socket& s, bool blocking) {
#ifdef _WIN32
    u_long mode = blocking ? 0 : 1;
    if (ioctlsocket(s.handle(), FIONBIO, &mode) != 0) return io_error(last_error());
#else
    const int flags = ::fcntl(s.handle(), F_GETFL, 0);
    if (flags < 0) return io_error(errno);
    const int want = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
    if (::fcntl(s.handle(), F_SETFL, want) != 0) return io_error(errno);
#endif
    return {};
}

}  // namespace

const Socket::Handle Socket::kNone = kInvalid;

Socket& Socket::operator=(Socket&& o) noexcept {
    if (this != &o) {
        close();
        handle_ = o.handle_;
        o.handle_ = kNone;
    }
    return *this;
}

void Socket::close() {
    if (handle_ != kNone) close_handle(handle_);
    handle_ = kNone;
}

std::string Address::text() const {
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
           std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF) + ":" +
           std::to_string(port);
}

engine::Result<Socket> listen_tcp(Address at, int backlog) {
    auto s = open(SOCK_STREAM, IPPROTO_TCP);
    if (!s) return s.error();
#ifndef _WIN32
    // A host that left a moment ago must not keep the port from the next match.
    if (auto r = set_option(*s, SOL_SOCKET, SO_REUSEADDR, 1); !r) return r.error();
#endif
    const sockaddr_in addr = to_sockaddr(at);
    if (::bind(s->handle(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return io_error(last_error());
    if (::listen(s->handle(), backlog) != 0) return io_error(last_error());
    if (auto r = set_blocking(*s, false); !r) return r.error();
    return s;
}

engine::Result<Address> local_address(const Socket& socket) {
    sockaddr_in addr{};
    SockLen len = sizeof addr;
    if (::getsockname(socket.handle(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return io_error(last_error());
    return from_sockaddr(addr);
}

std::optional<Accepted> accept_tcp(const Socket& listener) {
    for (;;) {
        sockaddr_in addr{};
        SockLen len = sizeof addr;
        Socket::Handle h = ::accept(listener.handle(), reinterpret_cast<sockaddr*>(&addr), &len);
        if (h != kInvalid) return Accepted{Socket(h), from_sockaddr(addr)};
        if (interrupted(last_error())) continue;
        return std::nullopt;
    }
}

engine::Result<Socket> connect_tcp(Address to, std::chrono::milliseconds timeout) {
    auto s = open(SOCK_STREAM, IPPROTO_TCP);
    if (!s) return s.error();
    if (auto r = set_blocking(*s, false); !r) return r.error();
    const sockaddr_in addr = to_sockaddr(to);
    if (::connect(s->handle(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        const int e = last_error();
        if (!in_progress(e)) return io_error(e);
        const int ready = wait_writable(s->handle(), static_cast<int>(timeout.count()));
        if (ready == 0) return engine::Error(engine::ErrorKind::Io, "connection timed out");
        if (ready < 0) return io_error(last_error());
        int failure = 0;
        SockLen len = sizeof failure;
        if (::getsockopt(s->handle(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure),
                         &len) != 0)
            return io_error(last_error());
        if (failure != 0) return io_error(failure);
    }
    if (auto r = set_blocking(*s, true); !r) return r.error();
    return s;
}

engine::Result<> set_nonblocking(const Socket& socket) {
    return set_blocking(socket, false);
}

engine::Result<> set_nodelay(const Socket& socket) {
    return set_option(socket, IPPROTO_TCP, TCP_NODELAY, 1);
}

IoResult receive(const Socket& socket, std::span<std::uint8_t> into) {
    for (;;) {
        const auto n = ::recv(socket.handle(), reinterpret_cast<char*>(into.data()),
                              static_cast<int>(into.size()), 0);
        if (n > 0) return {Io::Done, static_cast<std::size_t>(n), {}};
        if (n == 0) return {Io::Closed, 0, {}};
        const int e = last_error();
        if (interrupted(e)) continue;
        if (would_block(e)) return {Io::Blocked, 0, {}};
        return {Io::Failed, 0, error_text(e)};
    }
}

IoResult send(const Socket& socket, std::span<const std::uint8_t> bytes) {
    // At most 2^31 - 1 bytes in one call.
    const std::size_t n = std::min<std::size_t>(bytes.size(), 2'147'483'647u);
    for (;;) {
        const auto sent = ::send(socket.handle(), reinterpret_cast<const char*>(bytes.data()),
                                 static_cast<int>(n), kNoSignal);
        if (sent > 0) return {Io::Done, static_cast<std::size_t>(sent), {}};
        if (sent == 0) return {Io::Closed, 0, {}};
        const int e = last_error();
        if (interrupted(e)) continue;
        if (would_block(e)) return {Io::Blocked, 0, {}};
        return {Io::Failed, 0, error_text(e)};
    }
}

engine::Result<Socket> bind_udp(Address at) {
    auto s = open(SOCK_DGRAM, IPPROTO_UDP);
    if (!s) return s.error();
    const sockaddr_in addr = to_sockaddr(at);
    if (::bind(s->handle(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return io_error(last_error());
    return s;
}

engine::Result<> set_broadcast(const Socket& socket) {
    return set_option(socket, SOL_SOCKET, SO_BROADCAST, 1);
}

engine::Result<> set_receive_timeout(const Socket& socket, std::chrono::milliseconds timeout) {
#ifdef _WIN32
    const DWORD ms = static_cast<DWORD>(timeout.count());
    if (::setsockopt(socket.handle(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms),
                     sizeof ms) != 0)
        return io_error(last_error());
#else
    timeval tv{};
    tv.tv_sec = static_cast<decltype(tv.tv_sec)>(timeout.count() / 1000);
    tv.tv_usec = static_cast<decltype(tv.tv_usec)>((timeout.count() % 1000) * 1000);
    if (::setsockopt(socket.handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
        return io_error(errno);
#endif
    return {};
}

bool send_to(const Socket& socket, std::span<const std::uint8_t> bytes, Address to) {
    const sockaddr_in addr = to_sockaddr(to);
    const auto n = ::sendto(socket.handle(), reinterpret_cast<const char*>(bytes.data()),
                            static_cast<int>(bytes.size()), kNoSignal,
                            reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    return n >= 0 && static_cast<std::size_t>(n) == bytes.size();
}

std::optional<Datagram> receive_from(const Socket& socket, std::span<std::uint8_t> into) {
    for (;;) {
        sockaddr_in addr{};
        SockLen len = sizeof addr;
        const auto n =
            ::recvfrom(socket.handle(), reinterpret_cast<char*>(into.data()),
                       static_cast<int>(into.size()), 0, reinterpret_cast<sockaddr*>(&addr), &len);
        if (n >= 0) return Datagram{static_cast<std::size_t>(n), from_sockaddr(addr)};
        const int e = last_error();
        if (interrupted(e)) continue;
        // A datagram longer than the buffer is still one datagram, of the buffer's size.
        if (cut_datagram(e)) return Datagram{into.size(), from_sockaddr(addr)};
        return std::nullopt;
    }
}

engine::Result<Address> resolve(std::string_view host_port) {
    start();
    const std::size_t colon = host_port.rfind(':');
    if (colon == std::string_view::npos)
        return engine::Error(engine::ErrorKind::InvalidInput, "no port");
    const std::string host(host_port.substr(0, colon));
    const std::string port(host_port.substr(colon + 1));
    // The system's reader would take a service name, or a number past 65535 modulo 65536.
    if (!parse_port(port)) return engine::Error(engine::ErrorKind::InvalidInput, "bad port");
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int r = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (r != 0 || !found) {
        if (found) ::freeaddrinfo(found);
#ifdef _WIN32
        return engine::Error(engine::ErrorKind::NotFound, error_text(r));
#else
        return engine::Error(engine::ErrorKind::NotFound, ::gai_strerror(r));
#endif
    }
    sockaddr_in addr{};
    std::memcpy(&addr, found->ai_addr, sizeof addr);
    ::freeaddrinfo(found);
    return from_sockaddr(addr);
}

namespace {

// A decimal number of one to `digits` digits, the whole text.
std::optional<std::uint32_t> decimal(std::string_view text, std::size_t digits) {
    if (text.empty() || text.size() > digits) return std::nullopt;
    std::uint32_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return n;
}

}  // namespace

std::optional<std::uint16_t> parse_port(std::string_view text) {
    const auto n = decimal(text, 5);
    if (!n || *n == 0 || *n > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*n);
}

std::optional<Address> parse_address(std::string_view text, std::uint16_t port) {
    Address out{0, port};
    if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
        const auto p = parse_port(text.substr(colon + 1));
        if (!p) return std::nullopt;
        out.port = *p;
        text = text.substr(0, colon);
    }
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = part < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos) return std::nullopt;
        const std::string_view number = text.substr(0, dot);
        // A leading zero is octal to the system's reader: "010" would be 8 there.
        const auto n = number.size() > 1 && number[0] == '0' ? std::nullopt : decimal(number, 3);
        if (!n || *n > 255) return std::nullopt;
        out.ip = (out.ip << 8) | *n;
        text = text.substr(std::min(dot + 1, text.size()));
    }
    return out;
}

}  // namespace vorl::net
