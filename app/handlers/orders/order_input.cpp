/*
 * Holds the steps shared by the handlers that create, pay, extend or correct orders. Each rule
 * function has a matching bind function that turns the validated values into an action's input, so
 * a handler validates with the first before it calls the second. Looking up the order and naming
 * the acting staff member depend on the request's workspace and signed-in user.
 */
#include "app/handlers/orders/order_input.hpp"

#include "app/handlers/common/forms.hpp"
#include "app/middleware/workspace.hpp"
#include "app/models/order_store.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/validation/rules.hpp"

namespace bilumo::app::handlers::orders {

namespace v = framework::validation;
namespace errors = support::errors;

v::RuleSet line_rules() {
    v::RuleSet line;
    // Only the item and the quantity are required. The quantity range is inclusive: 1 and 999
    // pass, while 0 and 1000 give kInvalidQuantity. A malformed variant id reports the same code
    // as a malformed option id.
    line.field("item_id",
               {v::required(errors::kItemUnavailable), v::integer(errors::kItemUnavailable)})
        .field("variant_id", {v::integer(errors::kInvalidModifier)})
        .each_value("modifier_option_ids", {v::array(errors::kInvalidModifier)},
                    {v::integer(errors::kInvalidModifier)})
        .field("quantity",
               {v::required(errors::kInvalidQuantity), v::integer(errors::kInvalidQuantity),
                v::between(1, 999, errors::kInvalidQuantity)})
        .field("note", {v::string(errors::kNoteTooLong), v::max_chars(140, errors::kNoteTooLong)});
    return line;
}

std::vector<actions::LineInput> bind_lines(const v::Validated& lines_owner) {
    std::vector<actions::LineInput> lines;
    // Lines keep the order in which they were sent. The variant stays optional, since a line may
    // come without one.
    for (const v::Validated& line : lines_owner.objects("items")) {
        lines.push_back({line.optional_int64("item_id"), line.optional_int64("variant_id"),
                         line.int64_list("modifier_option_ids"), line.int64("quantity"),
                         line.string("note")});
    }
    return lines;
}

v::RuleSet payment_rules() {
    std::vector<std::string> methods;
    // The accepted names come from the model's own list, so a payment method added there is
    // accepted here without a change to these rules.
    for (auto method : models::kAllPaymentMethods) {
        methods.emplace_back(models::to_string(method));
    }
    v::RuleSet payment;
    payment
        .field("method", {v::required(errors::kInvalidMethod), v::string(errors::kInvalidMethod),
                          v::one_of(std::move(methods), errors::kInvalidMethod)})
        .field("reference",
               {v::string(errors::kReferenceTooLong), v::max_chars(60, errors::kReferenceTooLong)});
    return payment;
}

actions::PaymentInput bind_payment(const v::Validated& payment) {
    // Only `amount_received` is bound as an optional, which keeps an absent amount distinct from
    // zero.
    return {payment.string("method"), payment.string("method_detail"), payment.int64("amount"),
            payment.optional_int64("amount_received"), payment.string("reference")};
}

Result<models::Order> route_order(framework::http::Context& context) {
    auto id = common::id_param(context, "order");
    if (!id) return id.error();
    const std::int64_t outlet_id = middleware::workspace_of(context).outlet.id;
    // One snapshot: the order and its payments must not straddle another terminal's commit.
    auto order = services::app(context).database.snapshot(
        [&](bilumo::framework::database::Connection& connection) {
            return models::find_outlet_order_with_details(connection, outlet_id, *id);
        });
    // A failed read and an order that this outlet does not have are different answers, so both
    // layers are tested before the order is moved out to the caller, who then owns it.
    if (!order) return order.error();
    if (!*order) return Failure::not_found();
    return std::move(**order);
}

std::string actor_name(const framework::http::Context& context) {
    // Without a signed-in user the name is empty rather than a failure.
    const models::User* user = services::current_user(context);
    return user != nullptr ? user->name : std::string();
}

} // namespace bilumo::app::handlers::orders
