/*
 * Keeps a table of route patterns and groups, picks the route for a request's method and path, and
 * runs its handler inside the middleware of its group. Group handles share one RouteTable and
 * refer to their group by index; registration writes mistakes into the table's problem list
 * instead of failing, and check() reports them together. Dispatch settles the method, cuts and
 * decodes the path, asks match() for the outcome, stores the parameters in the context and then
 * starts the chain. Matches point into the table and no lock is taken, so registration has to be
 * finished before requests are dispatched.
 */
#include "framework/http/router.hpp"

#include "framework/http/body.hpp"
#include "framework/http/percent.hpp"
#include "framework/http/status.hpp"

#include <boost/json/value.hpp>

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace bilumo::framework::http {

namespace detail {

// Kinds in order of specificity: a lower kind wins where two matching patterns differ.
enum class SegmentKind { literal = 0, parameter = 1, rest = 2 };

// One piece of a pattern between slashes. For a parameter the text is the bare name, without
// braces or the trailing dots.
struct Segment {
    SegmentKind kind = SegmentKind::literal;
    std::string text; // the literal, or the parameter's name
};

struct GroupData {
    // The full prefix from the root, with the segments of the enclosing groups in front.
    std::vector<Segment> prefix;
    std::vector<Middleware> middleware;
    // This group's middleware after every enclosing group's; the groups never change once made,
    // so the pointers stay valid.
    std::vector<const Middleware*> chain;
    // Empty when the group has none; match() then passes over the group.
    RouteHandler fallback;
};

struct Route {
    std::string method;
    // Rebuilt from the segments, so it includes the group prefix and has no trailing slash: "/a/"
    // under "/api" reads "/api/a".
    std::string pattern;
    std::vector<Segment> segments;
    std::string name;
    RouteHandler handler;
    // Index into RouteTable::groups; it decides which middleware chain wraps the handler.
    std::size_t group = 0;
};

struct RouteTable {
    // Held by pointer so that a GroupData keeps its address while nested groups make the vector
    // grow.
    std::vector<std::unique_ptr<GroupData>> groups;
    std::vector<Route> routes;
    // Maps a route name to an index into routes. An index stays right when that vector
    // reallocates, where a pointer would not.
    std::unordered_map<std::string, std::size_t> names;
    std::vector<std::string> problems;
};

} // namespace detail

namespace {

using detail::GroupData;
using detail::Route;
using detail::RouteTable;
using detail::Segment;
using detail::SegmentKind;

// Builder handles for nested groups; Group's constructor is for the router and these only.
class ChildGroup : public Group {
  public:
    ChildGroup(RouteTable& table, std::size_t id) : Group(table, id) {}
};

// Allows ASCII letters, digits and underscores. The empty name is refused, which is what turns
// "{}" into an error.
bool is_parameter_name(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

// Appends the segments of `pattern` ("" or "/..."), or says what is wrong with it.
std::optional<std::string> compile(std::string_view pattern, std::vector<Segment>& segments) {
    // An empty pattern adds nothing, so the route or group sits exactly at the prefix already in
    // `segments`. On an error, segments appended before the bad one stay in the vector.
    if (pattern.empty()) return std::nullopt;
    if (pattern.front() != '/') return "does not start with '/'";
    pattern.remove_prefix(1);
    // Makes "/a/" equal to "/a", just as split_path() does for requests. A lone "/" is empty by
    // now and adds no segment.
    if (!pattern.empty() && pattern.back() == '/') pattern.remove_suffix(1);
    while (!pattern.empty()) {
        // Tested before the next segment is read, so a {name...} is fine in last place. `segments`
        // begins with the group's prefix, so one inherited from there is caught too.
        if (!segments.empty() && segments.back().kind == SegmentKind::rest) {
            return "has segments after a {name...} parameter";
        }
        const auto slash = pattern.find('/');
        const auto text = pattern.substr(0, slash);
        pattern = slash == std::string_view::npos ? std::string_view{} : pattern.substr(slash + 1);
        if (text.empty()) return "has an empty segment";

        // A segment such as "{a}-{b}" also passes this test, but its name is then "a}-{b", which
        // is_parameter_name() refuses.
        if (text.front() == '{' && text.back() == '}') {
            auto name = text.substr(1, text.size() - 2);
            auto kind = SegmentKind::parameter;
            // More than three characters are required so that "{...}" is not taken for a rest
            // parameter with an empty name; it falls through as a parameter called "..." and is
            // refused for its dots.
            if (name.size() > 3 && name.substr(name.size() - 3) == "...") {
                name.remove_suffix(3);
                kind = SegmentKind::rest;
            }
            if (!is_parameter_name(name)) return "has a malformed parameter";
            // Parameters are stored by name, so a second one would overwrite the first. The prefix
            // counts as well: "/shops/{id}" with "/items/{id}" inside it is an error.
            for (const auto& other : segments) {
                if (other.kind != SegmentKind::literal && other.text == name) {
                    return "repeats the parameter " + std::string(name);
                }
            }
            segments.push_back({kind, std::string(name)});
        } else if (text.find_first_of("{}") != std::string_view::npos) {
            return "mixes a parameter with text in one segment";
        } else {
            segments.push_back({SegmentKind::literal, std::string(text)});
        }
    }
    return std::nullopt;
}

// The reverse of compile(), giving one normal form for listings and messages.
std::string pattern_text(const std::vector<Segment>& segments) {
    if (segments.empty()) return "/";
    std::string text;
    for (const auto& segment : segments) {
        text += '/';
        switch (segment.kind) {
        case SegmentKind::literal:
            text += segment.text;
            break;
        case SegmentKind::parameter:
            text += '{' + segment.text + '}';
            break;
        case SegmentKind::rest:
            text += '{' + segment.text + "...}";
            break;
        }
    }
    return text;
}

// Two patterns that match exactly the same paths ("/a/{x}" and "/a/{y}").
bool same_shape(const std::vector<Segment>& a, const std::vector<Segment>& b) {
    // The four-iterator form of std::equal also compares lengths. Parameter names are ignored, but
    // {x} and {x...} differ in kind and so in shape.
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const Segment& x, const Segment& y) {
            return x.kind == y.kind && (x.kind != SegmentKind::literal || x.text == y.text);
        });
}

// At the first segment where they differ, a literal beats a parameter, which beats the rest.
bool more_specific(const std::vector<Segment>& a, const std::vector<Segment>& b) {
    const auto count = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < count; ++i) {
        // The first difference decides and later segments don't matter: for "/a/b/c", "/a/b/{y}"
        // beats "/a/{x}/c" at the second segment.
        if (a[i].kind != b[i].kind) return a[i].kind < b[i].kind;
    }
    // A tie counts as not more specific, so match() keeps the route that was registered first.
    return false;
}

