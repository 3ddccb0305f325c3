// The server's pricing as a filter, for comparing it with the client's mirror on random carts:
// reads one JSON array of carts on standard input and writes one JSON array of results, each the
// figures or {"error": code}. A cart: lines (base_price, modifier_deltas, quantity), discount
// (type, value as text) or null, service_charge_rate_bps, tax_rate_bps.
#include "app/support/pricing/pricing.hpp"

#include <boost/json.hpp>

#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace json = boost::json;
namespace pricing = bilumo::app::support::pricing;

namespace {

json::value price(const json::object& cart) {
    std::vector<pricing::Line> lines;
    for (const auto& sent : cart.at("lines").as_array()) {
        pricing::Line line;
        line.base_price = sent.at("base_price").to_number<std::int64_t>();
        for (const auto& delta : sent.at("modifier_deltas").as_array()) {
            line.modifier_deltas.push_back(delta.to_number<std::int64_t>());
        }
        line.quantity = sent.at("quantity").to_number<std::int64_t>();
        lines.push_back(std::move(line));
    }
    std::optional<pricing::Discount> discount;
    if (const auto& sent = cart.at("discount"); sent.is_object()) {
        discount = pricing::Discount{std::string(sent.at("type").as_string()),
                                     std::string(sent.at("value").as_string())};
    }
    const pricing::Charges charges{cart.at("service_charge_rate_bps").to_number<std::int64_t>(),
                                   cart.at("tax_rate_bps").to_number<std::int64_t>()};
    auto totals = pricing::compute(lines, discount, charges);
    if (!totals) return json::object{{"error", totals.error().code}};
    json::array priced;
    for (const auto& line : totals->lines) {
        priced.push_back(
            json::object{{"unit_price", line.unit_price}, {"line_total", line.line_total}});
    }
    return json::object{{"lines", std::move(priced)},
                        {"subtotal", totals->subtotal},
                        {"discount_amount", totals->discount_amount},
                        {"service_charge_amount", totals->service_charge_amount},
                        {"tax_amount", totals->tax_amount},
                        {"total", totals->total}};
}

} // namespace

int main() {
    const std::string input{std::istreambuf_iterator<char>(std::cin), {}};
    boost::system::error_code error;
    const auto carts = json::parse(input, error);
    if (error || !carts.is_array()) {
        std::cerr << "pricing_oracle: expected a JSON array of carts\n";
        return 2;
    }
    json::array results;
    for (const auto& cart : carts.as_array()) results.push_back(price(cart.as_object()));
    std::cout << json::serialize(results) << '\n';
    return 0;
}
