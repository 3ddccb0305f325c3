// Form and JSON bodies, then the validator with rules shaped like an order's (nested delivery,
// discount and payment objects, a list of lines with option ids): hostile nesting, types and
// lengths must give field errors, never a crash. The first byte picks the reader.
#include "framework/http/body.hpp"
#include "framework/validation/rule_set.hpp"
#include "framework/validation/rules.hpp"
#include "framework/validation/validated.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace v = bilumo::framework::validation;

namespace {

const v::RuleSet& order_shaped_rules() {
    static const v::RuleSet rules = [] {
        v::RuleSet line;
        line.field("item_id", {v::required("ITEM_UNAVAILABLE"), v::integer("ITEM_UNAVAILABLE")})
            .field("variant_id", {v::integer()})
            .each_value("modifier_option_ids", {v::array(), v::distinct()}, {v::integer()})
            .field("quantity",
                   {v::integer("INVALID_QUANTITY"), v::between(1, 999, "INVALID_QUANTITY")})
            .field("note", {v::string("NOTE_TOO_LONG"), v::max_chars(140, "NOTE_TOO_LONG")});
        v::RuleSet delivery;
        delivery.field("ref", {v::string(), v::max_chars(40)})
            .field("driver_plate", {v::string(), v::max_chars(12)});
        v::RuleSet discount;
        discount.field("type", {v::required(), v::string(), v::one_of({"amount", "percent"})});
        v::RuleSet payment;
        payment.field("method", {v::required("INVALID_METHOD"), v::string("INVALID_METHOD")})
            .field("amount", {v::integer()})
            .field("reference", {v::string(), v::max_chars(60)});
        v::RuleSet order;
        order
            .field("type",
                   {v::required(), v::string(), v::one_of({"dine_in", "takeaway", "delivery"})})
            .field("table_number", {v::string(), v::max_chars(10)})
            .field("source_id", {v::required("SOURCE_REQUIRED"), v::integer("SOURCE_REQUIRED")})
            .field("customer_whatsapp", {v::string(), v::digits_between(0, 15)})
            .object("delivery", {}, delivery)
            .object("discount", {}, discount)
            .object("payment", {}, payment)
            .each("items",
                  {v::array("EMPTY_ORDER"), v::min_items(1, "EMPTY_ORDER"),
                   v::max_items(100, "TOO_MANY_LINES")},
                  line)
            .field("expected_total", {v::integer()});
        return order;
    }();
    return rules;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto fields = data[0] % 2 == 0 ? bilumo::framework::http::parse_json_object(input)
                                   : bilumo::framework::http::parse_form(input);
    (void)bilumo::framework::http::media_type(input);
    (void)bilumo::framework::http::media_type_parameter(input, "boundary");
    if (!fields) return 0;
    auto valid = v::validate(std::move(*fields), order_shaped_rules());
    if (valid) {
        // Binding reads what validation let through.
        (void)valid->string("type");
        (void)valid->int64("source_id");
        (void)valid->find("items");
    }
    return 0;
}
