/*
 * Converts order lines and their modifiers to JSON, and reads modifiers back from it. The modifier
 * conversion has to work both ways, since its output is what the order line's column stores, so
 * to_json and modifiers_from_json must agree on key names and types. The order line itself is only
 * written.
 */
#include "app/models/order_item.hpp"

#include "app/models/json_fields.hpp"

namespace bilumo::app::models {

namespace {

std::optional<std::int64_t> integer_of(const boost::json::value& value) {
    if (value.is_int64()) return value.get_int64();
    // The bound makes the cast below lossless; 9223372036854775808, one above INT64_MAX, is
    // refused instead of turning negative.
    if (value.is_uint64() && value.get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) {
        return static_cast<std::int64_t>(value.get_uint64());
    }
    return std::nullopt;
}

} // namespace

boost::json::object to_json(const OrderItemModifier& modifier) {
    boost::json::object out;
    out["option_id"] = json_fields::optional_integer(modifier.option_id);
    out["group_name"] = modifier.group_name;
    out["option_name"] = modifier.option_name;
    out["price_delta"] = modifier.price_delta;
    return out;
}

std::optional<std::vector<OrderItemModifier>> modifiers_from_json(const boost::json::value& json) {
    const boost::json::array* array = json.if_array();
    if (array == nullptr) return std::nullopt;
    std::vector<OrderItemModifier> modifiers;
    modifiers.reserve(array->size());
    // One bad element rejects the entire list. An empty array skips the loop and gives an empty
    // list, which differs from none.
    for (const boost::json::value& element : *array) {
        const boost::json::object* object = element.if_object();
        if (object == nullptr) return std::nullopt;
        OrderItemModifier modifier;
        // Absent and null both leave option_id unset, but a value of another type, such as "41",
        // is a failure and not a missing id.
        if (const boost::json::value* id = object->if_contains("option_id");
            id != nullptr && !id->is_null()) {
            modifier.option_id = integer_of(*id);
            if (!modifier.option_id) return std::nullopt;
        }
        const boost::json::value* group = object->if_contains("group_name");
        const boost::json::value* option = object->if_contains("option_name");
        const boost::json::value* delta = object->if_contains("price_delta");
        // These three keys are required. The delta is only checked for presence here, as
        // integer_of below judges its type.
        if (group == nullptr || !group->is_string() || option == nullptr || !option->is_string() ||
            delta == nullptr) {
            return std::nullopt;
        }
        auto price_delta = integer_of(*delta);
        if (!price_delta) return std::nullopt;
        modifier.group_name = std::string(group->get_string());
        modifier.option_name = std::string(option->get_string());
        modifier.price_delta = *price_delta;
        modifiers.push_back(std::move(modifier));
    }
    return modifiers;
}

boost::json::array modifiers_to_json(const std::vector<OrderItemModifier>& modifiers) {
    return json_fields::array_of(modifiers);
}

boost::json::object to_json(const OrderItem& item) {
    boost::json::object out;
    out["id"] = item.id;
    out["order_id"] = item.order_id;
    out["round"] = item.round;
    out["item_id"] = json_fields::optional_integer(item.item_id);
    out["item_name"] = item.item_name;
    out["variant_id"] = json_fields::optional_integer(item.variant_id);
    out["variant_name"] = json_fields::optional_text(item.variant_name);
    out["unit_price"] = item.unit_price;
    out["quantity"] = item.quantity;
    out["note"] = json_fields::optional_text(item.note);
    out["line_total"] = item.line_total;
    out["modifiers"] = modifiers_to_json(item.modifiers);
    return out;
}

} // namespace bilumo::app::models
