#pragma once

#include "app/models/category.hpp"
#include "app/models/item.hpp"
#include "app/models/modifier_group.hpp"

#include <boost/json/array.hpp>
#include <boost/json/storage_ptr.hpp>

#include <cstdint>
#include <vector>

namespace bilumo::app::models {

// The register's menu, read in one snapshot. Modifier groups are shared by many items, so each
// linked group is kept once and items name theirs by id: the page stays small on a big menu.
struct RegisterMenu {
    std::vector<Category> categories; // display order
    // Active items in display order, with ordered variants and `sold_out` for the outlet.
    std::vector<Item> items;
    // Per item (same index as `items`), the ids of its groups in the item's link order.
    std::vector<std::vector<std::int64_t>> group_ids;
    // Every group linked to a listed item, once, with its ordered options; by sort_order, then id.
    std::vector<ModifierGroup> groups;
};

// The forms the register's screen reads; members it never reads (timestamps, back-references,
// positions) are left out. Every node is allocated from `storage`.
// {id, name, color}
[[nodiscard]] boost::json::array register_categories_json(const RegisterMenu& menu,
                                                          boost::json::storage_ptr storage = {});
// {id, category_id, name, description, price, photo_url, sold_out, variants: [{id, name, price}],
//  modifier_group_ids}
[[nodiscard]] boost::json::array register_items_json(const RegisterMenu& menu,
                                                     boost::json::storage_ptr storage = {});
// {id, name, min_select, max_select, options: [{id, name, price_delta}]}
[[nodiscard]] boost::json::array register_groups_json(const RegisterMenu& menu,
                                                      boost::json::storage_ptr storage = {});

} // namespace bilumo::app::models
