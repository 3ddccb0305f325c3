#include "framework/page/middleware.hpp"

#include "framework/page/render.hpp"
#include "framework/page/request_state.hpp"
#include "framework/session/middleware.hpp"

#include <optional>
#include <utility>
#include <variant>

namespace bilumo::framework::page {
namespace {

bool is_get(const http::Request& request) {
    return request.method == "GET" || request.method == "HEAD";
}

bool has_empty_body(const http::Response& response) {
    if (std::holds_alternative<http::NoBody>(response.body)) return true;
    const auto* text = std::get_if<std::string>(&response.body);
    return text && text->empty();
}

bool is_json_answer(const http::Response& response) {
    return response.headers.get("Content-Type").value_or("").find("json") != std::string_view::npos;
}

// A 409 that tells the client where to go is an instruction, not an error.
bool is_protocol_instruction(const http::Response& response) {
    return response.headers.contains("X-Inertia-Location") ||
           response.headers.contains("X-Inertia-Redirect");
}

// Gives the error page its message; an answer that is not plain text gives an empty one.
std::string plain_text_body(const http::Response& response) {
    const auto* text = std::get_if<std::string>(&response.body);
    if (!text || !response.headers.get("Content-Type").value_or("").starts_with("text/plain"))
        return {};
    return *text;
}

void keep_for_next_request(detail::RequestState& state, session::Session* session) {
    if (!session) return;
    // Emptied as it is stored, so the same values are not stored again by a later call.
    if (!state.flash.empty()) session->flash(detail::kFlashKey, std::exchange(state.flash, {}));
    if (state.errors) {
        session->flash(detail::kErrorsKey, std::move(*state.errors));
        state.errors.reset();
    }
    // Kept until a page shows it rather than flashed: the sign-out redirect may pass through
    // another redirect before a page is rendered.
    if (state.clear_history) {
        session->put(detail::kClearHistoryKey, true);
        state.clear_history = false;
    }
}

} // namespace

http::Middleware middleware(std::shared_ptr<const Pages> pages) {
    return [pages = std::move(pages)](http::Context& context,
                                      const http::Next& next) -> http::Response {
        detail::state(context).pages = pages;
        const auto& request = context.request();
        const bool inertia = is_inertia(request);

        if (is_stale_visit(request, pages->version())) {
            if (auto* session = pages->session(context)) session->reflash();
            auto response = http::Response::empty(409);
            response.headers.set("X-Inertia-Location", header_safe(request_url(request)));
            response.headers.set("X-Inertia-Version", pages->version());
            return response;
        }

        if (pages->options().share) pages->options().share(context);
        auto response = next(context);

        if (response.status >= 400 && !detail::state(context).answered_with_page &&
            !is_protocol_instruction(response) && !is_json_answer(response) &&
            !expects_json(request)) {
            response = error_page(context, *pages, response.status, plain_text_body(response));
        }
        if (inertia &&
            (response.status == 204 || (response.status == 200 && has_empty_body(response)))) {
            response = back(context);
        }
        if (response.status == 302 &&
            (request.method == "PUT" || request.method == "PATCH" || request.method == "DELETE")) {
            response.status = 303;
        }
        keep_for_next_request(detail::state(context), pages->session(context));
        return response;
    };
}

Result<http::Middleware> middleware(Options options) {
    auto pages = Pages::create(std::move(options));
    if (!pages) return pages.error();
    return middleware(std::move(*pages));
}

http::Response redirect(http::Context& context, std::string_view to) {
    auto response = http::Response::empty(is_get(context.request()) ? 302 : 303);
    response.headers.set("Location", header_safe(to.empty() ? std::string_view("/") : to));
    return response;
}

http::Response back(http::Context& context) {
    return redirect(context, back_url(context.request()));
}

http::Response back_with_errors(http::Context& context, boost::json::object errors) {
    // Replaces errors set earlier in the same request.
    detail::state(context).errors = std::move(errors);
    return back(context);
}

http::Response location(http::Context& context, std::string_view url) {
    if (!is_inertia(context.request())) return redirect(context, url);
    auto response = http::Response::empty(409);
    response.headers.set("X-Inertia-Location", header_safe(url));
    return response;
}

void flash(http::Context& context, std::string key, boost::json::value value) {
    // A key set twice keeps the later value.
    detail::state(context).flash[key] = std::move(value);
}

Result<void> save_session_within(http::Context& context,
                                 bilumo::framework::database::Transaction& transaction,
                                 const boost::json::object& flash) {
    const detail::RequestState& state = detail::state(context);
    return session::save_within(context, transaction, [&](session::Session& session) {
        detail::RequestState kept;
        kept.flash = state.flash;
        for (const auto& [key, value] : flash) kept.flash[key] = value;
        kept.errors = state.errors;
        kept.clear_history = state.clear_history;
        keep_for_next_request(kept, &session);
    });
}

void clear_history(http::Context& context) {
    detail::state(context).clear_history = true;
}

} // namespace bilumo::framework::page
