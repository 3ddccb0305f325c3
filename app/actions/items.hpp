#pragma once

#include "app/models/item.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"
#include "framework/storage/public_store.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bilumo::app::actions {

// A variant as the editor sends it; `id` names an existing variant of the item, if any.
struct VariantInput {
    std::optional<std::int64_t> id;
    std::string name;
    std::int64_t price = 0;
};

// An uploaded photo whose content was recognised as an image.
struct PhotoUpload {
    std::string extension; // of the detected type: "jpg", "png", ...
    std::string bytes;
};

// The validated fields of the item editor.
struct ItemInput {
    std::int64_t category_id = 0;
    std::string name;
    std::string description;
    std::int64_t price = 0; // used only without variants
    bool is_active = true;
    std::vector<VariantInput> variants;           // in display order
    std::vector<std::int64_t> modifier_group_ids; // in display order, distinct
    std::optional<PhotoUpload> photo;
    bool remove_photo = false; // ignored when `photo` is set
};

// The price an item is stored with: its own without variants, else the cheapest variant's, so
// lists and the register can show "from" prices without loading variants.
[[nodiscard]] std::int64_t item_price(std::int64_t price, std::span<const VariantInput> variants);

// The store photos of items are written to.
inline constexpr std::string_view kPhotoFolder = "menu";

// Creates an item of the business with its variants and group links. Refusals: `category_id`
// CATEGORY_NOT_FOUND, `modifier_group_ids` INVALID_MODIFIER (a group of another business).
[[nodiscard]] Result<models::Item> create_item(bilumo::framework::database::Database& database,
                                               const framework::storage::PublicStore& store,
                                               std::int64_t business_id, const ItemInput& input);

// Rewrites an item of the business: variants are matched by id (others created, the rest
// deleted), links replaced, the photo replaced, removed or kept; a replaced photo's file is
// deleted after the commit. Refusals as create_item; not found for another business's item.
[[nodiscard]] Result<models::Item> update_item(bilumo::framework::database::Database& database,
                                               const framework::storage::PublicStore& store,
                                               std::int64_t business_id, std::int64_t item_id,
                                               const ItemInput& input);

// Deletes an item of the business and, after the commit, its photo file; past order lines keep
// their copies. Returns the deleted item. Not found for another business's item.
[[nodiscard]] Result<models::Item> delete_item(bilumo::framework::database::Database& database,
                                               const framework::storage::PublicStore& store,
                                               std::int64_t business_id, std::int64_t item_id);

// Marks an item of the business sold out at the outlet, or available again; repeating either
// changes nothing. Not found for another business's item.
[[nodiscard]] Result<void> set_sold_out(bilumo::framework::database::Database& database,
                                        std::int64_t business_id, std::int64_t outlet_id,
                                        std::int64_t item_id, bool sold_out);

} // namespace bilumo::app::actions
