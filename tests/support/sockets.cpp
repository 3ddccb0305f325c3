/*
 * Hides the differences between Winsock and POSIX sockets behind plain int descriptors, with -1
 * standing for no socket. The listening and port-picking helpers build on tcp_socket, which starts
 * Winsock before the first socket is made. Failures come back as -1, 0 or false instead of
 * exceptions, so callers have to check. A returned descriptor belongs to the caller, who ends it
 * with close_socket.
 */
#include "tests/support/sockets.hpp"

#include <cerrno>

#ifdef _WIN32
#include <mutex>
#else
#include <fcntl.h>
#include <poll.h>
#endif

namespace bilumo::tests {

int tcp_socket() {
#ifdef _WIN32
    // Winsock refuses socket calls before WSAStartup. The once_flag makes threads that arrive
    // together wait until the one start has finished.
    static std::once_flag started;
    std::call_once(started, [] {
        WSADATA data{};
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
    const SOCKET fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    return fd == INVALID_SOCKET ? -1 : static_cast<int>(fd);
#else
    return ::socket(AF_INET, SOCK_STREAM, 0);
#endif
}

void close_socket(int fd) {
    if (fd < 0) return;
#ifdef _WIN32
    ::closesocket(static_cast<SOCKET>(fd));
#else
    ::close(fd);
#endif
}

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

std::uint16_t local_port(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

int listen_on_loopback(int backlog, std::uint16_t port) {
    const int fd = tcp_socket();
    const sockaddr_in address = loopback_address(port);
    // The checks stop at the first failure, so bind and listen do not see a negative descriptor.
    // The shared clean-up can still run then, because close_socket ignores negative values.
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0) {
        close_socket(fd);
        return -1;
    }
    return fd;
}

std::uint16_t unused_port() {
    const int fd = tcp_socket();
    const sockaddr_in address = loopback_address();
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const std::uint16_t port = local_port(fd);
    close_socket(fd);
    return port;
}

void interrupt_accept(int& listener) {
#ifdef _WIN32
    close_socket(listener);
    listener = -1;
#else
    ::shutdown(listener, SHUT_RDWR);
#endif
}

bool set_receive_timeout(int fd, std::chrono::milliseconds limit) {
#ifdef _WIN32
    const DWORD value = static_cast<DWORD>(limit.count());
#else
    timeval value{};
    value.tv_sec = static_cast<time_t>(limit.count() / 1000);
    // The microsecond part has to stay below one million, so only the remainder goes here: 1500 ms
    // becomes 1 s and 500000 µs.
    value.tv_usec = static_cast<suseconds_t>(limit.count() % 1000 * 1000);
#endif
    return set_socket_option(fd, SOL_SOCKET, SO_RCVTIMEO, value);
}

bool set_non_blocking(int fd) {
#ifdef _WIN32
    u_long on = 1;
    return ::ioctlsocket(static_cast<SOCKET>(fd), FIONBIO, &on) == 0;
#else
    const int flags = ::fcntl(fd, F_GETFL);
    // F_SETFL replaces the whole set of status flags, so the present ones are read first and kept.
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
#endif
}

bool wait_readable(int fd, std::chrono::milliseconds limit) {
#ifdef _WIN32
    WSAPOLLFD entry{static_cast<SOCKET>(fd), POLLRDNORM, 0};
    return ::WSAPoll(&entry, 1, static_cast<INT>(limit.count())) > 0;
#else
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(limit.count())) > 0;
#endif
}

bool send_all(int fd, const char* data, std::size_t size) {
#ifdef _WIN32
    constexpr int flags = 0;
#else
    constexpr int flags = MSG_NOSIGNAL;
#endif
    while (size > 0) {
        // One send may take only part of the data, so the loop moves on by what was accepted and
        // offers the rest again.
        const auto sent = ::send(fd, data, static_cast<int>(size), flags);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

long receive_some(int fd, char* buffer, std::size_t size) {
    return static_cast<long>(::recv(fd, buffer, static_cast<int>(size), 0));
}

bool last_receive_was_reset() {
#ifdef _WIN32
    return ::WSAGetLastError() == WSAECONNRESET;
#else
    // Ask straight after the failed receive, since a later call may overwrite the error.
    return errno == ECONNRESET;
#endif
}

} // namespace bilumo::tests