// A request path cut at "/" and decoded per segment.
struct SplitPath {
    // Views into the string given to split_path(), which must stay alive and unchanged while they
    // are used.
    std::vector<std::string_view> raw;
    // Has one entry for each entry of raw, at the same index; dispatch() relies on that.
    std::vector<std::string> decoded;
    bool routable = true; // false when an escape is malformed: only fallbacks apply then
};

// Cuts first and decodes afterwards, so an escaped slash does not make a new segment: "/a%2Fb/c"
// gives "a/b" and "c".
SplitPath split_path(std::string_view path) {
    SplitPath split;
    // Covers targets such as "*". With no segments and routable false, only a fallback whose
    // prefix is empty can still apply.
    if (path.empty() || path.front() != '/') {
        split.routable = false;
        return split;
    }
    path.remove_prefix(1);
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    while (!path.empty()) {
        const auto slash = path.find('/');
        split.raw.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
        if (path.empty()) split.raw.emplace_back(); // "/a//": only one trailing slash is dropped
    }
    split.decoded.reserve(split.raw.size());
    for (const auto raw : split.raw) {
        if (raw.find('%') == std::string_view::npos) {
            split.decoded.emplace_back(raw);
            continue;
        }
        auto decoded = percent_decode(raw);
        if (!decoded) split.routable = false;
        // A malformed segment is kept as sent, so the two vectors stay aligned and covers() can
        // still compare the leading segments: "/api/%zz" reaches a fallback for "/api".
        split.decoded.push_back(decoded ? std::move(*decoded) : std::string(raw));
    }
    return split;
}

