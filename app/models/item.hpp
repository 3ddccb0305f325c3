#pragma once

#include "app/models/modifier_group.hpp"
#include "app/models/relation.hpp"
#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace bilumo::app::models {

struct Category;

// A size or variant of an item, with its own full price.
struct ItemVariant {
    std::int64_t id = 0;
    std::int64_t item_id = 0;
    std::string name;
    std::int64_t price = 0;
    std::int32_t sort_order = 0; // column default
};

[[nodiscard]] boost::json::object to_json(const ItemVariant& variant);

// A menu item. `sold_out` is not stored: it is true only after mark_sold_out for one outlet.
struct Item {
    std::int64_t id = 0;
    std::int64_t business_id = 0;
    std::int64_t category_id = 0;
    std::string name;
    std::string description;               // column default ""
    std::optional<std::string> photo_path; // sent as photo_url
    std::int64_t price = 0;
    std::int32_t sort_order = 0; // column default
    bool is_active = true;
    std::optional<time::TimePoint> created_at;
    std::optional<time::TimePoint> updated_at;
    bool sold_out = false;

    BelongsTo<Category> category;
    HasMany<ItemVariant> variants;
    HasMany<ModifierGroup> modifier_groups; // in the item's link order
};

[[nodiscard]] boost::json::object to_json(const Item& item);

// Sets `sold_out` on each item from the outlet's sold-out ids: true when listed, false otherwise.
void mark_sold_out(std::vector<Item>& items,
                   const std::unordered_set<std::int64_t>& sold_out_item_ids);

} // namespace bilumo::app::models
