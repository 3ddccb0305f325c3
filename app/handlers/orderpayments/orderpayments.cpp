/*
 * Settles an open bill from one posted payment. Control falls through a chain of early returns:
 * permission, resend check, order lookup, body, rules, and only then the pay action. A single
 * `outcome` function shapes the success payload for the session changes, the resend memory and the
 * final answer, so the three agree on what was paid.
 */
#include "app/handlers/orderpayments/orderpayments.hpp"

#include "app/actions/payments.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/common/resend.hpp"
#include "app/handlers/orders/order_input.hpp"
#include "app/services/app_context.hpp"
#include "framework/page/middleware.hpp"
#include "framework/validation/prepare.hpp"

namespace bilumo::app::handlers::orderpayments {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;

http::Response store(http::Context& context) {
    if (auto allowed = common::require(context, models::Permission::payments_record); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto resend = common::Resend::of(context);
    if (!resend) return bootstrap::answer_failure(context, resend.error());
    // Has to come before the order is loaded and paid: a repeat that already has an answer gets
    // that answer back instead of reaching the action a second time.
    if (auto earlier = resend->earlier_answer(context)) return std::move(*earlier);
    auto order = orders::route_order(context);
    if (!order) return bootstrap::answer_failure(context, order.error());
    auto fields = common::fields(context);
    if (!fields) return bootstrap::answer_failure(context, fields.error());
    // Checked as sent; the action trims what it stores.
    auto valid = v::validate(std::move(*fields), orders::payment_rules());
    if (!valid) return common::back_with(context, valid.error());

    const common::Outcome outcome = [](const models::Order& order) {
        return boost::json::object{{"paidOrder", models::to_json(order)}};
    };
    // The order is moved into the action, so `order` must not be read after this call; use
    // `*paid`, the action's result.
    auto paid = actions::pay_order(
        services::app(context).database, events::listeners_of(context), std::move(*order),
        orders::bind_payment(*valid), orders::actor_name(context),
        common::with_session(context, outcome, resend->remember(outcome)));
    if (!paid) return resend->answer_failure(context, paid.error());
    return common::answer_outcome(context, outcome(*paid));
}

} // namespace bilumo::app::handlers::orderpayments
