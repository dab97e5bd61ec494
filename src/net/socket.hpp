#pragma once
// The small platform layer under LAN play: IPv4 TCP and UDP sockets, non-blocking, with the few
// options the protocol needs. POSIX sockets, or Winsock on Windows behind the same calls.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/result.hpp"

namespace vorl::net {

// An IPv4 address and port, both in host byte order.
struct Address {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    static constexpr std::uint32_t kAny = 0;
    static constexpr std::uint32_t kLoopback = 0x7F000001u;
    static constexpr std::uint32_t kBroadcast = 0xFFFFFFFFu;
    // "a.b.c.d:port"
    std::string text() const;
    friend bool operator==(const Address&, const Address&) = default;
};

// One socket, closed when it goes.
class Socket {
public:
#ifdef _WIN32
    using Handle = std::uintptr_t;
#else
    using Handle = int;
#endif
    static const Handle kNone;

    Socket() = default;
    explicit Socket(Handle h) : handle_(h) {}
    Socket(Socket&& o) noexcept : handle_(o.handle_) {
        o.handle_ = kNone;
    }
    Socket& operator=(Socket&& o) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        close();
    }

    bool valid() const {
        return handle_ != kNone;
    }
    Handle handle() const {
        return handle_;
    }
    void close();

private:
    Handle handle_ = kNone;
};

// The outcome of one receive or send on a stream.
enum class Io : std::uint8_t {
    Done,     // `bytes` moved (a receive of 0 bytes is Closed)
    Blocked,  // nothing now; try again later
    Closed,   // end of stream
    Failed,   // any other error; `error` says which
};
struct IoResult {
    Io status = Io::Failed;
    std::size_t bytes = 0;
    std::string error;
};

// TCP. A listener is bound with address reuse, listens with `backlog` and is non-blocking.
engine::Result<Socket> listen_tcp(Address at, int backlog);
// The address a socket is bound to (the port the system chose for port 0).
engine::Result<Address> local_address(const Socket& socket);
struct Accepted {
    Socket socket;
    Address from;
};
// One pending connection, or nothing when none waits (or accepting failed).
std::optional<Accepted> accept_tcp(const Socket& listener);
// A blocking connect bounded by `timeout`; the socket comes back blocking.
engine::Result<Socket> connect_tcp(Address to, std::chrono::milliseconds timeout);
engine::Result<> set_nonblocking(const Socket& socket);
engine::Result<> set_nodelay(const Socket& socket);
// Interrupted calls are retried inside.
IoResult receive(const Socket& socket, std::span<std::uint8_t> into);
IoResult send(const Socket& socket, std::span<const std::uint8_t> bytes);

// UDP.
engine::Result<Socket> bind_udp(Address at);
engine::Result<> set_broadcast(const Socket& socket);
engine::Result<> set_receive_timeout(const Socket& socket, std::chrono::milliseconds timeout);
// False when the datagram was not sent.
bool send_to(const Socket& socket, std::span<const std::uint8_t> bytes, Address to);
struct Datagram {
    std::size_t size = 0;  // at most the buffer's size: a longer datagram is cut
    Address from;
};
// The next datagram, or nothing on a time-out, when none waits, or on an error.
std::optional<Datagram> receive_from(const Socket& socket, std::span<std::uint8_t> into);

// "host:port" through the system's name resolution: the first IPv4 address it yields. The error
// text is the system's, or "bad port" for a port that parse_port refuses.
engine::Result<Address> resolve(std::string_view host_port);

// A port as it is written: decimal digits only, 1 to 65535.
std::optional<std::uint16_t> parse_port(std::string_view text);
// An IPv4 address written as four decimal numbers 0 to 255 with dots between ("192.168.1.20"),
// followed by ":" and a port, or else on `port`. Names are not looked up here.
std::optional<Address> parse_address(std::string_view text, std::uint16_t port);

}  // namespace vorl::net
