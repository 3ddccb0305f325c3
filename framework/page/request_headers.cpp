/*
 * Turns request headers into the decisions the page renderer acts on: which format to answer in,
 * where a redirect back may lead and which props a reload gets. Selection parses its two lists
 * once, on construction. The renderer then asks includes whether a prop is sent and narrows
 * whether its value must be resolved as a tree, and has filter trim that tree. These rest on
 * below, which peels one level off dotted paths, so keep_only and drop can recurse member by
 * member.
 */
#include "framework/page/request_headers.hpp"

#include "framework/http/headers.hpp"

#include <boost/json/object.hpp>
#include <boost/url/parse.hpp>

#include <algorithm>
#include <cctype>

namespace bilumo::framework::page {
namespace {

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A path of this site; browsers read "//x" and "/\x" as another host.
bool is_local_path(std::string_view path) {
    return path.starts_with('/') && !path.starts_with("//") && !path.starts_with("/\\");
}

// The paths of `list` that lie below `name` ("auth.user" below "auth" is "user"); `whole` tells
// whether the list names `name` itself.
std::vector<std::string_view> below(const std::vector<std::string_view>& list,
                                    std::string_view name, bool& whole) {
    whole = false;
    std::vector<std::string_view> paths;
    for (const auto path : list) {
        if (path == name) {
            whole = true;
        } else if (path.size() > name.size() + 1 && path.starts_with(name) &&
                   path[name.size()] == '.') {
            // One level is peeled per call: "auth.user.name" below "auth" gives "user.name", and
            // below "user" then gives "name". The size check above leaves out a bare "auth.".
            paths.push_back(path.substr(name.size() + 1));
        }
    }
    return paths;
}

// A value that is not an object, such as an array or null, stays as it is, and a path that matches
// no member adds nothing.
void keep_only(boost::json::value& value, const std::vector<std::string_view>& paths) {
    auto* object = value.if_object();
    if (!object) return;
    boost::json::object kept;
    for (auto& member : *object) {
        bool whole = false;
        const auto inner = below(paths, member.key(), whole);
        if (whole) {
            kept.emplace(member.key(), std::move(member.value()));
        } else if (!inner.empty()) {
            keep_only(member.value(), inner);
            kept.emplace(member.key(), std::move(member.value()));
        }
    }
    value = std::move(kept);
}

void drop(boost::json::value& value, const std::vector<std::string_view>& paths) {
    auto* object = value.if_object();
    if (!object) return;
    for (auto it = object->begin(); it != object->end();) {
        bool whole = false;
        const auto inner = below(paths, it->key(), whole);
        if (whole) {
            // Boost.JSON fills the gap with the last member, so the returned iterator points at
            // one not yet looked at and must not be advanced. Member order can change here.
            it = object->erase(it);
            continue;
        }
        if (!inner.empty()) drop(it->value(), inner);
        ++it;
    }
}

} // namespace

bool is_inertia(const http::Request& request) {
    return request.headers.contains("X-Inertia");
}

bool expects_json(const http::Request& request) {
    if (is_inertia(request)) return false;
    const auto accept = request.header("Accept").value_or("");
    std::string_view rest = accept;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        auto item = trim(rest.substr(0, comma));
        // Parameters are cut off before matching, so "application/json;q=0.9" counts as
        // "application/json" and weights play no part.
        item = trim(item.substr(0, item.find(';')));
        std::string type(item);
        std::transform(type.begin(), type.end(), type.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (type.ends_with("/json") || type.ends_with("+json")) return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    const auto requested_with = request.header("X-Requested-With");
    return requested_with && http::equals_ignoring_case(trim(*requested_with), "XMLHttpRequest") &&
           (trim(accept).empty() || accept.find("*/*") != std::string_view::npos);
}

bool is_stale_visit(const http::Request& request, std::string_view version) {
    return is_inertia(request) && request.method == "GET" &&
           request.header("X-Inertia-Version").value_or("") != version;
}

std::string_view error_bag(const http::Request& request) {
    return trim(request.header("X-Inertia-Error-Bag").value_or(""));
}

std::string request_url(const http::Request& request) {
    std::string url = request.path.empty() ? std::string("/") : request.path;
    if (!request.query.empty()) url += "?" + request.query;
    return url;
}

std::string header_safe(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (const char c : url) {
        // Without the cast, bytes from 0x80 up could be negative where char is signed and would
        // index outside kHex. A carriage return becomes "%0D", while "%" passes through, so text
        // already encoded is not encoded twice.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// Following any Referer would let another site use us as a redirector.
std::string back_url(const http::Request& request) {
    const auto referer = request.header("Referer");
    if (!referer) return "/";
    const auto parsed = boost::urls::parse_uri_reference(*referer);
    if (!parsed) return "/";
    const auto& url = *parsed;
    if (url.has_authority()) {
        const auto host = request.header("Host");
        // The port is part of the comparison, but the scheme only has to be present: behind a
        // proxy the two can differ.
        if (!host || !url.has_scheme() ||
            !http::equals_ignoring_case(std::string_view(url.encoded_host_and_port()), *host)) {
            return "/";
        }
    } else if (url.has_scheme()) {
        return "/";
    }
    std::string target(url.encoded_path());
    if (target.empty()) target = "/";
    if (!is_local_path(target)) return "/";
    if (url.has_query()) target += "?" + std::string(url.encoded_query());
    return target;
}

std::vector<std::string> split_list(std::optional<std::string_view> header) {
    std::vector<std::string> items;
    if (!header) return items;
    std::string_view rest = *header;
    while (true) {
        const auto comma = rest.find(',');
        const auto item = trim(rest.substr(0, comma));
        if (!item.empty()) items.emplace_back(item);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return items;
}

Selection::Selection(const http::Request& request, std::string_view component) {
    // A missing header is an empty optional, which equals no component name, not even an empty
    // one.
    partial_ = is_inertia(request) && request.header("X-Inertia-Partial-Component") == component;
    if (!partial_) return;
    only_text_ = split_list(request.header("X-Inertia-Partial-Data"));
    except_text_ = split_list(request.header("X-Inertia-Partial-Except"));
    // The views point into the strings of the text lists, so those lists must be complete first
    // and never change afterwards. A copied Selection would still point into the original, hence
    // the deleted copy operations.
    only_.assign(only_text_.begin(), only_text_.end());
    except_.assign(except_text_.begin(), except_text_.end());
}

bool Selection::includes(std::string_view name, Prop::Kind kind) const {
    if (kind == Prop::Kind::always) return true;
    if (!partial_) return kind != Prop::Kind::optional;
    bool whole = false;
    // With "auth.user" requested, `auth` is included because a path lies below it. The call to
    // below must stay left of the test of `whole`, which it sets.
    if (!only_.empty() && below(only_, name, whole).empty() && !whole) return false;
    // Only a path naming the prop itself excludes it; "auth.user" leaves `auth` in, for filter to
    // trim.
    below(except_, name, whole);
    return !whole;
}

void Selection::filter(std::string_view name, boost::json::value& value) const {
    if (!partial_) return;
    bool whole = false;
    if (!only_.empty()) {
        const auto inner = below(only_, name, whole);
        // When the list has both "auth" and "auth.user", the whole prop wins and nothing is cut
        // here.
        if (!whole && !inner.empty()) keep_only(value, inner);
    }
    const auto excluded = below(except_, name, whole);
    if (!excluded.empty()) drop(value, excluded);
}

bool Selection::narrows(std::string_view name) const {
    if (!partial_) return false;
    bool whole = false;
    // A prop requested whole can still be narrowed by a dotted path in the except list, so that
    // case falls through to the next check.
    if (!only_.empty() && !below(only_, name, whole).empty() && !whole) return true;
    return !below(except_, name, whole).empty();
}

} // namespace bilumo::framework::page
