/*
 * Sends visitors to the right side of the login: authenticate() turns away those who are not
 * signed in, redirect_if_signed_in() those who are. Before redirecting a page visit,
 * authenticate() stores the wanted address in the session, and intended() reads it back to choose
 * where to go afterwards. Callers that ask for JSON get a 401 instead of a redirect, and nothing
 * is stored for them.
 */
#include "framework/auth/access.hpp"

#include "framework/auth/guard.hpp"
#include "framework/session/middleware.hpp"

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include <cctype>
#include <utility>

namespace bilumo::framework::auth {

namespace {

bool contains_ignoring_case(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) return false;
    for (std::size_t start = 0; start + part.size() <= text.size(); ++start) {
        if (http::equals_ignoring_case(text.substr(start, part.size()), part)) return true;
    }
    return false;
}

// "/orders?x=1" yes; "//evil.example", "/\evil.example", "https://..." and "orders" no.
bool is_local_path(std::string_view target) {
    if (target.empty() || target.front() != '/') return false;
    // Browsers read "//host" as an address on another host and treat a backslash like a slash, so
    // the second character decides too.
    if (target.size() > 1 && (target[1] == '/' || target[1] == '\\')) return false;
    for (char c : target) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    return true;
}

http::Response unauthenticated() {
    boost::json::object body;
    body["message"] = "Unauthenticated.";
    return http::Response::text(401, boost::json::serialize(body), "application/json");
}

} // namespace

bool expects_json(const http::Request& request) {
    // Inertia visits count as page visits whatever they accept, so they are redirected and do not
    // get the 401.
    if (request.headers.contains("X-Inertia")) return false;
    auto accept = request.header("Accept");
    return accept && contains_ignoring_case(*accept, "json");
}

http::Response redirect(std::string location) {
    http::Response response = http::Response::empty(302);
    response.headers.set("Location", std::move(location));
    return response;
}

http::Middleware authenticate(std::string login_path) {
    return [login_path = std::move(login_path)](http::Context& context, const http::Next& next) {
        if (signed_in_id(context)) return next(context);
        const http::Request& request = context.request();
        if (expects_json(request)) return unauthenticated();
        // Only a GET can be repeated by following a redirect; the path of a form post might have
        // no page to show.
        if (request.method == "GET") {
            if (session::Session* session = session::current(context)) {
                std::string target = request.path;
                if (!request.query.empty()) target.append("?").append(request.query);
                session->put(kIntendedUrlKey, boost::json::string(target));
            }
        }
        return redirect(login_path);
    };
}

http::Middleware redirect_if_signed_in(std::string home_path) {
    return [home_path = std::move(home_path)](http::Context& context, const http::Next& next) {
        if (signed_in_id(context)) return redirect(home_path);
        return next(context);
    };
}

std::string intended(http::Context& context, std::string_view fallback) {
    session::Session* session = session::current(context);
    if (session == nullptr) return std::string(fallback);
    auto value = session->pull(kIntendedUrlKey);
    if (value) {
        // The stored value may have another type or lead off the site, so it is checked again
        // here, and the fallback is used if it fails.
        if (const auto* text = value->if_string(); text && is_local_path(*text)) {
            return std::string(*text);
        }
    }
    return std::string(fallback);
}

} // namespace bilumo::framework::auth
