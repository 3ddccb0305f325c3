/*
 * Places a new order, optionally paid at once, and answers with the order as JSON. The body is
 * validated, then bound to an input, and the bound input decides whether a second permission is
 * needed. The action receives the database, the listeners, the outlet and the session changes
 * together, and its result feeds the same `outcome` function that those session changes use.
 */
#include "app/handlers/orders/orders.hpp"

#include "app/actions/place_order.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/common/resend.hpp"
#include "app/handlers/orders/order_body.hpp"
#include "app/handlers/orders/order_input.hpp"
#include "app/middleware/workspace.hpp"
#include "app/services/app_context.hpp"
#include "framework/page/middleware.hpp"
#include "framework/validation/validated.hpp"

namespace bilumo::app::handlers::orders {

namespace http = framework::http;
namespace v = framework::validation;
using models::Permission;

http::Response store(http::Context& context) {
    if (auto allowed = common::require(context, Permission::pos_use); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto resend = common::Resend::of(context);
    if (!resend) return bootstrap::answer_failure(context, resend.error());
    // Precedes reading the body, so a repeat with a known answer is neither validated nor placed
    // again.
    if (auto earlier = resend->earlier_answer(context)) return std::move(*earlier);
    auto fields = common::fields(context);
    if (!fields) return bootstrap::answer_failure(context, fields.error());
    // Checked as sent; the action trims what it stores.
    auto valid = v::validate(std::move(*fields), order_rules());
    if (!valid) return common::back_with(context, valid.error());
    actions::OrderInput input = bind_order(*valid);
    // This check depends on the body, so it cannot join the one at the top. It must stay ahead of
    // place_order, or someone who may only use the till could record a payment by sending it along
    // with a new order. An order without payment needs pos_use alone.
    if (input.payment) {
        if (auto allowed = common::require(context, Permission::payments_record); !allowed) {
            return bootstrap::answer_failure(context, allowed.error());
        }
    }

    const common::Outcome outcome = [](const models::Order& order) {
        return boost::json::object{{"placedOrder", models::to_json(order)}};
    };
    auto placed =
        actions::place_order(services::app(context).database, events::listeners_of(context),
                             middleware::workspace_of(context).outlet, input, actor_name(context),
                             actions::random_number_picker(),
                             common::with_session(context, outcome, resend->remember(outcome)));
    // Failures of the action go through `resend`, which also supplied the callback handed to it.
    if (!placed) return resend->answer_failure(context, placed.error());
    return common::answer_outcome(context, outcome(*placed));
}

} // namespace bilumo::app::handlers::orders
