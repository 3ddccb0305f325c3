/*
 * Describes which order bodies are acceptable and turns accepted ones into action inputs. Each
 * part has a pair of functions, one building rules and one binding the checked values, and the
 * pair must agree on field names. The line and payment pairs stand alone and are also nested in
 * the pair for a whole order. Validation has to run first, because the binders read values without
 * reporting errors.
 */
#include "app/handlers/orders/order_body.hpp"

#include "app/support/delivery/plate.hpp"
#include "app/support/delivery/text.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/phone/phone.hpp"
#include "framework/validation/rules.hpp"

#include <charconv>

namespace bilumo::app::handlers::orders {

namespace v = framework::validation;
namespace errors = support::errors;

// `variant_id`, `modifier_option_ids` and `note` have no required rule, so a line may leave them
// out. A quantity of 1 or 999 passes, while 0 and 1000 give kInvalidQuantity.
v::RuleSet line_rules() {
    v::RuleSet line;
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

// Keeps the lines in the order they were sent and does not merge duplicates: the same item sent
// twice becomes two inputs.
std::vector<actions::LineInput> bind_lines(const v::Validated& lines_owner) {
    std::vector<actions::LineInput> lines;
    for (const v::Validated& line : lines_owner.objects("items")) {
        // The braces fill LineInput by position. `item_id` and `variant_id` are read as the same
        // type, so swapping them would still compile.
        lines.push_back({line.optional_int64("item_id"), line.optional_int64("variant_id"),
                         line.int64_list("modifier_option_ids"), line.int64("quantity"),
                         line.string("note")});
    }
    return lines;
}

v::RuleSet payment_rules() {
    std::vector<std::string> methods;
    // The accepted names come from the model's own list, so a method added there is accepted here
    // without an edit.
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

// Filled by position as well: method, its detail and the reference are all strings, so a changed
// order would go unnoticed by the compiler. `amount_received` stays optional, which keeps "not
// sent" distinct from a sent number.
actions::PaymentInput bind_payment(const v::Validated& payment) {
    return {payment.string("method"), payment.string("method_detail"), payment.int64("amount"),
            payment.optional_int64("amount_received"), payment.string("reference")};
}

// The sets for delivery and discount are built first and moved into the main set, which reuses
// line_rules() and payment_rules() for the rest. The empty lists given to `object` put no demand
// on the member itself, so an order may come without delivery, discount or payment.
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
    // Only the type is limited here; the value travels on as text through discount_value_text().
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

namespace {

// The discount's value as exact decimal text. A JSON number with a fraction arrives as a double;
// its shortest round-trip form is the text the browser wrote (JavaScript prints numbers that way),
// so 12.5 stays "12.5" and 12.345 stays "12.345" to be refused, never rounded to fit.
std::string discount_value_text(const boost::json::value* value) {
    // A discount sent without a value gives empty text rather than an error.
    if (value == nullptr) return {};
    if (value->is_string()) return std::string(value->as_string());
    if (value->is_int64()) return std::to_string(value->as_int64());
    // Boost.JSON uses the unsigned kind for whole numbers too large for a signed 64-bit integer,
    // such as 9223372036854775808, so both kinds need a branch.
    if (value->is_uint64()) return std::to_string(value->as_uint64());
    if (value->is_double()) {
        // The shortest form of a double needs at most 24 characters, as in
        // -1.7976931348623157e+308, so 64 leaves ample room. to_chars writes no terminator, hence
        // the string is cut at `written.ptr`. A sent 10.0 becomes "10".
        char buffer[64];
        auto written = std::to_chars(buffer, buffer + sizeof buffer, value->as_double());
        if (written.ec == std::errc{}) return std::string(buffer, written.ptr);
    }
    // Null, booleans, arrays and objects end up here and look the same as an absent value.
    return {};
}

} // namespace

// Expects a body that has passed order_rules(). Delivery texts are cleaned while binding, whereas
// the table, customer name and note are handed on as sent.
actions::OrderInput bind_order(const v::Validated& valid) {
    actions::OrderInput input;
    // The rules admit only names from kAllOrderTypes; dine_in is used just when parsing the name
    // yields nothing.
    input.type =
        models::parse_order_type(valid.string("type")).value_or(models::OrderType::dine_in);
    input.table_number = valid.string("table_number");
    input.source_id = valid.int64("source_id");
    input.customer_name = valid.string("customer_name");
    input.customer_whatsapp =
        support::phone::normalize_optional(valid.optional_string("customer_whatsapp"));
    // Read without a presence test, unlike discount and payment below, which are set only when the
    // body holds an object.
    const v::Validated delivery = valid.object("delivery");
    input.delivery_ref = support::delivery::clean_text(delivery.string("ref"));
    input.driver_name = support::delivery::clean_text(delivery.string("driver_name"));
    input.driver_plate = support::delivery::normalize_plate(delivery.string("driver_plate"));
    input.note = valid.string("note");
    input.items = bind_lines(valid);
    // `find` may return null for an absent member, so the pointer is tested before is_object(). A
    // JSON null also leaves the discount unset.
    if (const auto* discount = valid.find("discount"); discount && discount->is_object()) {
        const v::Validated sent = valid.object("discount");
        input.discount = support::pricing::Discount{sent.string("type"),
                                                    discount_value_text(sent.find("value"))};
    }
    input.expected_total = valid.int64("expected_total");
    // Whether `input.payment` is set matters beyond the binding: the order handler demands a
    // further permission when it is.
    if (const auto* payment = valid.find("payment"); payment && payment->is_object()) {
        input.payment = bind_payment(valid.object("payment"));
    }
    return input;
}

} // namespace bilumo::app::handlers::orders
