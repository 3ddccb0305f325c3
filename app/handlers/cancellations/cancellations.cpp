/*
 * Cancels one order from a form post and answers with a flash message on the previous page.
 * Permission, resend key, order and fields are checked in turn, and the first that fails ends the
 * request before the order is touched. The cancellation then runs with a callback that stores the
 * outcome under the request's key and saves the session in the same transaction. A failure from
 * that point on goes through the resend object, which may find a duplicate's outcome to repeat.
 */
#include "app/handlers/cancellations/cancellations.hpp"

#include "app/actions/cancel_order.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/common/resend.hpp"
#include "app/handlers/orders/order_input.hpp"
#include "app/middleware/workspace.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/toast/toast.hpp"
#include "framework/page/middleware.hpp"
#include "framework/validation/rules.hpp"

#include <string>

namespace bilumo::app::handlers::cancellations {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;

http::Response store(http::Context& context) {
    if (auto allowed = common::require(context, models::Permission::orders_cancel); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto resend = common::Resend::of(context);
    if (!resend) return bootstrap::answer_failure(context, resend.error());
    // Asked before the order is loaded or the fields are checked, so a repeated request gets its
    // stored outcome even though the order has changed since the first one.
    if (auto earlier = resend->earlier_answer(context)) return std::move(*earlier);
    auto order = orders::route_order(context);
    if (!order) return bootstrap::answer_failure(context, order.error());
    auto fields = common::fields(context);
    if (!fields) return bootstrap::answer_failure(context, fields.error());
    v::RuleSet rules;
    rules
        .field("reason", {v::required(errors::kReasonRequired), v::string(errors::kReasonRequired),
                          v::max_chars(200, errors::kReasonTooLong)})
        .field("expected_status",
               {v::required(errors::kStatusChanged), v::string(errors::kStatusChanged)});
    auto valid = v::validate(std::move(*fields), rules);
    if (!valid) return common::back_with(context, valid.error());

    // Called for the stored key, for the saved session and for the answer itself, so it must
    // depend on nothing but the order; otherwise a resend could show something else than the first
    // answer.
    const common::Outcome outcome = [](const models::Order& order) {
        return boost::json::object{
            {"success", support::toast::message("orders:toast.cancelled",
                                                {{"number", std::to_string(order.number)}})}};
    };
    auto cancelled = actions::cancel_order(
        services::app(context).database, events::listeners_of(context), *order,
        middleware::workspace_of(context).outlet,
        {valid->string("reason"), valid->string("expected_status")}, orders::actor_name(context),
        common::with_session(context, outcome, resend->remember(outcome)));
    if (!cancelled) return resend->answer_failure(context, cancelled.error());
    return common::answer_outcome(context, outcome(*cancelled));
}

} // namespace bilumo::app::handlers::cancellations