// Compares decoded segments, case included. A parameter takes any one non-empty segment; a rest
// parameter needs at least one non-empty segment from its position on, so "/files/{p...}" matches
// "/files/a/b" but not "/files".
bool matches(const std::vector<Segment>& pattern, const std::vector<std::string>& path) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const auto& segment = pattern[i];
        if (segment.kind == SegmentKind::rest) {
            return std::any_of(path.begin() + static_cast<std::ptrdiff_t>(std::min(i, path.size())),
                               path.end(), [](const std::string& s) { return !s.empty(); });
        }
        if (i >= path.size()) return false;
        if (segment.kind == SegmentKind::literal ? path[i] != segment.text : path[i].empty()) {
            return false;
        }
    }
    // Refuses a path with segments left over: "/a" does not match "/a/b".
    return pattern.size() == path.size();
}

// True when the prefix covers the path's leading segments.
bool covers(const std::vector<Segment>& prefix, const std::vector<std::string>& path) {
    // Compares whole segments and not characters, so the prefix "/api" covers "/api" and "/api/x"
    // but not "/apix".
    if (prefix.size() > path.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (prefix[i].kind == SegmentKind::literal ? path[i] != prefix[i].text : path[i].empty()) {
            return false;
        }
    }
    return true;
}

template <class Part> std::string join(const std::vector<Part>& parts, std::size_t from) {
    std::string joined;
    for (std::size_t i = from; i < parts.size(); ++i) {
        if (i > from) joined += '/';
        joined += parts[i];
    }
    return joined;
}

// The characters RFC 3986 lets stand unescaped in a URL. Explicit ranges keep the answer
// independent of the locale.
bool is_unreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Works byte by byte, so a UTF-8 character becomes several escapes: the bytes C3 A9 give "%C3%A9".
// A space becomes "%20", never "+".
std::string percent_encode(std::string_view text, bool keep_slash) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        if (is_unreserved(c) || (keep_slash && c == '/')) {
            encoded += c;
            continue;
        }
        // Plain char may be signed; without the cast a byte above 0x7F could give a negative index
        // into kHex.
        const auto byte = static_cast<unsigned char>(c);
        encoded += '%';
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 0x0f];
    }
    return encoded;
}

// Holds references only, so the middleware list and the handler must outlive the run.
struct Chain {
    const std::vector<const Middleware*>& middleware;
    const RouteHandler& handler;
};

// Runs the middleware at `index` and hands it a `next` that runs the remainder; past the last one
// comes the handler. With A and B the calls nest as A, B, handler, and the response returns
// through B and then A.
Response run_chain(const Chain& chain, std::size_t index, Context& context) {
    if (index == chain.middleware.size()) return chain.handler(context);
    // Two words of capture fit std::function's own storage: no allocation per middleware.
    const Next next = [chain = &chain, index](Context& inner) {
        return run_chain(*chain, index + 1, inner);
    };
    // A middleware that never calls `next` ends the chain with its own response. `next` points at
    // a Chain on the stack, so it must not be kept after the middleware returns.
    return (*chain.middleware[index])(context, next);
}

Response run_chain(const std::vector<const Middleware*>& middleware, const RouteHandler& handler,
                   Context& context) {
    // The temporary Chain lives until this whole call has returned, which is long enough for the
    // pointers captured to it.
    return run_chain(Chain{middleware, handler}, 0, context);
}

struct Match {
    Router::MatchKind kind = Router::MatchKind::none;
    // Points into RouteTable::routes; adding a route could move the elements and leave it
    // dangling.
    const Route* route = nullptr;
    const GroupData* scope = nullptr; // the covering fallback's group
    std::string allow;                // for method_not_allowed
};

// A HEAD request is also served by a GET route, without a registration of its own.
bool routes_method(const Route& route, std::string_view method) {
    return route.method == method || (method == "HEAD" && route.method == "GET");
}

