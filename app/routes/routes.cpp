#include "app/routes/routes.hpp"

#include "app/bootstrap/application.hpp"
#include "app/handlers/system/system.hpp"
#include "framework/http/static_files.hpp"

namespace bilumo::app::routes {

namespace http = framework::http;

namespace {

bool is_read(const http::Request& request) {
    return request.method == "GET" || request.method == "HEAD";
}

http::Response not_found_json() {
    return http::Response::text(404, R"({"message":"Not Found"})", "application/json");
}

// Unpacked client files. Built assets carry a content hash in their names, so they may be cached
// for good; everything else is revalidated.
std::optional<http::Response> public_file(bootstrap::Application& application,
                                          const http::Request& request) {
    http::StaticFileOptions options;
    if (request.path.rfind("/build/assets/", 0) == 0)
        options.cache_control = "public, max-age=31536000, immutable";
    auto answer = http::serve_static_file(application.public_folder(), request.path, options);
    if (!answer) {
        if (answer.error().kind == Failure::Kind::internal)
            application.log().warning(answer.error().message());
        return std::nullopt;
    }
    return std::move(*answer);
}

} // namespace

http::Response dispatch(bootstrap::Application& application, http::Request& request) {
    // Bare routes: no session, no CSRF.
    if (request.path == "/up" && is_read(request)) return handlers::system::up(request);
    for (const auto& route : application.bare_routes()) {
        bool method_matches =
            route.method == request.method || (route.method == "GET" && request.method == "HEAD");
        if (route.path == request.path && method_matches) return route.handler(request);
    }

    // API stack, with its own fallback.
    if (request.path == "/api" || request.path.rfind("/api/", 0) == 0) {
        if (request.path == "/api/version" && is_read(request))
            return handlers::system::version(request);
        return not_found_json();
    }

    if (is_read(request)) {
        if (auto file = public_file(application, request)) return std::move(*file);
    }
    return http::Response::text(404, "Not Found");
}

} // namespace bilumo::app::routes
