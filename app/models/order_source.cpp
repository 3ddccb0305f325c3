/*
 * Renders an order source as JSON and tells built-in sources from the business's own. Both depend
 * on the optional code: without one the source counts as the business's own, and its JSON keeps
 * the key with null.
 */
#include "app/models/order_source.hpp"

#include "app/models/json_fields.hpp"

namespace bilumo::app::models {

boost::json::object to_json(const OrderSource& source) {
    boost::json::object out;
    out["id"] = source.id;
    out["business_id"] = source.business_id;
    out["code"] = json_fields::optional_text(source.code);
    out["name"] = source.name;
    out["is_marketplace"] = source.is_marketplace;
    out["is_enabled"] = source.is_enabled;
    out["sort_order"] = source.sort_order;
    out["created_at"] = json_fields::timestamp(source.created_at);
    out["updated_at"] = json_fields::timestamp(source.updated_at);
    return out;
}

bool is_system_source(const OrderSource& source) {
    return source.code.has_value();
}

} // namespace bilumo::app::models
