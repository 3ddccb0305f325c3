#pragma once

// The BSD socket calls for tests that work below the HTTP layer (a port that refuses, a listener
// that never answers, a raw peer). Winsock has the same calls; the few places where it differs
// are covered here so a test reads the same on both systems.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>

namespace bilumo::tests {

// Descriptors are kept as int on both systems: Windows socket handles fit in 32 bits, and an
// invalid one converts to -1.
[[nodiscard]] int tcp_socket();
void close_socket(int fd);

// A loopback address with the given port (0: any free port).
[[nodiscard]] sockaddr_in loopback_address(std::uint16_t port = 0);
// The local port a socket is bound to.
[[nodiscard]] std::uint16_t local_port(int fd);

// A socket listening on a loopback port (0: a free one), or -1.
[[nodiscard]] int listen_on_loopback(int backlog, std::uint16_t port = 0);
// A loopback port that was free a moment ago: bound and closed again, so connects are refused.
[[nodiscard]] std::uint16_t unused_port();

// Wakes a thread blocked in accept() on the listener. POSIX does that with shutdown(); Windows
// only by closing the socket, so there the descriptor is closed and set to -1.
void interrupt_accept(int& listener);

// setsockopt with an integer or struct value (Winsock wants a char pointer).
template <typename T> bool set_socket_option(int fd, int level, int name, const T& value) {
    return ::setsockopt(fd, level, name, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}
bool set_receive_timeout(int fd, std::chrono::milliseconds limit);
bool set_non_blocking(int fd);
// True when the socket has something to read (or has ended) within the time.
[[nodiscard]] bool wait_readable(int fd, std::chrono::milliseconds limit);

// Sends everything, without SIGPIPE where the system would raise it; false when the peer is gone.
bool send_all(int fd, const char* data, std::size_t size);
// One recv(); the byte count, 0 at the end, negative on failure or time-out.
[[nodiscard]] long receive_some(int fd, char* buffer, std::size_t size);
// Whether the last failed receive on this thread was the peer resetting the connection.
[[nodiscard]] bool last_receive_was_reset();

#ifdef _WIN32
inline constexpr int kShutWrite = SD_SEND;
inline constexpr int kShutBoth = SD_BOTH;
#else
inline constexpr int kShutWrite = SHUT_WR;
inline constexpr int kShutBoth = SHUT_RDWR;
#endif

} // namespace bilumo::tests
