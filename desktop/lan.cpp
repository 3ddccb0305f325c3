/*
 * Decides whether a request came from this machine and builds the routes of the desktop setup. The
 * two window routes share one check of the peer address before they touch the Lifetime, which they
 * hold by reference and which must therefore outlive them. The live route has no such check and
 * hands its request to a relay, so other devices can use it.
 */
#include "desktop/lan.hpp"

#include "framework/http/tunnel.hpp"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <cstring>
#include <string>

namespace bilumo::desktop {

namespace http = framework::http;

bool is_loopback(std::string_view peer_address) {
    std::string text(peer_address);
    unsigned char v4[4];
    // inet_pton wants all four decimal parts, so "127.1" and "localhost" fail this parse and the
    // IPv6 one.
    if (::inet_pton(AF_INET, text.c_str(), v4) == 1) return v4[0] == 127;
    unsigned char v6[16];
    if (::inet_pton(AF_INET6, text.c_str(), v6) != 1) return false;
    static constexpr unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (std::memcmp(v6, kLoopback, 16) == 0) return true;
    // An IPv4 client reaching an IPv6 socket (::ffff:127.0.0.1).
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    // Byte 12 follows the 12-byte prefix and is the first part of the embedded IPv4 address.
    return std::memcmp(v6, kMapped, 12) == 0 && v6[12] == 127;
}

namespace {

// The member pointer lets both routes share this check, which comes before the recording call.
http::Response from_this_computer(const http::Request& request, Lifetime& lifetime,
                                  void (Lifetime::*record)()) {
    if (!is_loopback(request.peer_address)) return http::Response::text(403, "Forbidden");
    (lifetime.*record)();
    return http::Response::empty(204);
}

} // namespace

std::vector<app::bootstrap::BareRoute> window_routes(Lifetime& lifetime) {
    return {
        {"GET", "/desktop/alive",
         [&lifetime](http::Request& request) {
             return from_this_computer(request, lifetime, &Lifetime::heartbeat);
         }},
        {"POST", "/desktop/closed",
         [&lifetime](http::Request& request) {
             return from_this_computer(request, lifetime, &Lifetime::closing);
         }},
    };
}

app::bootstrap::BareRoute live_route(std::string host, std::uint16_t port) {
    return {"GET", "/live/{path...}", [host = std::move(host), port](http::Request& request) {
                return http::relay_to(request, host, port, "/live");
            }};
}

} // namespace bilumo::desktop
