/*
 * Builds the JSON of items and variants and sets the sold_out flag, which has no column.
 * mark_sold_out must run before to_json, or items go out with the default false.
 */
#include "app/models/item.hpp"

#include "app/models/category.hpp"
#include "app/models/json_fields.hpp"

namespace bilumo::app::models {

boost::json::object to_json(const ItemVariant& variant) {
    boost::json::object out;
    out["id"] = variant.id;
    out["item_id"] = variant.item_id;
    out["name"] = variant.name;
    out["price"] = variant.price;
    out["sort_order"] = variant.sort_order;
    return out;
}

boost::json::object to_json(const Item& item) {
    boost::json::object out;
    out["id"] = item.id;
    out["business_id"] = item.business_id;
    out["category_id"] = item.category_id;
    out["name"] = item.name;
    out["description"] = item.description;
    out["photo_url"] = json_fields::photo_url(item.photo_path);
    out["price"] = item.price;
    out["sort_order"] = item.sort_order;
    out["is_active"] = item.is_active;
    out["created_at"] = json_fields::timestamp(item.created_at);
    out["updated_at"] = json_fields::timestamp(item.updated_at);
    out["sold_out"] = item.sold_out;
    // Needs the full Category type, which item.hpp only forward-declares. Relations that are not
    // loaded leave no key.
    json_fields::add_relation(out, "category", item.category);
    json_fields::add_relation(out, "variants", item.variants);
    json_fields::add_relation(out, "modifier_groups", item.modifier_groups);
    return out;
}

void mark_sold_out(std::vector<Item>& items,
                   const std::unordered_set<std::int64_t>& sold_out_item_ids) {
    // Assigns both ways, so a call for another outlet also clears old flags: with ids {7}, item 7
    // becomes true and item 8 false.
    for (Item& item : items) item.sold_out = sold_out_item_ids.contains(item.id);
}

} // namespace bilumo::app::models
