/*
 * Switches a paired terminal to another person by PIN. Any current user is signed out first, then
 * the form, the device and the PIN are checked in that order, and only a user returned by the PIN
 * check is signed in. Malformed input therefore never reaches check_pin. A refusal at any later
 * step leaves the terminal signed out, not back with the previous person.
 */
#include "app/handlers/pinlogin/pinlogin.hpp"

#include "app/actions/devices.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/middleware/workspace.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/page/middleware.hpp"
#include "framework/session/middleware.hpp"
#include "framework/validation/rules.hpp"

#include <boost/json.hpp>

namespace bilumo::app::handlers::pinlogin {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;

http::Response store(http::Context& context) {
    const auto& app = services::app(context);
    // A shared terminal changes hands here: the previous person is out before anything else.
    if (framework::auth::signed_in_id(context)) {
        // A failed sign-out ends the request, so a new person is never signed in on top of the old
        // one.
        if (auto out = app.guard.logout(context); !out) {
            return bootstrap::answer_failure(context, out.error());
        }
    }

    auto input = common::fields(context);
    if (!input) return bootstrap::answer_failure(context, input.error());
    v::RuleSet rules;
    // The PIN must arrive as text of 4 to 6 digits: "0042" keeps its leading zeros, and "123" is
    // refused.
    rules.field("user_id", {v::required(errors::kInvalidPin), v::integer(errors::kInvalidPin)})
        .field("pin", {v::required(errors::kInvalidPinFormat), v::string(errors::kInvalidPinFormat),
                       v::digits_between(4, 6, errors::kInvalidPinFormat)});
    auto valid = v::validate(std::move(*input), rules);
    if (!valid) return common::back_with(context, valid.error());

    auto device = middleware::paired_device(context);
    if (!device) return bootstrap::answer_failure(context, device.error());
    // The lookup itself worked but found no pairing. The refusal is attached to `pin`, so the form
    // can show it beside that field.
    if (!*device) {
        return bootstrap::answer_failure(
            context, Failure::refused("pin", std::string(errors::kDeviceNotPaired)));
    }

    auto user =
        actions::check_pin(app.database, app.rate_limiter, app.hashing, **device,
                           valid->int64("user_id"), valid->string("pin"), app.password_cost);
    if (!user) return bootstrap::answer_failure(context, user.error());

    if (auto signed_in = app.guard.login(context, *user, false); !signed_in) {
        return bootstrap::answer_failure(context, signed_in.error());
    }
    // Done after the login, on whichever session is then current. With no session the id is simply
    // not stored and the sign-in still stands.
    if (auto* session = framework::session::current(context)) {
        session->put(middleware::kDeviceKey, boost::json::value((*device)->id));
    }
    page::clear_history(context);
    // The person is already signed in here, so a failed route lookup gives an error answer without
    // undoing the login.
    auto home = app.router.url("home");
    if (!home) return bootstrap::answer_failure(context, home.error());
    return page::redirect(context, *home);
}

} // namespace bilumo::app::handlers::pinlogin
