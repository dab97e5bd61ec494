// The socket calls, written once over the platform's definitions (detail/platform.hpp).
#include "net/socket.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "net/detail/platform.hpp"

namespace vorl::net {

namespace platform {

// Takes the code as a value, because a later system call may overwrite the platform's last error.
// Callers read it right after the call that failed, before the local Socket is destroyed.
engine::Error io_error(int e) {
    return engine::Error(engine::ErrorKind::Io, error_text(e));
}

engine::Result<> set_option(const Socket& s, int level, int name, int value) {
    if (::setsockopt(s.handle(), level, name, reinterpret_cast<const char*>(&value),
                     sizeof value) != 0)
        return io_error(last_error());
    return {};
}

}  // namespace platform

using namespace platform;

namespace {

// Address holds its number and port in the machine's byte order, while the socket calls want
// network order. The conversion happens here and in from_sockaddr, so the rest of the code can
// shift and compare plain numbers.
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
    // Both functions that can be the first to touch the network, this one and resolve, call
    // start() before anything else.
    start();
    Socket::Handle h = ::socket(AF_INET, type, protocol);
    if (h == kInvalid) return io_error(last_error());
    return Socket(h);
}

}  // namespace

const Socket::Handle Socket::kNone = kInvalid;

Socket& Socket::operator=(Socket&& o) noexcept {
    // Without this test a self-move would close the socket it is meant to keep.
    if (this != &o) {
        close();
        handle_ = o.handle_;
        // Ownership moves with the handle. If both objects kept it, the second close could hit a
        // number the system has since given to another socket.
        o.handle_ = kNone;
    }
    return *this;
}

// Can be called again at no cost: the handle is reset to kNone, and kNone is not passed to the
// system.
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
    if (auto r = prepare_listener(*s); !r) return r.error();
    const sockaddr_in addr = to_sockaddr(at);
    if (::bind(s->handle(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return io_error(last_error());
    if (::listen(s->handle(), backlog) != 0) return io_error(last_error());
    // Lets accept_tcp return at once when no connection is queued, instead of holding up its
    // caller.
    if (auto r = set_blocking(*s, false); !r) return r.error();
    return s;
}

// After a bind to port 0 this is how to learn which port the system chose.
engine::Result<Address> local_address(const Socket& socket) {
    sockaddr_in addr{};
    SockLen len = sizeof addr;
    if (::getsockname(socket.handle(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return io_error(last_error());
    return from_sockaddr(addr);
}

// An empty queue and a failed accept both give nullopt. Whether the new socket inherits the
// listener's non-blocking mode depends on the platform, so a caller that relies on the mode has to
// set it.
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

// The socket is non-blocking during the attempt, so that `timeout` and not the system's own limit
// bounds the wait. It is handed back in blocking mode.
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
        // Writable means that the attempt has ended, not that it succeeded: a refused connection
        // ends up here as well. SO_ERROR holds the outcome, with 0 for a connection made.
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

// Turns off Nagle's algorithm, which would hold back small writes while earlier data is still
// unacknowledged.
engine::Result<> set_nodelay(const Socket& socket) {
    return set_option(socket, IPPROTO_TCP, TCP_NODELAY, 1);
}

IoResult receive(const Socket& socket, std::span<std::uint8_t> into) {
    for (;;) {
        const auto n = ::recv(socket.handle(), reinterpret_cast<char*>(into.data()),
                              static_cast<int>(into.size()), 0);
        if (n > 0) return {Io::Done, static_cast<std::size_t>(n), {}};
        // On a stream, 0 bytes means the other side has finished sending. A read into an empty
        // buffer can return 0 too, so `into` needs room for at least one byte.
        if (n == 0) return {Io::Closed, 0, {}};
        const int e = last_error();
        if (interrupted(e)) continue;
        if (would_block(e)) return {Io::Blocked, 0, {}};
        return {Io::Failed, 0, error_text(e)};
    }
}

// One call may take just part of the bytes. If 600 of 1000 are accepted, the result is Done with
// 600, and the caller has to keep the other 400 and offer them again. Blocked means none were
// taken. An empty span can come back as Closed, so there should be something to send.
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

// The socket is left in blocking mode, so receive_from waits for a datagram unless set_nonblocking
// is called first.
engine::Result<Socket> bind_udp(Address at) {
    auto s = open(SOCK_DGRAM, IPPROTO_UDP);
    if (!s) return s.error();
    const sockaddr_in addr = to_sockaddr(at);
    if (::bind(s->handle(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return io_error(last_error());
    return s;
}

// Without this option the system refuses to send to a broadcast address.
engine::Result<> set_broadcast(const Socket& socket) {
    return set_option(socket, SOL_SOCKET, SO_BROADCAST, 1);
}

// True means the system took the whole datagram, not that it arrived. Nothing is retried here, not
// even an interrupted call.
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
        // Unlike in receive, 0 is a valid result: a datagram may be empty, and UDP has no
        // connection to close.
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
    // Restricting the lookup to IPv4 is what makes the copy into a sockaddr_in below correct. Of
    // several addresses found, the first is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int r = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (r != 0 || !found) {
        if (found) ::freeaddrinfo(found);
        return engine::Error(engine::ErrorKind::NotFound, lookup_error_text(r));
    }
    sockaddr_in addr{};
    // Copied out before the list is freed, since ai_addr points into memory that belongs to the
    // list.
    std::memcpy(&addr, found->ai_addr, sizeof addr);
    ::freeaddrinfo(found);
    return from_sockaddr(addr);
}

namespace {

// A decimal number of one to `digits` digits, the whole text.
std::optional<std::uint32_t> decimal(std::string_view text, std::size_t digits) {
    // The digit limit also rules out overflow: the callers pass 5 and 3, and 99999 fits easily.
    // Signs and spaces fail the digit test, while leading zeros pass, so "0080" is 80.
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
    // The range is checked before narrowing to 16 bits, where 70000 would become 4464. Port 0 is
    // refused because it names no port one could connect to.
    if (!n || *n == 0 || *n > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*n);
}

// `port` is used when the text has no port of its own. No name lookup takes place: anything but
// four decimal parts gives nullopt.
std::optional<Address> parse_address(std::string_view text, std::uint16_t port) {
    Address out{0, port};
    if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
        const auto p = parse_port(text.substr(colon + 1));
        if (!p) return std::nullopt;
        out.port = *p;
        text = text.substr(0, colon);
    }
    for (int part = 0; part < 4; ++part) {
        // The last part takes all that is left, so "1.2.3.4.5" fails: its fourth part is "4.5",
        // which decimal rejects.
        const std::size_t dot = part < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos) return std::nullopt;
        const std::string_view number = text.substr(0, dot);
        // A leading zero is octal to the system's reader: "010" would be 8 there.
        const auto n = number.size() > 1 && number[0] == '0' ? std::nullopt : decimal(number, 3);
        if (!n || *n > 255) return std::nullopt;
        // The parts are shifted in from the left: 192 and then 168 give 192 * 256 + 168 = 49320,
        // and after four parts the first sits in the top byte.
        out.ip = (out.ip << 8) | *n;
        // After the last part `dot` equals the size, and substr throws when started past the end,
        // hence the min.
        text = text.substr(std::min(dot + 1, text.size()));
    }
    return out;
}

}  // namespace vorl::net
