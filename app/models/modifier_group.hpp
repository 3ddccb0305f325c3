#pragma once

#include "app/models/relation.hpp"
#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace bilumo::app::models {

struct Business;
struct Item;

// One choice of a modifier group, with the amount it adds to the unit price.
struct ModifierOption {
    std::int64_t id = 0;
    std::int64_t modifier_group_id = 0;
    std::string name;
    std::int64_t price_delta = 0;
    std::int32_t sort_order = 0; // column default
};

[[nodiscard]] boost::json::object to_json(const ModifierOption& option);

// A group of add-on options with its selection limits.
struct ModifierGroup {
    std::int64_t id = 0;
    std::int64_t business_id = 0;
    std::string name;
    std::int16_t min_select = 0;
    std::int16_t max_select = 1;
    std::int32_t sort_order = 0; // column default
    std::optional<time::TimePoint> created_at;
    std::optional<time::TimePoint> updated_at;
    // Number of linked items; sent only when it was counted for this response.
    std::optional<std::int64_t> items_count;

    BelongsTo<Business> business;
    HasMany<ModifierOption> options;
    // Many-to-many through item_modifier_group; by pointer because Item holds its groups by value.
    SharedMany<Item> items;
};

[[nodiscard]] boost::json::object to_json(const ModifierGroup& group);

} // namespace bilumo::app::models
