/*
 * Builds the JSON objects of a modifier group and of its options, with the members in the order
 * they are assigned here. The options of a group reach the first overload through add_relation,
 * which calls to_json for each record of the list.
 */
#include "app/models/modifier_group.hpp"

#include "app/models/business.hpp"
#include "app/models/item.hpp"
#include "app/models/json_fields.hpp"

namespace bilumo::app::models {

boost::json::object to_json(const ModifierOption& option) {
    boost::json::object out;
    out["id"] = option.id;
    out["modifier_group_id"] = option.modifier_group_id;
    out["name"] = option.name;
    out["price_delta"] = option.price_delta;
    out["sort_order"] = option.sort_order;
    return out;
}

boost::json::object to_json(const ModifierGroup& group) {
    boost::json::object out;
    out["id"] = group.id;
    out["business_id"] = group.business_id;
    out["name"] = group.name;
    out["min_select"] = group.min_select;
    out["max_select"] = group.max_select;
    out["sort_order"] = group.sort_order;
    out["created_at"] = json_fields::timestamp(group.created_at);
    out["updated_at"] = json_fields::timestamp(group.updated_at);
    // A count of 0 is still written; only an absent count drops the member, whereas an absent
    // timestamp above stays as null.
    if (group.items_count) out["items_count"] = *group.items_count;
    json_fields::add_relation(out, "business", group.business);
    json_fields::add_relation(out, "options", group.options);
    json_fields::add_relation(out, "items", group.items);
    return out;
}

} // namespace bilumo::app::models
