/*
 * Builds the common kinds of answer and answers two questions about a finished one; which
 * alternative the body variant holds decides how its size is found.
 */
#include "framework/http/response.hpp"

#include <utility>

namespace bilumo::framework::http {

Response Response::text(int status, std::string body, std::string_view content_type) {
    Response response;
    response.status = status;
    response.headers.set("Content-Type", std::string(content_type));
    response.body = std::move(body);
    return response;
}

Response Response::empty(int status) {
    Response response;
    response.status = status;
    response.body = NoBody{};
    return response;
}

Response Response::file(std::filesystem::path path, std::uint64_t size,
                        std::string_view content_type) {
    // The status stays at the default 200.
    Response response;
    response.headers.set("Content-Type", std::string(content_type));
    response.body = FileBody{std::move(path), size};
    return response;
}

std::uint64_t Response::body_size() const {
    if (const auto* text = std::get_if<std::string>(&body)) return text->size();
    if (const auto* file = std::get_if<FileBody>(&body)) return file->size;
    // NoBody and TunnelBody both end here.
    return 0;
}

bool Response::closes_connection() const {
    // Connection may occur several times, so every value is searched for the token and one hit is
    // enough.
    for (const auto& value : headers.get_all("Connection")) {
        if (has_token(value, "close")) return true;
    }
    return false;
}

} // namespace bilumo::framework::http
