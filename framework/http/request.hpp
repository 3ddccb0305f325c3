#pragma once

#include "framework/http/headers.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::framework::http {

// One HTTP request as the transport read it, with nothing of the wire library in it.
//
// A HEAD request reaches the handler with the method "HEAD"; the transport then sends the headers
// of the handler's answer, Content-Length included, and drops its body. A router therefore matches
// HEAD against GET routes and handlers never need to special-case it.
struct Request {
    std::string method; // upper case: "GET", "POST", ...
    std::string target; // the request-target exactly as sent: "/a%20b?x=1"
    std::string path;   // the path part of the target, still percent-encoded: "/a%20b"
    std::string query;  // after the "?", without it, still encoded; empty when there is none
    Headers headers;
    std::string body;

    // The socket's remote endpoint, never a forwarding header: "127.0.0.1", "::1". An IPv4 client
    // reaching an IPv6 socket is reported in its IPv4 form.
    std::string peer_address;
    std::uint16_t peer_port = 0;

    int version = 11; // 10 or 11
    bool keep_alive = true;

    [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const {
        return headers.get(name);
    }
    // The path with its escapes decoded; nothing when an escape is malformed.
    [[nodiscard]] std::optional<std::string> decoded_path() const;
};

struct SplitTarget {
    std::string path;
    std::string query;
};

// Splits a request-target into path and query. An absolute-form target ("http://host/p?q") keeps
// only its path and query; an authority-only or empty path becomes "/". "*" stays "*".
[[nodiscard]] SplitTarget split_target(std::string_view target);

} // namespace bilumo::framework::http
