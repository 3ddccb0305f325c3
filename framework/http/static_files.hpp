#pragma once

#include "framework/http/response.hpp"
#include "framework/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace bilumo::framework::http {

// The media type for a file name, from the text after the last dot of its last segment, ignoring
// case; "application/octet-stream" for anything not in the table.
[[nodiscard]] std::string_view content_type_for(std::string_view file_name) noexcept;

// Finds the regular file that `request_path` (percent-encoded, as it came in the request, with or
// without a leading "/") names below `root`. Every segment is decoded on its own; a malformed
// escape, a NUL, a "\" or ":" (separators and drive or stream marks elsewhere), an encoded "/", a
// "." or ".." segment, a directory, and a path whose canonical form leaves the canonical root
// (a symbolic link pointing outside included) are refused. Refusals and missing files fail with
// not_found; an unexpected file-system error (permission denied) fails with internal.
[[nodiscard]] Result<std::filesystem::path> resolve_static_file(const std::filesystem::path& root,
                                                                std::string_view request_path);

struct StaticFileOptions {
    // Sent as Cache-Control when not empty, e.g. "public, max-age=604800".
    std::string cache_control;
};

// An answer that streams the resolved file with the content type of its extension. Fails as
// resolve_static_file does, so callers choose the body of their 404.
[[nodiscard]] Result<Response> serve_static_file(const std::filesystem::path& root,
                                                 std::string_view request_path,
                                                 const StaticFileOptions& options = {});

} // namespace bilumo::framework::http
