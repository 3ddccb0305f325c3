#pragma once

#include "framework/http/context.hpp"
#include "framework/result.hpp"

#include <functional>
#include <string>
#include <vector>

namespace bilumo::framework::csrf {

struct Options {
    // The cookie the page client reads and sends back as X-XSRF-TOKEN.
    std::string cookie_name = "XSRF-TOKEN";
    std::string cookie_domain; // empty: host-only
    bool secure = false;
    // Paths not checked, written without their leading slash ("broadcasting/auth"); a trailing
    // "*" covers every path that starts with what comes before it.
    std::vector<std::string> except;
    // The answer to a request whose token does not match; plain 419 "Page Expired" when unset.
    std::function<http::Response(http::Context&)> refuse;
};

// Checks every request other than GET, HEAD and OPTIONS against the session's token: the
// X-CSRF-TOKEN header, the X-XSRF-TOKEN header or a `_token` body field must equal it (compared
// in constant time). Sets the token cookie (readable by scripts, SameSite=Lax, Path=/) on every
// answer, refusals included, so that a page that went stale can send the right token next time.
// Runs inside the session middleware; without a session it answers 500. Fails when the cookie
// name or domain cannot be a cookie's.
[[nodiscard]] Result<http::Middleware> middleware(Options options);

} // namespace bilumo::framework::csrf