// Scans all routes once, keeping the most specific one for the method and, on the side, the
// methods of routes that fit the path alone. A route wins over a 405, and a 405 wins over a
// fallback.
Match match(const RouteTable& table, std::string_view method, const SplitPath& path) {
    Match found;
    std::vector<std::string_view> allowed;
    // A path with a malformed escape skips the routes altogether, so it can end in a fallback or
    // in nothing, but not in a 405.
    if (path.routable) {
        for (const auto& route : table.routes) {
            if (!matches(route.segments, path.decoded)) continue;
            if (routes_method(route, method)) {
                if (found.route == nullptr ||
                    more_specific(route.segments, found.route->segments)) {
                    found.route = &route;
                }
            } else if (std::find(allowed.begin(), allowed.end(), route.method) == allowed.end()) {
                allowed.push_back(route.method);
            }
        }
    }
    if (found.route != nullptr) {
        found.kind = Router::MatchKind::route;
        return found;
    }

    std::size_t longest = 0;
    for (const auto& group : table.groups) {
        if (!group->fallback || !covers(group->prefix, path.decoded)) continue;
        // The null test is needed because the root prefix has length 0, which is not greater than
        // the initial `longest`. Between equal lengths the group created first stays.
        if (found.scope == nullptr || group->prefix.size() > longest) {
            found.scope = group.get();
            longest = group->prefix.size();
        }
    }
    if (!allowed.empty()) {
        // The scope found above is kept, so that dispatch() can send the 405 through that group's
        // middleware.
        found.kind = Router::MatchKind::method_not_allowed;
        for (const auto allowed_method : allowed) {
            if (!found.allow.empty()) found.allow += ", ";
            found.allow += allowed_method;
            // GET routes answer HEAD too, so HEAD is listed unless it has an entry of its own.
            // Routes for GET and then POST give "GET, HEAD, POST".
            if (allowed_method == "GET" &&
                std::find(allowed.begin(), allowed.end(), "HEAD") == allowed.end()) {
                found.allow += ", HEAD";
            }
        }
        return found;
    }
    found.kind = found.scope != nullptr ? Router::MatchKind::fallback : Router::MatchKind::none;
    return found;
}

// Lets a POST name another method in its "_method" field, since HTML forms can send only GET and
// POST. Without readable input, or with a field that is not a string, the request stays a POST.
std::optional<std::string> overridden_method(Context& context) {
    const auto& input = request_input(context);
    if (!input) return std::nullopt;
    const auto* value = input->fields.if_contains("_method");
    if (value == nullptr || !value->is_string()) return std::nullopt;
    std::string method(value->as_string());
    for (char& c : method) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // "put" is accepted as "PUT"; a value such as "GET" is ignored, so a POST can't be turned into
    // a GET.
    if (method == "PUT" || method == "PATCH" || method == "DELETE") return method;
    return std::nullopt;
}

Response plain(int status) {
    return Response::text(status, std::string(reason_phrase(status)));
}

} // namespace

// A pattern that does not compile is reported and dropped. A missing handler, a duplicate route or
// a reused name is reported too, but the route still enters the table, so check() has to be
// consulted before dispatching.
void Group::add(std::string_view method, std::string_view pattern, RouteHandler handler,
                std::string name) {
    auto& table = *table_;
    Route route;
    route.method = std::string(method);
    route.segments = table.groups[id_]->prefix;
    const auto problem = compile(pattern, route.segments);
    route.pattern = pattern_text(route.segments);
    const auto where = route.method + ' ' + route.pattern;
    if (problem) {
        // Quotes the pattern as the caller wrote it, because the compiled segments stop at the
        // faulty one.
        table.problems.push_back(route.method + " \"" + std::string(pattern) + "\" " + *problem);
        return;
    }
    if (!handler) table.problems.push_back(where + " has no handler");
    for (const auto& other : table.routes) {
        if (other.method == route.method && same_shape(other.segments, route.segments)) {
            table.problems.push_back(where + " is registered twice (as " + other.pattern + ")");
        }
    }
    if (!name.empty()) {
        // The size before push_back is the index this route is about to get, so this must come
        // before the route is appended. If the name is taken, emplace() leaves the first route
        // under it.
        if (!table.names.emplace(name, table.routes.size()).second) {
            table.problems.push_back("the route name " + name + " is used twice");
        }
    }
    route.name = std::move(name);
    route.handler = std::move(handler);
    route.group = id_;
    table.routes.push_back(std::move(route));
}

