#pragma once

#include "framework/http/request.hpp"
#include "framework/page/props.hpp"

#include <boost/json/value.hpp>

#include <string>
#include <string_view>
#include <vector>

// What the page protocol reads from a request's headers, with no session, database or page set
// behind it: the page middleware and the renderer decide with these alone, so hostile headers can
// be tried on them directly.
namespace bilumo::framework::page {

// True for a visit of the page client (the X-Inertia header is present).
[[nodiscard]] bool is_inertia(const http::Request& request);
// True for a request that wants a JSON answer and is not a page visit: the page client's Accept
// never names JSON, while fetch/XHR callers (the broadcast auth of pusher-js) do or send
// X-Requested-With without a preference.
[[nodiscard]] bool expects_json(const http::Request& request);
// A page visit (GET) made with another asset version than `version`; a missing header counts as
// "", so a client without a version reloads once.
[[nodiscard]] bool is_stale_visit(const http::Request& request, std::string_view version);
// The error bag the visit names (X-Inertia-Error-Bag, trimmed); empty for none.
[[nodiscard]] std::string_view error_bag(const http::Request& request);

// The page's address as the client shows it: path and query of the request.
[[nodiscard]] std::string request_url(const http::Request& request);
// `url` with every byte a header value cannot carry (controls, space, non-ASCII) percent-encoded,
// so a CR/LF can never split the answer.
[[nodiscard]] std::string header_safe(std::string_view url);
// The Referer's path and query (still percent-encoded) when it is a page of this host, else "/".
[[nodiscard]] std::string back_url(const http::Request& request);

// A comma list header ("a, b,,c") as its non-empty, trimmed items.
[[nodiscard]] std::vector<std::string> split_list(std::optional<std::string_view> header);

// Which props a response carries. Partial only when the client reloads the component being
// rendered: a reload answered by another page (a sign-in after the session ended) is a full page.
// With both lists, `only` narrows first and `except` then removes; a dotted path names a prop's
// member ("auth.user" keeps `auth` and only its `user`).
class Selection {
  public:
    Selection(const http::Request& request, std::string_view component);
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    [[nodiscard]] bool partial() const { return partial_; }
    [[nodiscard]] bool includes(std::string_view name, Prop::Kind kind) const;
    // Narrows an included value to the nested paths a dotted request names.
    void filter(std::string_view name, boost::json::value& value) const;
    // Whether filter would change the prop's value (a dotted path names one of its members).
    [[nodiscard]] bool narrows(std::string_view name) const;

  private:
    bool partial_ = false;
    std::vector<std::string> only_text_;
    std::vector<std::string> except_text_;
    std::vector<std::string_view> only_;
    std::vector<std::string_view> except_;
};

} // namespace bilumo::framework::page
