#pragma once

#include "framework/http/headers.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace bilumo::framework::http {

// A file the transport streams from disk in pieces, so a large file never sits in memory.
// The transport opens the file when it sends the answer and takes Content-Length from the file it
// opened; `size` is what the producer saw and serves callers that want to know it beforehand.
struct FileBody {
    std::filesystem::path path;
    std::uint64_t size = 0;
};

// No body and, for 1xx, 204 and 304, no Content-Length either; other statuses send
// "Content-Length: 0".
struct NoBody {};

// Not an answer but a hand-over: the transport stops reading requests on this connection,
// connects to host:port, sends the request head built from these fields (then `body` and any
// bytes the client sent after its request), and copies bytes both ways until both sides are
// done. It answers 502 itself when the target cannot be reached. Build one with relay_to()
// (framework/http/tunnel.hpp); the answer's status and headers are not used.
struct TunnelBody {
    std::string host;
    std::uint16_t port = 0;
    std::string method;
    std::string target;
    int version = 11; // 10 or 11
    Headers headers;  // sent as they are, Host and framing included
    std::string body;
};

// One answer, with nothing of the wire library in it. The transport owns the framing headers:
// Content-Length and Transfer-Encoding set here are replaced, and Date is added. A handler ends
// the connection after the answer by setting "Connection: close".
struct Response {
    int status = 200;
    Headers headers;
    std::variant<std::string, FileBody, NoBody, TunnelBody> body;

    static Response text(int status, std::string body,
                         std::string_view content_type = "text/plain; charset=utf-8");
    static Response empty(int status);
    static Response file(std::filesystem::path path, std::uint64_t size,
                         std::string_view content_type);

    // The size the body will have on the wire; for a file, its recorded size; 0 for a tunnel.
    [[nodiscard]] std::uint64_t body_size() const;
    // True when the handler asked for the connection to end after this answer.
    [[nodiscard]] bool closes_connection() const;
};

} // namespace bilumo::framework::http