void Group::get(std::string_view pattern, RouteHandler handler, std::string name) {
    add("GET", pattern, std::move(handler), std::move(name));
}
void Group::post(std::string_view pattern, RouteHandler handler, std::string name) {
    add("POST", pattern, std::move(handler), std::move(name));
}
void Group::put(std::string_view pattern, RouteHandler handler, std::string name) {
    add("PUT", pattern, std::move(handler), std::move(name));
}
void Group::patch(std::string_view pattern, RouteHandler handler, std::string name) {
    add("PATCH", pattern, std::move(handler), std::move(name));
}
void Group::delete_(std::string_view pattern, RouteHandler handler, std::string name) {
    add("DELETE", pattern, std::move(handler), std::move(name));
}

// Adds middleware without changing the path, as a prefix group with an empty prefix.
void Group::group(std::vector<Middleware> middleware, const GroupBuilder& build) {
    prefix("", std::move(middleware), build);
}

void Group::prefix(std::string_view prefix, std::vector<Middleware> middleware,
                   const GroupBuilder& build) {
    auto& table = *table_;
    const auto& parent = *table.groups[id_];
    auto child = std::make_unique<GroupData>();
    child->prefix = parent.prefix;
    // A bad prefix is recorded and the group is built all the same, so mistakes inside it show up
    // in the same report.
    if (const auto problem = compile(prefix, child->prefix)) {
        table.problems.push_back("the prefix \"" + std::string(prefix) + "\" " + *problem);
    } else if (!child->prefix.empty() && child->prefix.back().kind == SegmentKind::rest) {
        table.problems.push_back("the prefix \"" + std::string(prefix) +
                                 "\" ends in a {name...} parameter");
    }
    child->middleware = std::move(middleware);
    // The enclosing groups' middleware goes first and therefore runs outermost.
    child->chain = parent.chain;
    // Must come after the move above and must iterate by reference: the chain stores the addresses
    // of the elements in the child's own vector, which may not change from here on.
    for (const auto& each : child->middleware) {
        if (!each) table.problems.push_back("an empty middleware in a group");
        child->chain.push_back(&each);
    }
    const auto id = table.groups.size();
    table.groups.push_back(std::move(child));
    ChildGroup handle(table, id);
    // Runs at once, and may nest further groups through the handle. The handle is a local, so the
    // builder must not keep a reference to it.
    build(handle);
}

void Group::fallback(RouteHandler handler) {
    auto& table = *table_;
    auto& group = *table.groups[id_];
    for (const auto& other : table.groups) {
        // Skipping the group itself means a second call replaces its own handler without a report.
        // A group made by group() shares its parent's prefix, so fallbacks in both are reported;
        // match() would use only one.
        if (other.get() != &group && other->fallback && same_shape(other->prefix, group.prefix)) {
            table.problems.push_back("two groups have a fallback for " +
                                     pattern_text(group.prefix));
        }
    }
    group.fallback = std::move(handler);
}

Router::Router() : Router(std::make_unique<RouteTable>()) {}

// The base class is initialized before the members, so Group gets its reference to the table
// before ownership moves to owned_. The table stays at the same address.
Router::Router(std::unique_ptr<RouteTable> table) : Group(*table, 0), owned_(std::move(table)) {
    // Group 0 is the root, with an empty prefix and no middleware. It must exist before any
    // registration, as the router's own id is 0.
    owned_->groups.push_back(std::make_unique<GroupData>());
}

// Defined here because deleting the table through unique_ptr needs the complete RouteTable type.
Router::~Router() = default;

std::vector<RouteListing> Router::routes() const {
    std::vector<RouteListing> listing;
    listing.reserve(owned_->routes.size());
    for (const auto& route : owned_->routes) {
        listing.push_back({route.method, route.pattern, route.name});
    }
    return listing;
}

// Returns all recorded problems in one failure, one per line, so they can be fixed in one go.
Result<void> Router::check() const {
    if (owned_->problems.empty()) return ok();
    std::string all = "route table:";
    for (const auto& problem : owned_->problems) all += "\n  " + problem;
    return Failure::internal(std::move(all));
}

// Tells how a method and path would be resolved without running anything. The "_method" override
// is not applied here.
Router::MatchKind Router::find(std::string_view method, std::string_view path) const {
    return match(*owned_, method, split_path(path)).kind;
}

