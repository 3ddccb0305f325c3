#pragma once

#include "app/models/category.hpp"
#include "app/models/item.hpp"
#include "app/models/modifier_group.hpp"
#include "framework/page/page_json.hpp"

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

// The JSON arrays the register's screen reads, written straight as text (the menu is the bulk of
// the page); members it never reads (timestamps, back-references, positions) are left out.
// [{id, name, color}]
void write_register_categories(const RegisterMenu& menu, framework::page::JsonWriter& out);
// [{id, category_id, name, description, price, photo_url, sold_out,
//   variants: [{id, name, price}], modifier_group_ids}]
void write_register_items(const RegisterMenu& menu, framework::page::JsonWriter& out);
// [{id, name, min_select, max_select, options: [{id, name, price_delta}]}]
void write_register_groups(const RegisterMenu& menu, framework::page::JsonWriter& out);

} // namespace bilumo::app::models
