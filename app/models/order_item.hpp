#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bilumo::app::models {

// A modifier option chosen on an order line, copied as it was when ordered. Not a table: the
// line's `modifiers` column holds a JSON array of these.
struct OrderItemModifier {
    std::optional<std::int64_t> option_id;
    std::string group_name;
    std::string option_name;
    std::int64_t price_delta = 0;
};

[[nodiscard]] boost::json::object to_json(const OrderItemModifier& modifier);

// Reads the stored array back. None when it is not an array of such objects, so a damaged row
// surfaces as a failure instead of silently losing the options.
[[nodiscard]] std::optional<std::vector<OrderItemModifier>>
modifiers_from_json(const boost::json::value& json);
[[nodiscard]] boost::json::array modifiers_to_json(const std::vector<OrderItemModifier>& modifiers);

// An order line, named and priced as it was when ordered; later menu changes never alter it.
struct OrderItem {
    std::int64_t id = 0;
    std::int64_t order_id = 0;
    std::int32_t round = 1;
    std::optional<std::int64_t> item_id; // none once the menu item is deleted
    std::string item_name;
    std::optional<std::int64_t> variant_id;
    std::optional<std::string> variant_name;
    std::int64_t unit_price = 0;
    std::int32_t quantity = 0;
    std::optional<std::string> note;
    std::int64_t line_total = 0;
    std::vector<OrderItemModifier> modifiers;
};

[[nodiscard]] boost::json::object to_json(const OrderItem& item);

} // namespace bilumo::app::models
