#include "framework/page/render.hpp"

#include "framework/http/headers.hpp"
#include "framework/http/status.hpp"
#include "framework/page/page_json.hpp"
#include "framework/page/request_state.hpp"
#include "framework/session/middleware.hpp"

#include <boost/json/object.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

namespace bilumo::framework::page {
namespace {

using detail::trim;

constexpr std::string_view kDefaultForbiddenMessage = "This action is unauthorized.";

// A comma list header ("a, b,,c") as its non-empty items.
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
            paths.push_back(path.substr(name.size() + 1));
        }
    }
    return paths;
}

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
            it = object->erase(it);
            continue;
        }
        if (!inner.empty()) drop(it->value(), inner);
        ++it;
    }
}

// Which props a response carries. Partial only when the client reloads the component being
// rendered: a reload answered by another page (a sign-in after the session ended) is a full page.
class Selection {
  public:
    Selection(const http::Request& request, std::string_view component) {
        partial_ =
            is_inertia(request) && request.header("X-Inertia-Partial-Component") == component;
        if (!partial_) return;
        only_text_ = split_list(request.header("X-Inertia-Partial-Data"));
        except_text_ = split_list(request.header("X-Inertia-Partial-Except"));
        only_.assign(only_text_.begin(), only_text_.end());
        except_.assign(except_text_.begin(), except_text_.end());
    }

    [[nodiscard]] bool includes(std::string_view name, Prop::Kind kind) const {
        if (kind == Prop::Kind::always) return true;
        if (!partial_) return kind != Prop::Kind::optional;
        bool whole = false;
        if (!only_.empty() && below(only_, name, whole).empty() && !whole) return false;
        below(except_, name, whole);
        return !whole;
    }

    // Narrows an included value to the nested paths a dotted request names.
    void filter(std::string_view name, boost::json::value& value) const {
        if (!partial_) return;
        bool whole = false;
        if (!only_.empty()) {
            const auto inner = below(only_, name, whole);
            if (!whole && !inner.empty()) keep_only(value, inner);
        }
        const auto excluded = below(except_, name, whole);
        if (!excluded.empty()) drop(value, excluded);
    }

  private:
    bool partial_ = false;
    std::vector<std::string> only_text_;
    std::vector<std::string> except_text_;
    std::vector<std::string_view> only_;
    std::vector<std::string_view> except_;
};

std::string_view status_message(int status) {
    const auto phrase = http::reason_phrase(status);
    if (!phrase.empty()) return phrase;
    // Not a registered status, but the one a refused CSRF token answers with.
    if (status == 419) return "Page Expired";
    return "Error";
}

http::Response plain_error(int status) {
    return http::Response::text(status, std::string(status_message(status)));
}

http::Response json_response(int status, const boost::json::value& body) {
    return http::Response::text(status, write_json(body, Escaping::json), "application/json");
}

struct PageRequest {
    std::string_view component;
    Props props;
    Head head;
    int status = 200;
    bool is_error_page = false;
};

http::Response render_page(http::Context& context, const Pages& pages, PageRequest page);

http::Response error_page_for(http::Context& context, const Pages& pages, int status,
                              std::string_view message_for_403) {
    std::string message(status == 403
                            ? (message_for_403.empty() ? kDefaultForbiddenMessage : message_for_403)
                            : status_message(status));
    if (expects_json(context.request())) {
        return json_response(status, boost::json::object{{"message", message}});
    }
    Head head;
    head.robots = "noindex";
    return render_page(
        context, pages,
        {pages.options().error_component,
         Props{{"error", boost::json::object{{"status", status}, {"message", message}}}},
         std::move(head), status, true});
}

