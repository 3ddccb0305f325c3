/*
 * Checks that modifiers survive the trip to stored JSON text and back, and that damaged values are
 * rejected as a whole. No database is involved; the text is built or parsed directly.
 */
#include "app/models/order_item.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace bilumo::app::models {
namespace {

TEST(OrderItemModifiers, StoredArrayRoundTrips) {
    // One modifier has an id and a zero delta, the other has no id and a delta of 5000, covering
    // both forms of option_id.
    std::vector<OrderItemModifier> modifiers{{41, "Gula", "Less", 0},
                                             {std::nullopt, "Topping", "Boba", 5000}};
    const std::string stored = boost::json::serialize(modifiers_to_json(modifiers));
    // The exact text can be compared because Boost.JSON objects keep their keys in insertion
    // order, here the order of the assignments in to_json.
    EXPECT_EQ(
        stored,
        R"([{"option_id":41,"group_name":"Gula","option_name":"Less","price_delta":0},)"
        R"({"option_id":null,"group_name":"Topping","option_name":"Boba","price_delta":5000}])");
    auto read = modifiers_from_json(boost::json::parse(stored));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].option_id, 41);
    EXPECT_FALSE((*read)[1].option_id.has_value());
    EXPECT_EQ((*read)[1].option_name, "Boba");
    EXPECT_EQ((*read)[1].price_delta, 5000);
}

TEST(OrderItemModifiers, DamagedStoredValuesAreRefused) {
    // An absent option_id is the same as null; everything else must be there and typed.
    EXPECT_TRUE(modifiers_from_json(boost::json::parse(R"([])")).has_value());
    EXPECT_TRUE(modifiers_from_json(
                    boost::json::parse(R"([{"group_name":"G","option_name":"O","price_delta":1}])"))
                    .has_value());
    // Each text is valid JSON, so parse succeeds and the refusal comes from modifiers_from_json.
    // In turn: an object, a string that merely looks like an array, a non-object element, a
    // missing delta, a fractional delta, a numeric name and an id given as text.
    for (const char* text : {
             R"({})",
             R"("[]")",
             R"([1])",
             R"([{"group_name":"G","option_name":"O"}])",
             R"([{"group_name":"G","option_name":"O","price_delta":1.5}])",
             R"([{"group_name":7,"option_name":"O","price_delta":1}])",
             R"([{"option_id":"41","group_name":"G","option_name":"O","price_delta":1}])",
         }) {
        EXPECT_FALSE(modifiers_from_json(boost::json::parse(text)).has_value()) << text;
    }
}

} // namespace
} // namespace bilumo::app::models
