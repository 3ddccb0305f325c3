#pragma once

#include "app/models/enums.hpp"
#include "app/models/item.hpp"
#include "app/models/relation.hpp"
#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bilumo::app::models {

struct Business;

struct Category {
    std::int64_t id = 0;
    std::int64_t business_id = 0;
    std::string name;
    CategoryColor color = CategoryColor::slate;
    std::int32_t sort_order = 0; // column default
    std::optional<time::TimePoint> created_at;
    std::optional<time::TimePoint> updated_at;
    // Number of items pointing to it; sent only when it was counted for this response.
    std::optional<std::int64_t> items_count;

    BelongsTo<Business> business;
    HasMany<Item> items;
};

[[nodiscard]] boost::json::object to_json(const Category& category);

// Stably reorders items by the position of their category in `categories` (display order).
// Items keep their relative order within a category; an item whose category is not in the list
// counts as position 0, so it sorts with the first category.
void sort_by_category(std::vector<Item>& items, const std::vector<Category>& categories);

} // namespace bilumo::app::models