http::Response render_page(http::Context& context, const Pages& pages, PageRequest page) {
    const auto& request = context.request();
    const auto& options = pages.options();
    auto* state = context.get<detail::RequestState>();
    auto* session = pages.session(context);
    // A prefetched answer may be shown much later or never: it must not use up the flash.
    const bool prefetch = session::is_prefetch(request);
    const Selection selection(request, page.component);

    Props props = state ? state->shared : Props{};
    props.merge(std::move(page.props));

    boost::json::object resolved;
    resolved["errors"] = boost::json::object{};
    boost::json::object live;
    for (const auto& [name, prop] : props.entries()) {
        if (name == detail::kErrorsKey) continue;
        if (const auto* settings = prop.live_settings()) live[name] = settings->to_json();
        if (!selection.includes(name, prop.kind())) continue;
        auto value = prop.resolve();
        if (!value) {
            const auto& failure = value.error();
            if (failure.kind == Failure::Kind::internal && options.log_error) {
                options.log_error("page " + std::string(page.component) + ", prop " + name + ": " +
                                  failure.detail);
            }
            if (page.is_error_page) return plain_error(page.status);
            return error_page_for(context, pages, pages.failure_status(failure), failure.code);
        }
        selection.filter(name, *value);
        resolved[name] = std::move(*value);
    }

    boost::json::object errors;
    boost::json::object flash;
    bool clear_history = false;
    if (!prefetch) {
        if (state && state->errors) {
            errors = std::move(*state->errors);
            state->errors.reset();
        } else if (session) {
            if (auto flashed = session->flashed(detail::kErrorsKey);
                flashed && flashed->is_object()) {
                errors = std::move(flashed->get_object());
            }
        }
        if (session) {
            if (auto flashed = session->flashed(detail::kFlashKey);
                flashed && flashed->is_object()) {
                flash = std::move(flashed->get_object());
            }
            if (session->has(detail::kClearHistoryKey)) {
                const auto pulled = session->pull(detail::kClearHistoryKey);
                clear_history = pulled && pulled->is_bool() && pulled->get_bool();
            }
        }
        if (state) {
            for (auto& member : state->flash) flash[member.key()] = std::move(member.value());
            state->flash.clear();
            clear_history = clear_history || state->clear_history;
            state->clear_history = false;
        }
    }
    // An error bag (several plain forms on one page) gets its errors nested under its name.
    const auto bag = trim(request.header("X-Inertia-Error-Bag").value_or(""));
    if (!errors.empty() && !bag.empty()) errors = boost::json::object{{bag, std::move(errors)}};
    resolved["errors"] = std::move(errors);

    std::string lang = options.default_lang;
    if (const auto* value = resolved.if_contains(options.lang_prop);
        value && value->is_string() && !value->get_string().empty()) {
        lang = value->get_string();
    }

    boost::json::object page_object;
    page_object["component"] = page.component;
    page_object["props"] = std::move(resolved);
    page_object["url"] = detail::request_url(request);
    page_object["version"] = pages.version();
    if (!flash.empty()) page_object["flash"] = std::move(flash);
    if (clear_history) page_object["clearHistory"] = true;
    if (options.encrypt_history) page_object["encryptHistory"] = true;
    // The whole map every time: a client that replaces the page on a partial reload would
    // otherwise forget the listeners of props the reload did not ask for.
    if (!live.empty()) page_object["liveProps"] = std::move(live);

    if (state) state->answered_with_page = true;

    http::Response response;
    if (is_inertia(request)) {
        response = json_response(page.status, page_object);
        response.headers.set("X-Inertia", "true");
    } else {
        auto head = with_defaults(std::move(page.head), options.head);
        if (head.canonical.empty() && !options.base_url.empty()) {
            head.canonical =
                options.base_url + (request.path.empty() ? std::string("/") : request.path);
        }
        const auto html = pages.document({
            escape_html(lang),
            pages.tags().for_component(page.component),
            head_html(head, options.base_url),
            write_json(page_object, Escaping::script_element),
        });
        response = http::Response::text(page.status, html, "text/html; charset=utf-8");
    }
    response.headers.set("Vary", "X-Inertia");
    // A page carries the props of whoever is signed in. Kept in the browser's cache, Back would
    // show it again after a sign-out, straight from the cache and without asking.
    response.headers.set("Cache-Control", "no-store");
    return response;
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

void share(http::Context& context, std::string name, Prop prop) {
    detail::state(context).shared.set(std::move(name), std::move(prop));
}

http::Response render(http::Context& context, std::string_view component, Props props, Head head) {
    auto* state = context.get<detail::RequestState>();
    if (!state || !state->pages) return plain_error(500);
    const auto pages = state->pages; // keeps the protocol alive whatever the handler does
    return render_page(context, *pages, {component, std::move(props), std::move(head), 200, false});
}

http::Response error_page(http::Context& context, int status, std::string_view message_for_403) {
    auto* state = context.get<detail::RequestState>();
    if (!state || !state->pages) return plain_error(status);
    const auto pages = state->pages;
    return error_page_for(context, *pages, status, message_for_403);
}

http::Response error_page(http::Context& context, const Pages& pages, int status,
                          std::string_view message_for_403) {
    return error_page_for(context, pages, status, message_for_403);
}

} // namespace bilumo::framework::page
