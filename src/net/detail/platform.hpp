#pragma once
// What differs between POSIX sockets and Winsock, behind one set of calls: each platform's
// definitions sit in a file of their own (socket_posix.cpp, socket_windows.cpp), the one the
// build picks; socket.cpp writes the socket calls once over them.
#include <string>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include "engine/result.hpp"
#include "net/socket.hpp"

namespace vorl::net::platform {

#ifdef _WIN32
using SockLen = int;
inline constexpr Socket::Handle kInvalid = INVALID_SOCKET;
inline constexpr int kNoSignal = 0;
#else
using SockLen = socklen_t;
inline constexpr Socket::Handle kInvalid = -1;
// A peer that has gone must not end the program with a signal.
#ifdef MSG_NOSIGNAL
inline constexpr int kNoSignal = MSG_NOSIGNAL;
#else
inline constexpr int kNoSignal = 0;
#endif
#endif

// Per platform.
int last_error();
bool would_block(int e);
bool interrupted(int e);
bool in_progress(int e);
bool cut_datagram(int e);
std::string error_text(int e);
// The text of a failed address lookup's code.
std::string lookup_error_text(int r);
void close_handle(Socket::Handle h);
// Readies the socket library before the first socket or lookup.
void start();
int wait_writable(Socket::Handle h, int ms);
engine::Result<> set_blocking(const Socket& s, bool blocking);
// What a listening socket needs before its bind.
engine::Result<> prepare_listener(const Socket& s);

// Shared, in socket.cpp.
engine::Error io_error(int e);
engine::Result<> set_option(const Socket& s, int level, int name, int value);

}  // namespace vorl::net::platform
