#pragma once

#include "framework/http/context.hpp"

#include <string>
#include <string_view>

namespace bilumo::framework::auth {

// Session key of the address a guest asked for before being sent to sign in.
inline constexpr std::string_view kIntendedUrlKey = "url.intended";

// True when the client wants a JSON answer rather than a page: its Accept names a JSON type and
// it is not a page-protocol visit (those send X-Inertia and take redirects).
[[nodiscard]] bool expects_json(const http::Request& request);

// Lets signed-in requests through. A guest gets 401 {"message":"Unauthenticated."} when it
// expects JSON, otherwise a redirect to `login_path`; for a GET the requested path and query are
// kept in the session under kIntendedUrlKey so sign-in can send the user back there.
[[nodiscard]] http::Middleware authenticate(std::string login_path = "/login");

// Sends a signed-in user to `home_path`; lets guests through.
[[nodiscard]] http::Middleware redirect_if_signed_in(std::string home_path = "/home");

// Takes the intended address out of the session; `fallback` when there is none or when it is not
// a path of this site (an address elsewhere would make sign-in an open redirect).
[[nodiscard]] std::string intended(http::Context& context, std::string_view fallback);

// A 302 redirect to `location`.
[[nodiscard]] http::Response redirect(std::string location);

} // namespace bilumo::framework::auth
