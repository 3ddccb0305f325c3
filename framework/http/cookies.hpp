#pragma once

#include "framework/http/request.hpp"
#include "framework/http/response.hpp"
#include "framework/result.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::framework::http {

// Cookie name → value, as the browser sent them.
using Cookies = std::map<std::string, std::string, std::less<>>;

// Reads a Cookie header value ("a=1; b=\"two\""). Spaces around pairs and names are ignored, one
// pair of double quotes around a value is removed, and values are percent-decoded (the escapes
// serialize_set_cookie writes; a value with a malformed escape is kept as sent). A pair without
// "=" or with an empty name is skipped. When a name repeats, the first pair wins: browsers send
// the cookie with the most specific path first.
[[nodiscard]] Cookies parse_cookies(std::string_view header);

// Every cookie of the request (all Cookie header fields, in order).
[[nodiscard]] Cookies request_cookies(const Request& request);
// One cookie of the request, first occurrence.
[[nodiscard]] std::optional<std::string> request_cookie(const Request& request,
                                                        std::string_view name);

enum class SameSite { unset, lax, strict, none };

// One Set-Cookie field. The defaults are the ones every cookie of this system wants: whole site,
// HttpOnly, SameSite=Lax.
struct SetCookie {
    std::string name;
    std::string value;
    std::string path = "/";
    std::string domain; // empty: host-only
    // Seconds; 0 or less removes the cookie at once (written as Max-Age=0).
    std::optional<std::int64_t> max_age;
    std::optional<std::chrono::system_clock::time_point> expires;
    bool http_only = true;
    bool secure = false;
    SameSite same_site = SameSite::lax;
};

// The Set-Cookie field value. The value is percent-encoded where RFC 6265 forbids the byte
// (controls, space, '"', ',', ';', '\\', '%' and non-ASCII), which parse_cookies undoes and the
// page client's decodeURIComponent understands. Refused (internal: these are programming errors)
// when the name is not an RFC 7230 token, when path or domain hold a control character or ';',
// when the domain holds anything but letters, digits, '-' and '.', and when SameSite=None comes
// without Secure (browsers drop such a cookie).
[[nodiscard]] Result<std::string> serialize_set_cookie(const SetCookie& cookie);

// A Set-Cookie that makes the browser delete the cookie of that name, path and domain.
[[nodiscard]] SetCookie expired_cookie(std::string name, std::string path = "/",
                                       std::string domain = {});

// Appends the Set-Cookie field to the answer; fails as serialize_set_cookie does, leaving the
// answer unchanged.
[[nodiscard]] Result<void> add_cookie(Response& response, const SetCookie& cookie);

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"), as Expires wants it.
[[nodiscard]] std::string http_date(std::chrono::system_clock::time_point time);

} // namespace bilumo::framework::http
