/*
 * Adds a batch of lines to an order that already exists. The request passes permission, the resend
 * check, the order lookup and the line rules before the action sees it, and each of those steps
 * can end the request. The resend object spans the whole handler: it may answer at the start, its
 * `remember` goes into the action, and it shapes the failure at the end.
 */
#include "app/handlers/orderrounds/orderrounds.hpp"

#include "app/actions/add_round.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/common/resend.hpp"
#include "app/handlers/orders/order_input.hpp"
#include "app/middleware/workspace.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/page/middleware.hpp"
#include "framework/validation/prepare.hpp"
#include "framework/validation/rules.hpp"

namespace bilumo::app::handlers::orderrounds {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;

http::Response store(http::Context& context) {
    if (auto allowed = common::require(context, models::Permission::pos_use); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto resend = common::Resend::of(context);
    if (!resend) return bootstrap::answer_failure(context, resend.error());
    // A repeated request stops here with its earlier answer; without this return the same lines
    // could be added twice.
    if (auto earlier = resend->earlier_answer(context)) return std::move(*earlier);
    auto order = orders::route_order(context);
    if (!order) return bootstrap::answer_failure(context, order.error());
    auto fields = common::fields(context);
    if (!fields) return bootstrap::answer_failure(context, fields.error());
    // Checked as sent; the action trims what it stores.
    v::RuleSet rules;
    // A missing `items` and one that is not an array give the same code, kEmptyOrder. The elements
    // are then checked by the rules a new order uses, so both routes accept the same line shape.
    rules.each("items", {v::required(errors::kEmptyOrder), v::array(errors::kEmptyOrder)},
               orders::line_rules());
    auto valid = v::validate(std::move(*fields), rules);
    if (!valid) return common::back_with(context, valid.error());

    const common::Outcome outcome = [](const models::Order& order) {
        return boost::json::object{{"addedToOrder", models::to_json(order)}};
    };
    auto added = actions::add_round(
        services::app(context).database, events::listeners_of(context),
        middleware::workspace_of(context).outlet, std::move(*order), orders::bind_lines(*valid),
        valid->int64("expected_total"), orders::actor_name(context),
        common::with_session(context, outcome, resend->remember(outcome)));
    // Once the action has run, a failure is answered through `resend`; the earlier checks answer
    // through bootstrap directly.
    if (!added) return resend->answer_failure(context, added.error());
    return common::answer_outcome(context, outcome(*added));
}

} // namespace bilumo::app::handlers::orderrounds
