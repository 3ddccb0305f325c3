/*
 * Turns a client's request into one for another server in two steps. relay_to filters and rewrites
 * the request into a TunnelBody, which it returns as the body of a Response without opening a
 * connection. tunnel_request then checks that TunnelBody and joins it into the bytes of one HTTP/1
 * message. The first step does not validate, so an empty result from the second means there is
 * nothing fit to send.
 */
#include "framework/http/tunnel.hpp"

#include <utility>

namespace bilumo::framework::http {

namespace {

bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!is_token_char(c)) return false;
    }
    return true;
}

bool is_valid_target(std::string_view target) {
    if (target.empty()) return false;
    for (char c : target) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    return true;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// Headers that describe the client's hop to us, or its framing, and so must not travel on.
// Content-Length is set again from the body the transport already decoded.
bool is_dropped(std::string_view name) {
    static constexpr std::string_view kDropped[] = {
        "Host",
        "Forwarded",
        "X-Real-IP",
        "Keep-Alive",
        "Proxy-Connection",
        "Proxy-Authorization",
        "TE",
        "Trailer",
        "Transfer-Encoding",
        "Content-Length",
    };
    for (auto dropped : kDropped) {
        if (equals_ignoring_case(name, dropped)) return true;
    }
    return starts_with_ignoring_case(name, "X-Forwarded-");
}

bool is_upgrade(const Request& request) {
    // Both halves are needed: an Upgrade header, and an "upgrade" token in one of the Connection
    // fields, which may be repeated.
    if (!request.headers.contains("Upgrade")) return false;
    for (auto value : request.headers.get_all("Connection")) {
        if (has_token(value, "upgrade")) return true;
    }
    return false;
}

std::string strip_path_prefix(std::string_view path, std::string_view prefix) {
    if (prefix.empty() || !path.starts_with(prefix)) return std::string(path);
    auto rest = path.substr(prefix.size());
    if (rest.empty()) return "/";
    // "/lively" less "/live" leaves "ly", so the match ended inside a segment and the path stays
    // whole. A prefix ending in '/' already stops at a boundary: "/live/a" less "/live/" leaves
    // "a", which gets its slash back below.
    if (rest.front() != '/' && prefix.back() != '/') return std::string(path);
    if (rest.front() != '/') return "/" + std::string(rest);
    return std::string(rest);
}

std::string authority(std::string_view host, std::uint16_t port) {
    // A colon in the host marks an IPv6 literal, whose brackets keep it apart from the port: "::1"
    // and 8788 give "[::1]:8788".
    const bool ipv6 = host.find(':') != std::string_view::npos;
    return (ipv6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + std::to_string(port);
}

} // namespace

Response relay_to(const Request& request, std::string host, std::uint16_t port,
                  std::string_view strip_prefix) {
    TunnelBody tunnel;
    tunnel.method = request.method;
    tunnel.target = strip_path_prefix(request.path, strip_prefix);
    if (!request.query.empty()) tunnel.target += "?" + request.query;
    tunnel.version = request.version;
    tunnel.headers.add("Host", authority(host, port));

    const bool upgrade = is_upgrade(request);
    for (const auto& field : request.headers) {
        if (is_dropped(field.name)) continue;
        if (!upgrade && (equals_ignoring_case(field.name, "Connection") ||
                         equals_ignoring_case(field.name, "Upgrade")))
            continue;
        tunnel.headers.add(field.name, field.value);
    }
    if (!upgrade) tunnel.headers.set("Connection", "close");
    if (!request.body.empty()) {
        // Counted from the decoded body, since is_dropped removed the client's own length. An
        // empty body gets no Content-Length at all.
        tunnel.headers.set("Content-Length", std::to_string(request.body.size()));
    }
    tunnel.body = request.body;
    // Moved only now, because authority() needed the host above.
    tunnel.host = std::move(host);
    tunnel.port = port;

    Response response;
    response.body = std::move(tunnel);
    return response;
}

std::optional<std::string> tunnel_request(const TunnelBody& tunnel) {
    if (tunnel.host.empty() || tunnel.port == 0) return std::nullopt;
    if (!is_token(tunnel.method) || !is_valid_target(tunnel.target)) return std::nullopt;
    std::string head = tunnel.method + " " + tunnel.target +
                       (tunnel.version == 10 ? " HTTP/1.0\r\n" : " HTTP/1.1\r\n");
    for (const auto& field : tunnel.headers) {
        // The explicit length 3 keeps NUL in the searched set; a view built from the bare literal
        // would end before it.
        if (!is_token(field.name) ||
            field.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return std::nullopt;
        head += field.name;
        head += ": ";
        head += field.value;
        head += "\r\n";
    }
    head += "\r\n";
    head += tunnel.body;
    return head;
}

} // namespace bilumo::framework::http
