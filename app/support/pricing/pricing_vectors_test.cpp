// Runs the pricing cases the client's pricing mirror shares, so both sides agree to the Rupiah.
#include "app/support/pricing/pricing.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bilumo::app::support::pricing {
namespace {

namespace json = boost::json;

// A file that cannot be opened leaves the text empty, and json::parse throws on that, so a wrong
// path fails the test instead of passing with nothing run.
json::array load_cases() {
    std::ifstream file(std::string(BILUMO_SOURCE_DIR) + "/tests/vectors/pricing.json");
    std::stringstream text;
    text << file.rdbuf();
    return json::parse(text.str()).at("cases").as_array();
}

// `at` throws on a missing member and `to_number` throws on a number that is not a whole 64-bit
// value, so a malformed case stops the test rather than being priced with a default.
std::vector<Line> lines_of(const json::array& items) {
    std::vector<Line> lines;
    for (const auto& item : items) {
        Line line;
        line.base_price = item.at("base_price").to_number<std::int64_t>();
        for (const auto& delta : item.at("modifier_deltas").as_array())
            line.modifier_deltas.push_back(delta.to_number<std::int64_t>());
        line.quantity = item.at("quantity").to_number<std::int64_t>();
        lines.push_back(std::move(line));
    }
    return lines;
}

// A JSON null stands for no discount. The value must be a JSON string, because Discount takes
// decimal text; as_string throws if the case holds a bare number.
std::optional<Discount> discount_from(const json::value& value) {
    if (value.is_null()) return std::nullopt;
    return Discount{std::string(value.at("type").as_string()),
                    std::string(value.at("value").as_string())};
}

std::int64_t figure(const json::object& expected, std::string_view key) {
    return expected.at(key).to_number<std::int64_t>();
}

// Each case goes through compute once and is then checked either for its refusal or for its
// figures.
TEST(PricingVectors, EveryCaseGivesItsFiguresOrItsError) {
    const json::array cases = load_cases();
    // Without this an empty list would skip the loop and the test would pass.
    ASSERT_FALSE(cases.empty());
    for (const auto& entry : cases) {
        const json::object& c = entry.as_object();
        SCOPED_TRACE(std::string(c.at("name").as_string()));
        const Charges charges{c.at("service_charge_rate_bps").to_number<std::int64_t>(),
                              c.at("tax_rate_bps").to_number<std::int64_t>()};
        const auto lines = lines_of(c.at("lines").as_array());
        const auto totals = compute(lines, discount_from(c.at("discount")), charges);

        const json::object& expected = c.at("expected").as_object();
        // The presence of "error" selects the refusal branch, which ends in `continue` because a
        // refused computation has no totals to compare.
        if (const auto* error = expected.if_contains("error")) {
            ASSERT_FALSE(totals) << "expected " << error->as_string();
            EXPECT_EQ(totals.error().field, kErrorField);
            EXPECT_EQ(totals.error().code, error->as_string());
            continue;
        }
        ASSERT_TRUE(totals) << totals.error().message();
        EXPECT_EQ(totals->subtotal, figure(expected, "subtotal"));
        EXPECT_EQ(totals->discount_amount, figure(expected, "discount_amount"));
        EXPECT_EQ(totals->service_charge_amount, figure(expected, "service_charge_amount"));
        EXPECT_EQ(totals->tax_amount, figure(expected, "tax_amount"));
        EXPECT_EQ(totals->total, figure(expected, "total"));
        // The rates are not in the expected figures; they must come back exactly as they were
        // passed in.
        EXPECT_EQ(totals->service_charge_rate_bps, charges.service_charge_rate_bps);
        EXPECT_EQ(totals->tax_rate_bps, charges.tax_rate_bps);
        // The line count is checked even for cases that do not spell out their priced lines.
        ASSERT_EQ(totals->lines.size(), lines.size());
        if (const auto* priced = expected.if_contains("lines")) {
            // Comparing whole vectors checks the order of the lines as well as both figures of
            // each.
            std::vector<PricedLine> want;
            for (const auto& line : priced->as_array())
                want.push_back({figure(line.as_object(), "unit_price"),
                                figure(line.as_object(), "line_total")});
            EXPECT_EQ(totals->lines, want);
        }
    }
}

} // namespace
} // namespace bilumo::app::support::pricing
