/*
 * Turns the path of a request into a regular file below a root folder and wraps it in a response.
 * Control runs one way: serve_static_file calls resolve_static_file, which filters the text
 * segment by segment, lets the file system canonicalize the result, and then checks containment.
 * The text filter comes first, and the canonical check catches what text cannot show, such as
 * links. No state is kept between calls, so each request asks the file system again.
 */
#include "framework/http/static_files.hpp"

#include "framework/http/percent.hpp"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

namespace bilumo::framework::http {

namespace {

namespace fs = std::filesystem;

struct MediaType {
    std::string_view extension;
    std::string_view type;
};

// Extensions are stored without the dot, and the array size follows the list. The lookup is a
// linear scan, so the order carries no meaning.
constexpr std::array kMediaTypes{
    MediaType{"bmp", "image/bmp"},
    MediaType{"css", "text/css; charset=utf-8"},
    MediaType{"gif", "image/gif"},
    MediaType{"htm", "text/html; charset=utf-8"},
    MediaType{"html", "text/html; charset=utf-8"},
    MediaType{"ico", "image/x-icon"},
    MediaType{"jpeg", "image/jpeg"},
    MediaType{"jpg", "image/jpeg"},
    MediaType{"js", "text/javascript; charset=utf-8"},
    MediaType{"json", "application/json"},
    MediaType{"map", "application/json"},
    MediaType{"mjs", "text/javascript; charset=utf-8"},
    MediaType{"png", "image/png"},
    MediaType{"svg", "image/svg+xml"},
    MediaType{"ttf", "font/ttf"},
    MediaType{"txt", "text/plain; charset=utf-8"},
    MediaType{"webmanifest", "application/manifest+json"},
    MediaType{"webp", "image/webp"},
    MediaType{"woff", "font/woff"},
    MediaType{"woff2", "font/woff2"},
    MediaType{"xml", "application/xml"},
};

constexpr std::string_view kDefaultMediaType = "application/octet-stream";

// Errors that mean "there is no such file here" rather than "something is broken".
bool means_missing(const std::error_code& error) {
    // A request alone can cause these: "index.html/more" gives not_a_directory, and an overlong
    // name gives filename_too_long. They must not surface as internal failures.
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
           error == std::errc::too_many_symbolic_link_levels ||
           error == std::errc::filename_too_long || error == std::errc::invalid_argument;
}

Failure io_failure(const fs::path& path, const std::error_code& error) {
    if (means_missing(error)) return Failure::not_found();
    return Failure::internal("reading " + path.string() + ": " + error.message());
}

// True when `path` is `root` or lies below it; both are canonical.
bool is_within(const fs::path& root, const fs::path& path) {
    // Compares whole path components, not characters: with root /srv/public, the path
    // /srv/public-old/x stops at the last root component and is rejected, though it shares the
    // text prefix.
    auto [root_end, path_end] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return root_end == root.end();
}

bool acceptable_segment(std::string_view segment) {
    if (segment == "." || segment == "..") return false;
    // The explicit length 4 keeps the NUL in the set; without it the view would end before that
    // character.
    return segment.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

} // namespace

std::string_view content_type_for(std::string_view file_name) noexcept {
    const auto slash = file_name.find_last_of('/');
    // Dropping the folders first keeps a dot in a folder name from counting: "v1.2/README" has no
    // extension.
    if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
    const auto dot = file_name.find_last_of('.');
    if (dot == std::string_view::npos) return kDefaultMediaType;
    const auto extension = file_name.substr(dot + 1);
    for (const auto& entry : kMediaTypes) {
        if (equals_ignoring_case(entry.extension, extension)) return entry.type;
    }
    return kDefaultMediaType;
}

Result<fs::path> resolve_static_file(const fs::path& root, std::string_view request_path) {
    // Built segment by segment, so no decoded text can turn into an absolute path or a separator.
    fs::path relative;
    while (!request_path.empty()) {
        const auto slash = request_path.find('/');
        const auto raw = request_path.substr(0, slash);
        // After the last segment the view becomes empty, which ends the loop.
        request_path =
            slash == std::string_view::npos ? std::string_view{} : request_path.substr(slash + 1);
        // Leading, doubled and trailing slashes give empty segments, which are skipped.
        if (raw.empty()) continue;
        auto segment = percent_decode(raw);
        if (!segment || !acceptable_segment(*segment)) return Failure::not_found();
        relative /= fs::path(*segment);
    }
    if (relative.empty()) return Failure::not_found();

    std::error_code error;
    const auto canonical_root = fs::canonical(root, error);
    if (error) return io_failure(root, error);
    // Needs an existing path and resolves links, so the containment check below sees the real
    // target.
    const auto candidate = fs::canonical(canonical_root / relative, error);
    if (error) return io_failure(canonical_root / relative, error);
    if (!is_within(canonical_root, candidate)) return Failure::not_found();

    const auto status = fs::status(candidate, error);
    if (error) return io_failure(candidate, error);
    if (!fs::is_regular_file(status)) return Failure::not_found();
    return candidate;
}

Result<Response> serve_static_file(const fs::path& root, std::string_view request_path,
                                   const StaticFileOptions& options) {
    auto resolved = resolve_static_file(root, request_path);
    if (!resolved) return resolved.error();
    std::error_code error;
    // The size is read before the response is built, because the response carries it along with
    // the path.
    const auto size = fs::file_size(*resolved, error);
    if (error) return io_failure(*resolved, error);
    auto response =
        Response::file(*resolved, size, content_type_for(resolved->filename().string()));
    if (!options.cache_control.empty())
        response.headers.set("Cache-Control", options.cache_control);
    return response;
}

} // namespace bilumo::framework::http
