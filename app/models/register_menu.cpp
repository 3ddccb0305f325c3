#include "app/models/register_menu.hpp"

#include "app/models/json_fields.hpp"

#include <boost/json/object.hpp>

namespace bilumo::app::models {
namespace {

boost::json::object& add_object(boost::json::array& array, std::size_t members) {
    auto& object = array.emplace_back(boost::json::object_kind).get_object();
    object.reserve(members);
    return object;
}

boost::json::array& add_array(boost::json::object& object, std::string_view key,
                              std::size_t elements) {
    auto& array = object.emplace(key, boost::json::array_kind).first->value().get_array();
    array.reserve(elements);
    return array;
}

} // namespace

boost::json::array register_categories_json(const RegisterMenu& menu,
                                            boost::json::storage_ptr storage) {
    boost::json::array out(std::move(storage));
    out.reserve(menu.categories.size());
    for (const Category& category : menu.categories) {
        auto& object = add_object(out, 3);
        object.emplace("id", category.id);
        object.emplace("name", category.name);
        object.emplace("color", to_string(category.color));
    }
    return out;
}

boost::json::array register_items_json(const RegisterMenu& menu, boost::json::storage_ptr storage) {
    boost::json::array out(std::move(storage));
    out.reserve(menu.items.size());
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const Item& item = menu.items[i];
        auto& object = add_object(out, 9);
        object.emplace("id", item.id);
        object.emplace("category_id", item.category_id);
        object.emplace("name", item.name);
        object.emplace("description", item.description);
        object.emplace("price", item.price);
        object.emplace("photo_url", json_fields::photo_url(item.photo_path));
        object.emplace("sold_out", item.sold_out);
        const std::size_t variant_count = item.variants ? item.variants->size() : 0;
        auto& variants = add_array(object, "variants", variant_count);
        if (item.variants) {
            for (const ItemVariant& variant : *item.variants) {
                auto& row = add_object(variants, 3);
                row.emplace("id", variant.id);
                row.emplace("name", variant.name);
                row.emplace("price", variant.price);
            }
        }
        const auto* ids = i < menu.group_ids.size() ? &menu.group_ids[i] : nullptr;
        auto& group_ids = add_array(object, "modifier_group_ids", ids ? ids->size() : 0);
        if (ids) {
            for (const std::int64_t id : *ids) group_ids.emplace_back(id);
        }
    }
    return out;
}

boost::json::array register_groups_json(const RegisterMenu& menu,
                                        boost::json::storage_ptr storage) {
    boost::json::array out(std::move(storage));
    out.reserve(menu.groups.size());
    for (const ModifierGroup& group : menu.groups) {
        auto& object = add_object(out, 5);
        object.emplace("id", group.id);
        object.emplace("name", group.name);
        object.emplace("min_select", group.min_select);
        object.emplace("max_select", group.max_select);
        auto& options = add_array(object, "options", group.options ? group.options->size() : 0);
        if (group.options) {
            for (const ModifierOption& option : *group.options) {
                auto& row = add_object(options, 3);
                row.emplace("id", option.id);
                row.emplace("name", option.name);
                row.emplace("price_delta", option.price_delta);
            }
        }
    }
    return out;
}

} // namespace bilumo::app::models
