// Form and JSON bodies, then the order handlers' own rules and binding (POST /orders, a later
// payment): hostile nesting, types and lengths must give field errors, never a crash, and what
// validation lets through must bind to what the actions rely on. The first byte picks the reader
// (bit 0) and the body (bit 1).
#include "app/handlers/orders/order_body.hpp"
#include "app/models/enums.hpp"
#include "framework/http/body.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace orders = bilumo::app::handlers::orders;
namespace models = bilumo::app::models;
namespace v = bilumo::framework::validation;

namespace {

void expect(bool holds) {
    if (!holds) std::abort();
}

bool known_method(std::string_view method) {
    for (auto known : models::kAllPaymentMethods) {
        if (models::to_string(known) == method) return true;
    }
    return false;
}

void bind_placed_order(const v::Validated& valid) {
    const auto input = orders::bind_order(valid);
    expect(models::parse_order_type(valid.string("type")).has_value());
    expect(input.items.size() <= bilumo::app::actions::kMaxOrderLines);
    for (const auto& line : input.items) expect(line.quantity >= 1 && line.quantity <= 999);
    if (input.discount)
        expect(input.discount->type == "amount" || input.discount->type == "percent");
    if (input.payment) expect(known_method(input.payment->method));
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
    if ((data[0] >> 1) % 2 == 0) {
        static const v::RuleSet rules = orders::order_rules();
        auto valid = v::validate(std::move(*fields), rules);
        if (valid) bind_placed_order(*valid);
    } else {
        static const v::RuleSet rules = orders::payment_rules();
        auto valid = v::validate(std::move(*fields), rules);
        if (valid) expect(known_method(orders::bind_payment(*valid).method));
    }
    return 0;
}
