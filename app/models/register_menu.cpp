/*
 * Writes the register's menu as three JSON arrays, straight into the caller's JsonWriter. Items
 * carry only the ids of their modifier groups, so the reader finds the details by matching those
 * ids in the groups array. Each function writes exactly one complete array, which lets the caller
 * place it as a value. Every begin must keep its matching end, also where a list turns out empty.
 */
#include "app/models/register_menu.hpp"

#include "app/models/json_fields.hpp"

namespace bilumo::app::models {

void write_register_categories(const RegisterMenu& menu, framework::page::JsonWriter& out) {
    out.begin_array();
    for (const Category& category : menu.categories) {
        out.begin_object();
        out.key("id");
        out.number(category.id);
        out.key("name");
        out.text(category.name);
        out.key("color");
        out.text(to_string(category.color));
        out.end_object();
    }
    out.end_array();
}

void write_register_items(const RegisterMenu& menu, framework::page::JsonWriter& out) {
    out.begin_array();
    // Goes by index because group_ids runs parallel to items: items[2] takes its groups from
    // group_ids[2], so neither may be sorted or filtered alone.
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const Item& item = menu.items[i];
        out.begin_object();
        out.key("id");
        out.number(item.id);
        out.key("category_id");
        out.number(item.category_id);
        out.key("name");
        out.text(item.name);
        out.key("description");
        out.text(item.description);
        out.key("price");
        out.number(item.price);
        out.key("photo_url");
        out.value(json_fields::photo_url(item.photo_path));
        out.key("sold_out");
        out.boolean(item.sold_out);
        out.key("variants");
        out.begin_array();
        // Variants that were not loaded come out as an empty array, the same as an item that has
        // none; the key is present either way.
        if (item.variants) {
            for (const ItemVariant& variant : *item.variants) {
                out.begin_object();
                out.key("id");
                out.number(variant.id);
                out.key("name");
                out.text(variant.name);
                out.key("price");
                out.number(variant.price);
                out.end_object();
            }
        }
        out.end_array();
        out.key("modifier_group_ids");
        out.begin_array();
        // Guards against a group_ids shorter than items: with three items and two entries, the
        // third item gets an empty array instead of a read past the end.
        if (i < menu.group_ids.size()) {
            for (const std::int64_t id : menu.group_ids[i]) out.number(id);
        }
        out.end_array();
        out.end_object();
    }
    out.end_array();
}

void write_register_groups(const RegisterMenu& menu, framework::page::JsonWriter& out) {
    out.begin_array();
    for (const ModifierGroup& group : menu.groups) {
        out.begin_object();
        out.key("id");
        out.number(group.id);
        out.key("name");
        out.text(group.name);
        out.key("min_select");
        out.number(group.min_select);
        out.key("max_select");
        out.number(group.max_select);
        out.key("options");
        out.begin_array();
        // Options that were not loaded also become an empty array, while min_select and max_select
        // are written unchanged.
        if (group.options) {
            for (const ModifierOption& option : *group.options) {
                out.begin_object();
                out.key("id");
                out.number(option.id);
                out.key("name");
                out.text(option.name);
                out.key("price_delta");
                out.number(option.price_delta);
                out.end_object();
            }
        }
        out.end_array();
        out.end_object();
    }
    out.end_array();
}

} // namespace bilumo::app::models
