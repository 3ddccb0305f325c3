/*
 * Builds the middleware that lets a state-changing request through only if it carries the
 * session's token, and that hands the token to the browser in a cookie. A request passes if its
 * method only reads, its path is exempt, or token_matches finds the token in a header or body
 * field; otherwise the refuse handler answers in place of the rest of the chain. The cookie is
 * added afterwards on both paths. It needs the session middleware to have run first, since the
 * token comes from the current session.
 */
#include "framework/csrf/protection.hpp"

#include "framework/crypto/crypto.hpp"
#include "framework/http/body.hpp"
#include "framework/http/cookies.hpp"
#include "framework/session/middleware.hpp"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace bilumo::framework::csrf {

namespace {

bool reads_only(std::string_view method) {
    return method == "GET" || method == "HEAD" || method == "OPTIONS";
}

// "/broadcasting/auth/" becomes "broadcasting/auth". The result is a view into the argument, which
// must outlive it.
std::string_view without_slashes(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

bool is_exempt(const http::Request& request, const std::vector<std::string>& except) {
    if (except.empty()) return false;
    const auto decoded = request.decoded_path();
    // A path that can't be decoded matches no exemption, so its token is still checked.
    if (!decoded) return false;
    const std::string_view path = without_slashes(*decoded);
    for (std::string_view pattern : except) {
        pattern = without_slashes(pattern);
        if (!pattern.empty() && pattern.back() == '*') {
            if (path.starts_with(pattern.substr(0, pattern.size() - 1))) return true;
        } else if (path == pattern) {
            return true;
        }
    }
    return false;
}

bool token_matches(http::Context& context, std::string_view token) {
    const http::Request& request = context.request();
    // A wrong value in one header isn't final: the other header and the body field still get their
    // turn.
    for (std::string_view header : {"X-CSRF-TOKEN", "X-XSRF-TOKEN"}) {
        if (auto sent = request.header(header)) {
            if (crypto::equal_constant_time(*sent, token)) return true;
        }
    }
    // The body is looked at only when neither header matched. Input that can't be read counts as
    // no token.
    const auto& input = http::request_input(context);
    if (!input) return false;
    const auto* field = input->fields.if_contains("_token");
    // A `_token` that isn't a string, such as a JSON number, gives null here and doesn't match.
    const auto* text = field ? field->if_string() : nullptr;
    return text != nullptr && crypto::equal_constant_time(*text, token);
}

http::Response page_expired(http::Context&) {
    return http::Response::text(419, "Page Expired");
}

} // namespace

Result<http::Middleware> middleware(Options options) {
    if (!options.refuse) options.refuse = page_expired;
    // Tries a cookie with the configured name and domain once, so a bad setting is reported when
    // the middleware is built and not on each answer.
    http::SetCookie probe;
    probe.name = options.cookie_name;
    probe.domain = options.cookie_domain;
    if (auto valid = http::serialize_set_cookie(probe); !valid) return valid.error();
    // The options move into one shared constant object, which copies of the middleware refer to
    // and keep alive.
    auto shared = std::make_shared<const Options>(std::move(options));
    return http::Middleware([shared](http::Context& context, const http::Next& next) {
        const Options& options = *shared;
        session::Session* session = session::current(context);
        if (session == nullptr) return http::Response::text(500, "Server Error");

        const http::Request& request = context.request();
        // Evaluated left to right, so reading and exempt requests never have their token or body
        // examined.
        const bool allowed = reads_only(request.method) || is_exempt(request, options.except) ||
                             token_matches(context, session->token());
        http::Response response = allowed ? next(context) : options.refuse(context);

        // Read after `next`: signing out issues a new token. A browser that already holds it gets
        // no copy, which could otherwise overwrite a newer token from a request that finished
        // meanwhile.
        if (auto sent = http::request_cookie(request, options.cookie_name);
            sent && *sent == session->token()) {
            return response;
        }
        http::SetCookie cookie;
        cookie.name = options.cookie_name;
        cookie.value = session->token();
        cookie.domain = options.cookie_domain;
        cookie.secure = options.secure;
        // The page's script has to read the value in order to send it back in a header.
        cookie.http_only = false;
        // Cannot fail: the name and domain were checked above and the token is alphanumeric.
        (void)http::add_cookie(response, cookie);
        return response;
    });
}

} // namespace bilumo::framework::csrf
