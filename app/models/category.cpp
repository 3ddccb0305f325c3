/*
 * Turns a category into JSON and reorders items to follow a given category order.
 */
#include "app/models/category.hpp"

#include "app/models/business.hpp"
#include "app/models/json_fields.hpp"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

namespace bilumo::app::models {

boost::json::object to_json(const Category& category) {
    boost::json::object out;
    out["id"] = category.id;
    out["business_id"] = category.business_id;
    out["name"] = category.name;
    out["color"] = to_string(category.color);
    out["sort_order"] = category.sort_order;
    out["created_at"] = json_fields::timestamp(category.created_at);
    out["updated_at"] = json_fields::timestamp(category.updated_at);
    // Left out when not counted, so a reader can tell "unknown" from a real 0.
    if (category.items_count) out["items_count"] = *category.items_count;
    json_fields::add_relation(out, "business", category.business);
    json_fields::add_relation(out, "items", category.items);
    return out;
}

void sort_by_category(std::vector<Item>& items, const std::vector<Category>& categories) {
    std::unordered_map<std::int64_t, std::size_t> position;
    position.reserve(categories.size());
    // try_emplace keeps the first position if an id occurs twice.
    for (std::size_t i = 0; i < categories.size(); ++i) position.try_emplace(categories[i].id, i);
    auto position_of = [&position](const Item& item) {
        auto found = position.find(item.category_id);
        return found == position.end() ? std::size_t{0} : found->second;
    };
    // With categories 8, 3 and items in categories 3, 8, 99, the positions are 1, 0, 0, so the
    // items end up as 8, 99, 3. Stability is what keeps 8 ahead of 99.
    std::stable_sort(items.begin(), items.end(),
                     [&](const Item& a, const Item& b) { return position_of(a) < position_of(b); });
}

} // namespace bilumo::app::models