Response Router::dispatch(Context& context) const {
    Request& request = context.request();
    RouteInfo info;
    // Saved before the override below replaces the method in the request itself, which is what
    // middleware and handlers then see.
    info.original_method = request.method;
    if (request.method == "POST") {
        if (auto method = overridden_method(context)) request.method = std::move(*method);
    }

    const auto path = split_path(request.path);
    auto found = match(*owned_, request.method, path);

    if (found.kind == MatchKind::route) {
        const auto& route = *found.route;
        // matches() has confirmed that segment i of the pattern stands at index i of the path. For
        // "/files/{dir}/{p...}" and "/files/a%20b/c%2Fd/e", dir is "a b" and p is "c/d/e", while
        // the raw values are "a%20b" and "c%2Fd/e"; only the raw form still tells an escaped slash
        // from a separator.
        for (std::size_t i = 0; i < route.segments.size(); ++i) {
            const auto& segment = route.segments[i];
            if (segment.kind == SegmentKind::literal) continue;
            const bool rest = segment.kind == SegmentKind::rest;
            context.set_param(segment.text, rest ? join(path.decoded, i) : path.decoded[i]);
            info.raw_params[segment.text] = rest ? join(path.raw, i) : std::string(path.raw[i]);
        }
        context.set_route_name(route.name);
        info.pattern = route.pattern;
        // Has to be stored before the chain starts, so that middleware can read it as well as the
        // handler.
        context.set(std::move(info));
        return run_chain(owned_->groups[route.group]->chain, route.handler, context);
    }

    // With no route matched, the pattern and raw parameters stay empty and the original method is
    // the one thing filled in.
    context.set(std::move(info));
    if (found.kind == MatchKind::method_not_allowed) {
        const RouteHandler refuse = [](Context&) { return plain(405); };
        // Runs the covering group's middleware around the 405, with `refuse` in the handler's
        // place; without such a group the plain answer is returned directly.
        auto response = found.scope != nullptr ? run_chain(found.scope->chain, refuse, context)
                                               : refuse(context);
        // Set after the chain has returned, so the header is also on a response that a middleware
        // made itself.
        response.headers.set("Allow", found.allow);
        return response;
    }
    if (found.scope != nullptr)
        return run_chain(found.scope->chain, found.scope->fallback, context);
    return plain(404);
}

// Fills the named route's pattern from the parameters and puts those left over in the query
// string. For "/items/{id}" with id 7 and page 2 the result is "/items/7?page=2".
Result<std::string> Router::url(std::string_view name, const UrlParameters& parameters) const {
    const auto named = owned_->names.find(std::string(name));
    if (named == owned_->names.end()) {
        return Failure::internal("no route is named " + std::string(name));
    }
    const auto& route = owned_->routes[named->second];
    // Tracks parameters by position and not by name, so if a name is given twice the first value
    // fills the path and the second goes to the query.
    std::vector<bool> used(parameters.size(), false);

    std::string path;
    for (const auto& segment : route.segments) {
        path += '/';
        if (segment.kind == SegmentKind::literal) {
            path += percent_encode(segment.text, false);
            continue;
        }
        const auto given = std::find_if(parameters.begin(), parameters.end(),
                                        [&](const auto& p) { return p.first == segment.text; });
        // An empty value is refused like a missing one, because matches() does not accept an empty
        // segment for a parameter.
        if (given == parameters.end() || given->second.empty()) {
            return Failure::internal("route " + route.name + " needs the parameter " +
                                     segment.text);
        }
        used[static_cast<std::size_t>(given - parameters.begin())] = true;
        // A rest value keeps its slashes as separators. In a plain parameter "a/b" becomes
        // "a%2Fb", which split_path() turns back into one segment.
        path += percent_encode(given->second, segment.kind == SegmentKind::rest);
    }
    // The root pattern has no segments, so the loop has added nothing.
    if (path.empty()) path = "/";

    char separator = '?';
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (used[i]) continue;
        path += separator;
        path += percent_encode(parameters[i].first, false);
        path += '=';
        path += percent_encode(parameters[i].second, false);
        separator = '&';
    }
    return path;
}

} // namespace bilumo::framework::http
