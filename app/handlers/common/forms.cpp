/*
 * Small steps shared by the form handlers: reading the fields, checking a permission, parsing a
 * route id and going back with errors. Those that can fail return a Result, which the handler
 * turns into its answer.
 */
#include "app/handlers/common/forms.hpp"

#include "app/middleware/workspace.hpp"
#include "framework/http/body.hpp"
#include "framework/page/middleware.hpp"

#include <charconv>

namespace bilumo::app::handlers::common {

namespace http = framework::http;

Result<boost::json::object> fields(http::Context& context) {
    const auto& input = http::request_input(context);
    if (!input) return input.error();
    // This returns a copy, so a handler can trim the fields and move them into validation while
    // the request keeps its own.
    return input->fields;
}

http::Response back_with(http::Context& context, const framework::validation::FieldErrors& errors) {
    return framework::page::back_with_errors(context, errors.fields);
}

Result<void> require(const http::Context& context, models::Permission permission) {
    if (!middleware::can(context, permission)) return Failure::forbidden();
    return {};
}

Result<std::int64_t> id_param(const http::Context& context, std::string_view name) {
    auto text = context.param(name);
    std::int64_t id = 0;
    if (!text || text->empty()) return Failure::not_found();
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), id);
    // The whole text must be a positive number: "12abc", "-3", "0" and a value beyond 64 bits are
    // all not found, not validation errors.
    if (error != std::errc() || end != text->data() + text->size() || id <= 0)
        return Failure::not_found();
    return id;
}

} // namespace bilumo::app::handlers::common
