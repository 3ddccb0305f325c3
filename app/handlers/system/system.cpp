/*
 * Answers two fixed probes without reading the request or any shared state: a plain OK, and JSON
 * with the framework version.
 */
#include "app/handlers/system/system.hpp"

#include <boost/json.hpp>

namespace bilumo::app::handlers::system {

namespace http = framework::http;

http::Response up(const http::Request& /*request*/) {
    http::Response response = http::Response::text(200, "OK");
    // A cached OK could outlast the server it speaks for.
    response.headers.set("Cache-Control", "no-store");
    return response;
}

http::Response version(const http::Request& /*request*/) {
    boost::json::object body;
    body["version"] = kFrameworkVersion;
    return http::Response::text(200, boost::json::serialize(body), "application/json");
}

} // namespace bilumo::app::handlers::system
