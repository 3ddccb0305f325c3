#pragma once

#include "framework/http/context.hpp"
#include "framework/http/response.hpp"
#include "framework/result.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bilumo::framework::http {

namespace detail {
struct RouteTable;
}

// Values for the parameters of a named route; names the pattern does not use become the query.
using UrlParameters = std::vector<std::pair<std::string, std::string>>;

// What the router decided for the request being dispatched, for the few handlers that need more
// than the decoded parameters (a file or proxy handler wants the path as sent).
struct RouteInfo {
    std::string original_method; // as sent: "POST" for a form overriding its method, "HEAD"
    std::string pattern;         // "/orders/{order}"; empty for a fallback or a 405
    std::map<std::string, std::string> raw_params; // still percent-encoded
};

// One line of the route table as registered, for tools and tests that sweep every address.
struct RouteListing {
    std::string method;
    std::string pattern; // with its group's prefix: "/orders/{order}"
    std::string name;
};

class Group;
using GroupBuilder = std::function<void(Group&)>;

// A part of the route table sharing one prefix and one middleware stack. Routes take the
// middleware of every enclosing group, outer first, and run it before the handler.
//
// Patterns are "/"-separated segments: a literal, "{name}" (one non-empty segment) or, last only,
// "{name...}" (one or more segments, slashes included). Mistakes in the table (a malformed
// pattern, a repeated method and pattern, a repeated route name) are collected and reported by
// Router::check, which start-up calls once.
class Group {
  public:
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    // A route; `name` (optional) makes it known to Router::url.
    void add(std::string_view method, std::string_view pattern, RouteHandler handler,
             std::string name = {});
    void get(std::string_view pattern, RouteHandler handler, std::string name = {});
    void post(std::string_view pattern, RouteHandler handler, std::string name = {});
    void put(std::string_view pattern, RouteHandler handler, std::string name = {});
    void patch(std::string_view pattern, RouteHandler handler, std::string name = {});
    void delete_(std::string_view pattern, RouteHandler handler, std::string name = {});

    // A nested group whose middleware run after this group's.
    void group(std::vector<Middleware> middleware, const GroupBuilder& build);
    // The same with a path prefix ("/api") in front of every pattern inside.
    void prefix(std::string_view prefix, std::vector<Middleware> middleware,
                const GroupBuilder& build);

    // Answers requests under this group's prefix that no route matches, through this group's
    // middleware. The fallback with the longest prefix covering the path is used; a second
    // fallback on the same group replaces the first.
    void fallback(RouteHandler handler);

  protected:
    Group(detail::RouteTable& table, std::size_t id) : table_(&table), id_(id) {}

    detail::RouteTable* table_;
    std::size_t id_;
};

// The route table and its dispatch. Built once at start-up, then read by every worker thread
// (dispatch and url are const and keep no state between calls).
//
// Matching compares segments, never a regular expression. A request path is split at "/", one
// trailing slash is ignored ("/orders/" is "/orders": no redirect, so a form posted there keeps
// its body), and each segment is percent-decoded on its own, so an encoded "/" stays inside its
// segment. When several patterns match, the most specific wins: at the first segment where they
// differ a literal beats "{name}", which beats "{name...}".
class Router : public Group {
  public:
    Router();
    ~Router();
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // Every mistake found while the table was built (internal), or nothing.
    [[nodiscard]] Result<void> check() const;

    // Every route, in the order registered.
    [[nodiscard]] std::vector<RouteListing> routes() const;

    // Answers the request:
    // - A POST whose body (urlencoded, multipart or JSON, see request_input) holds `_method` set
    //   to PUT, PATCH or DELETE, in any case, is routed as that method, and the request's method
    //   reads as that method from then on (RouteInfo keeps the original).
    // - HEAD is routed as GET.
    // - A matching route: its parameters are decoded into the context, its name set, then its
    //   middleware run, outer group first, and its handler.
    // - A path that some route matches for other methods only: 405 with "Allow", answered through
    //   the middleware of the fallback covering the path (so the page layer can render it).
    // - Otherwise the covering fallback, or a plain 404 when none covers the path.
    [[nodiscard]] Response dispatch(Context& context) const;

    enum class MatchKind { route, method_not_allowed, fallback, none };
    // What dispatch would do for this method and encoded path (no method override: that needs
    // the body). Lets the application put something between routes and fallback, such as the
    // unpacked client files.
    [[nodiscard]] MatchKind find(std::string_view method, std::string_view path) const;

    // The path of a named route: url("orders.show", {{"order", "15"}}) → "/orders/15". Values
    // are percent-encoded ("/" kept inside a "{name...}" value); parameters the pattern does not
    // use are appended as a query string, in the order given. Fails (internal: a programming
    // error) for an unknown name or a missing or empty parameter.
    [[nodiscard]] Result<std::string> url(std::string_view name,
                                          const UrlParameters& parameters = {}) const;

  private:
    explicit Router(std::unique_ptr<detail::RouteTable> table);
    std::unique_ptr<detail::RouteTable> owned_;
};

} // namespace bilumo::framework::http
