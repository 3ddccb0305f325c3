/*
 * Turns a Failure into the HTTP answer for it, choosing by kind. Refusals normally send the user
 * back with errors, and the other kinds render an error page.
 */
#include "app/bootstrap/failures.hpp"

#include "app/services/app_context.hpp"
#include "framework/http/body.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"

#include <boost/json/object.hpp>

namespace bilumo::app::bootstrap {

namespace http = framework::http;
namespace page = framework::page;

http::Response answer_failure(http::Context& context, const Failure& failure) {
    switch (failure.kind) {
    case Failure::Kind::refused: {
        // Body failures share the `refused` kind but have no form field to go back to, so they are
        // sorted out first.
        if (failure.code == http::kMalformedBody || failure.code == http::kUnsupportedMediaType ||
            failure.code == http::kBodyTooLarge) {
            return page::error_page(context, http::body_failure_status(failure));
        }
        boost::json::object errors;
        // Code "taken" on field "email" becomes {"email": "taken"}; without a field the key is
        // "form".
        errors[failure.field.empty() ? "form" : failure.field] = failure.code;
        return page::back_with_errors(context, std::move(errors));
    }
    case Failure::Kind::forbidden:
        return page::error_page(
            context, 403, failure.code.empty() ? "This action is unauthorized." : failure.code);
    case Failure::Kind::not_found:
        return page::error_page(context, 404);
    case Failure::Kind::conflict:
        return page::error_page(context, 409);
    case Failure::Kind::internal:
        break;
    }
    // The detail goes to the log only; the page gets just the status.
    services::app(context).log.error(failure.detail.empty() ? failure.message() : failure.detail);
    return page::error_page(context, 500);
}

} // namespace bilumo::app::bootstrap
