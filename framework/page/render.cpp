#include "framework/page/render.hpp"

#include "framework/http/headers.hpp"
#include "framework/http/status.hpp"
#include "framework/page/page_json.hpp"
#include "framework/page/request_headers.hpp"
#include "framework/page/request_state.hpp"
#include "framework/session/middleware.hpp"

#include <boost/json/object.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace bilumo::framework::page {
namespace {

constexpr std::string_view kDefaultForbiddenMessage = "This action is unauthorized.";

std::string_view status_message(int status) {
    const auto phrase = http::reason_phrase(status);
    if (!phrase.empty()) return phrase;
    // Not a registered status, but the one a refused CSRF token answers with.
    if (status == 419) return "Page Expired";
    return "Error";
}

// Needs no template, props or request state, so it can answer where a page cannot be rendered.
http::Response plain_error(int status) {
    return http::Response::text(status, std::string(status_message(status)));
}

http::Response json_response(int status, const boost::json::value& body) {
    return http::Response::text(status, write_json(body, Escaping::json), "application/json");
}

// What render_page needs for one page. `component` is a view, so the caller's text must live until
// the response is built. `is_error_page` makes a failing prop end in plain text instead of another
// error page.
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
    // Only a 403 shows the caller's text. render_page passes the failure's code whatever the
    // status is, and for a 500, say, it is dropped here in favour of the reason phrase.
    std::string message(status == 403
                            ? (message_for_403.empty() ? kDefaultForbiddenMessage : message_for_403)
                            : status_message(status));
    // Returns without touching the request state, so pending errors and flash stay there.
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

    // Each prop keeps the storage its computation built it in: the page is written member by
    // member instead of being moved into one tree, which would copy every value of another storage.
    // The values go before `props`, so a computation may hand out values in storage it owns. A
    // written prop is kept as its text, unless a dotted reload narrows it.
    const Escaping escaping = is_inertia(request) ? Escaping::json : Escaping::script_element;
    struct Resolved {
        std::string_view name;
        boost::json::value value;
        std::optional<std::string> text;
    };
    std::vector<Resolved> resolved;
    resolved.reserve(props.entries().size() + 1);
    resolved.push_back({detail::kErrorsKey, boost::json::object{}, std::nullopt});
    boost::json::object live;
    const auto failed = [&](const std::string& name, const Failure& failure) {
        if (failure.kind == Failure::Kind::internal && options.log_error) {
            options.log_error("page " + std::string(page.component) + ", prop " + name + ": " +
                              failure.detail);
        }
        if (page.is_error_page) return plain_error(page.status);
        return error_page_for(context, pages, pages.failure_status(failure), failure.code);
    };
    for (const auto& [name, prop] : props.entries()) {
        if (name == detail::kErrorsKey) continue;
        if (const auto* settings = prop.live_settings()) live[name] = settings->to_json();
        if (!selection.includes(name, prop.kind())) continue;
        if (prop.is_written() && !selection.narrows(name)) {
            auto text = prop.write(escaping);
            if (!text) return failed(name, text.error());
            resolved.push_back({name, nullptr, std::move(*text)});
            continue;
        }
        auto value = prop.resolve();
        if (!value) return failed(name, value.error());
        selection.filter(name, *value);
        resolved.push_back({name, std::move(*value), std::nullopt});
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
    const auto bag = error_bag(request);
    if (!errors.empty() && !bag.empty()) errors = boost::json::object{{bag, std::move(errors)}};
    resolved.front().value = std::move(errors);

    std::string lang = options.default_lang;
    for (const auto& prop : resolved) {
        if (prop.name == options.lang_prop && prop.value.is_string() &&
            !prop.value.get_string().empty()) {
            lang = prop.value.get_string();
        }
    }

    const auto page_json = [&] {
        JsonWriter writer(escaping, 64 * 1024);
        writer.begin_object();
        writer.key("component");
        writer.text(page.component);
        writer.key("props");
        writer.begin_object();
        for (const auto& prop : resolved) {
            writer.key(prop.name);
            if (prop.text) {
                writer.raw(*prop.text);
            } else {
                writer.value(prop.value);
            }
        }
        writer.end_object();
        writer.key("url");
        writer.text(request_url(request));
        writer.key("version");
        writer.text(pages.version());
        if (!flash.empty()) {
            writer.key("flash");
            writer.value(flash);
        }
        if (clear_history) {
            writer.key("clearHistory");
            writer.value(true);
        }
        if (options.encrypt_history) {
            writer.key("encryptHistory");
            writer.value(true);
        }
        // The whole map every time: a client that replaces the page on a partial reload would
        // otherwise forget the listeners of props the reload did not ask for.
        if (!live.empty()) {
            writer.key("liveProps");
            writer.value(live);
        }
        writer.end_object();
        return writer.take();
    };

    if (state) state->answered_with_page = true;

    http::Response response;
    if (is_inertia(request)) {
        response = http::Response::text(page.status, page_json(), "application/json");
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
            page_json(),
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

void share(http::Context& context, std::string name, Prop prop) {
    // May create the request state without `pages`, which is why render and error_page test for
    // both.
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
    // Works without a request state: render_page then takes it as no shared props and nothing
    // pending.
    return error_page_for(context, pages, status, message_for_403);
}

} // namespace bilumo::framework::page
