#include "app/handlers/orders/orders.hpp"

#include "app/actions/place_order.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/common/resend.hpp"
#include "app/handlers/orders/order_input.hpp"
#include "app/middleware/workspace.hpp"
#include "app/services/app_context.hpp"
#include "app/support/delivery/plate.hpp"
#include "app/support/delivery/text.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/phone/phone.hpp"
#include "framework/page/middleware.hpp"
#include "framework/validation/prepare.hpp"
#include "framework/validation/rules.hpp"

#include <charconv>

namespace bilumo::app::handlers::orders {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;
using models::Permission;

namespace {

v::RuleSet order_rules() {
    std::vector<std::string> types;
    for (auto type : models::kAllOrderTypes) types.emplace_back(models::to_string(type));

    v::RuleSet delivery;
    delivery
        .field("ref", {v::string(errors::kDeliveryRefTooLong),
                       v::max_chars(40, errors::kDeliveryRefTooLong)})
        .field("driver_name", {v::string(errors::kDriverNameTooLong),
                               v::max_chars(60, errors::kDriverNameTooLong)})
        .field("driver_plate", {v::string(errors::kDriverPlateTooLong),
                                v::max_chars(12, errors::kDriverPlateTooLong)});
    v::RuleSet discount;
    discount.field("type", {v::required(), v::string(errors::kInvalidDiscount),
                            v::one_of({"amount", "percent"}, errors::kInvalidDiscount)});

    v::RuleSet rules;
    rules
        .field("type", {v::required(), v::string(errors::kInvalidOrderType),
                        v::one_of(std::move(types), errors::kInvalidOrderType)})
        .field("table_number",
               {v::string(errors::kTableTooLong), v::max_chars(10, errors::kTableTooLong)})
        .field("source_id",
               {v::required(errors::kSourceRequired), v::integer(errors::kSourceRequired)})
        .field("customer_name",
               {v::string(errors::kNameTooLong), v::max_chars(60, errors::kNameTooLong)})
        .field("customer_whatsapp",
               {v::string(errors::kInvalidPhone), support::phone::indonesian_phone()})
        .field("note", {v::string(errors::kNoteTooLong), v::max_chars(200, errors::kNoteTooLong)})
        .object("delivery", {}, std::move(delivery))
        .each("items",
              {v::required(errors::kEmptyOrder), v::array(errors::kEmptyOrder),
               v::max_items(actions::kMaxOrderLines, errors::kTooManyLines)},
              line_rules())
        .object("discount", {}, std::move(discount))
        .object("payment", {}, payment_rules());
    return rules;
}

// The discount's value as exact decimal text. A JSON number with a fraction arrives as a double;
// its shortest round-trip form is the text the browser wrote (JavaScript prints numbers that way),
// so 12.5 stays "12.5" and 12.345 stays "12.345" to be refused, never rounded to fit.
std::string discount_value_text(const boost::json::value* value) {
    if (value == nullptr) return {};
    if (value->is_string()) return std::string(value->as_string());
    if (value->is_int64()) return std::to_string(value->as_int64());
    if (value->is_uint64()) return std::to_string(value->as_uint64());
    if (value->is_double()) {
        char buffer[64];
        auto written = std::to_chars(buffer, buffer + sizeof buffer, value->as_double());
        if (written.ec == std::errc{}) return std::string(buffer, written.ptr);
    }
    return {};
}

actions::OrderInput bind_order(const v::Validated& valid) {
    actions::OrderInput input;
    input.type =
        models::parse_order_type(valid.string("type")).value_or(models::OrderType::dine_in);
    input.table_number = valid.string("table_number");
    input.source_id = valid.int64("source_id");
    input.customer_name = valid.string("customer_name");
    input.customer_whatsapp =
        support::phone::normalize_optional(valid.optional_string("customer_whatsapp"));
    const v::Validated delivery = valid.object("delivery");
    input.delivery_ref = support::delivery::clean_text(delivery.string("ref"));
    input.driver_name = support::delivery::clean_text(delivery.string("driver_name"));
    input.driver_plate = support::delivery::normalize_plate(delivery.string("driver_plate"));
    input.note = valid.string("note");
    input.items = bind_lines(valid);
    if (const auto* discount = valid.find("discount"); discount && discount->is_object()) {
        const v::Validated sent = valid.object("discount");
        input.discount = support::pricing::Discount{sent.string("type"),
                                                    discount_value_text(sent.find("value"))};
    }
    input.expected_total = valid.int64("expected_total");
    if (const auto* payment = valid.find("payment"); payment && payment->is_object()) {
        input.payment = bind_payment(valid.object("payment"));
    }
    return input;
}

} // namespace

http::Response store(http::Context& context) {
    if (auto allowed = common::require(context, Permission::pos_use); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto resend = common::Resend::of(context);
    if (!resend) return bootstrap::answer_failure(context, resend.error());
    if (auto earlier = resend->earlier_answer(context)) return std::move(*earlier);
    auto fields = common::fields(context);
    if (!fields) return bootstrap::answer_failure(context, fields.error());
    // Checked as sent; the action trims what it stores.
    auto valid = v::validate(std::move(*fields), order_rules());
    if (!valid) return common::back_with(context, valid.error());
    actions::OrderInput input = bind_order(*valid);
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
                             actions::random_number_picker(), resend->remember(outcome));
    if (!placed) return resend->answer_failure(context, placed.error());
    return common::answer_outcome(context, outcome(*placed));
}

} // namespace bilumo::app::handlers::orders
