/*
 * Moves one round of an order to another status. The order is looked up before the body is read,
 * so an unknown order is reported ahead of any field error. The client sends both the target
 * status and the status it believes is current, and both go to the action with the loaded order.
 * Unlike the handlers for payments and rounds, this one keeps no resend memory: a repeated request
 * reaches the action again.
 */
#include "app/handlers/orderstatus/orderstatus.hpp"

#include "app/actions/order_status.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/common/resend.hpp"
#include "app/handlers/orders/order_input.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/page/middleware.hpp"
#include "framework/validation/rules.hpp"

namespace bilumo::app::handlers::orderstatus {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;

http::Response update(http::Context& context) {
    if (auto allowed = common::require(context, models::Permission::orders_update_status);
        !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto order = orders::route_order(context);
    if (!order) return bootstrap::answer_failure(context, order.error());
    auto fields = common::fields(context);
    if (!fields) return bootstrap::answer_failure(context, fields.error());
    // A function rather than a shared vector, so each of the two status fields gets its own fresh
    // list of rules.
    const auto status_rules = [] {
        return std::vector<v::Rule>{v::required(errors::kInvalidTransition),
                                    v::string(errors::kInvalidTransition)};
    };
    v::RuleSet rules;
    // The rules only ask for text in both status fields; whether the step is allowed is left to
    // the action. `round` is not required, and when absent it is bound as an empty optional.
    rules.field("to", status_rules())
        .field("expected_status", status_rules())
        .field("round", {v::integer(errors::kInvalidTransition)});
    auto valid = v::validate(std::move(*fields), rules);
    if (!valid) return common::back_with(context, valid.error());

    // Filled by position: target first, expected status second. Both are strings, so swapping them
    // would compile and reverse the move.
    actions::RoundMove move{valid->string("to"), valid->string("expected_status"),
                            valid->optional_int64("round")};
    // No flash of its own, but the session's pending changes (a delivered flash's ageing) ride in
    // the move's transaction.
    const common::Outcome outcome = [](const models::Order&) { return boost::json::object{}; };
    auto moved = actions::move_round(services::app(context).database, events::listeners_of(context),
                                     *order, move, orders::actor_name(context),
                                     common::with_session(context, outcome));
    if (!moved) return bootstrap::answer_failure(context, moved.error());
    return common::answer_outcome(context, outcome(*moved));
}

} // namespace bilumo::app::handlers::orderstatus
