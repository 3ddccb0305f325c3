/*
 * Creates, rewrites and deletes menu items and marks them sold out, each in one database
 * transaction. Creating and updating share save_item, which checks ownership, stores a new photo,
 * writes the item row, then its variants and modifier links, and commits. Files cannot take part
 * in the transaction, so their order around the commit matters: a new file is written before the
 * rows and deleted again if the save fails, while an old file is deleted only after the commit. An
 * error returned on the way leaves the transaction uncommitted.
 */
#include "app/actions/items.hpp"

#include "app/models/category_store.hpp"
#include "app/models/item_store.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/database/transaction.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace bilumo::app::actions {

namespace errors = support::errors;
using bilumo::framework::database::Transaction;
using framework::storage::PublicStore;

namespace {

// Deletes a newly stored photo unless the save that stored it committed, so a failed save leaves
// no file behind.
class NewPhoto {
  public:
    // Keeps a reference, so the store must outlive the guard.
    explicit NewPhoto(const PublicStore& store) : store_(store) {}
    // A copy would hold the same path, and its destructor could delete a file the other one was
    // told to keep.
    NewPhoto(const NewPhoto&) = delete;
    NewPhoto& operator=(const NewPhoto&) = delete;
    ~NewPhoto() {
        // The result is dropped because a destructor has no way to return it; the save's own error
        // is what the caller gets.
        if (path_) static_cast<void>(store_.remove(*path_));
    }
    // From here until keep() the file is deleted on every way out of the scope.
    void stored(std::string path) { path_ = std::move(path); }
    // To be called only once the commit has succeeded, since afterwards nothing here deletes the
    // file.
    void keep() { path_.reset(); }

  private:
    const PublicStore& store_;
    // Empty when no photo was stored or when it is to be kept; the destructor then does nothing.
    std::optional<std::string> path_;
};

// Checks that the category and the modifier groups belong to the business, before anything is
// written. A category that does not exist and one of another business get the same refusal, so the
// answer does not tell them apart.
Result<void> check_ownership(Transaction& transaction, std::int64_t business_id,
                             const ItemInput& input) {
    auto category = models::find_category(transaction.connection(), input.category_id);
    if (!category) return category.error();
    if (!*category || (*category)->business_id != business_id) {
        return Failure::refused("category_id", std::string(errors::kCategoryNotFound));
    }
    if (input.modifier_group_ids.empty()) return {};
    auto owned = models::count_business_modifier_groups(transaction.connection(), business_id,
                                                        input.modifier_group_ids);
    if (!owned) return owned.error();
    // One foreign or missing id makes the count fall short: of two ids with one owned, 1 != 2
    // refuses the whole list. This relies on the ids being distinct, as ItemInput requires.
    if (*owned != static_cast<std::int64_t>(input.modifier_group_ids.size())) {
        return Failure::refused("modifier_group_ids", std::string(errors::kInvalidModifier));
    }
    return {};
}

// Input variants matched to the item's variants by id; an id of no variant of this item (another
// item's, a deleted one) creates a new variant instead of touching someone else's row.
Result<std::vector<models::ItemVariant>> sync_variants(Transaction& transaction,
                                                       std::int64_t item_id,
                                                       const std::vector<VariantInput>& inputs) {
    // With stored variants 1, 2, 3 and input ids 2, 1, 9, variant 2 moves to position 0 and 1 to
    // position 1, 9 becomes a new row at position 2, and 3 is deleted at the end.
    auto existing = models::ordered_variants(transaction.connection(), item_id);
    if (!existing) return existing.error();
    std::unordered_set<std::int64_t> existing_ids;
    for (const auto& variant : *existing) existing_ids.insert(variant.id);

    std::vector<models::ItemVariant> saved;
    std::vector<std::int64_t> kept_ids;
    std::int32_t position = 0;
    for (const VariantInput& input : inputs) {
        models::ItemVariant variant;
        variant.item_id = item_id;
        variant.name = input.name;
        variant.price = input.price;
        // The order comes from the place in the list alone, counted from 0, so moving a variant in
        // the form is enough to reorder it.
        variant.sort_order = position++;
        // The same id twice would otherwise update one row twice and lose an entry.
        if (input.id && existing_ids.erase(*input.id) > 0) {
            variant.id = *input.id;
            auto updated = models::update_item_variant(transaction, variant);
            if (!updated) return updated.error();
            // The id was read in this same transaction, so a missing row is an internal error and
            // not something the user can correct.
            if (!*updated) return Failure::internal("variant vanished during save");
        } else {
            auto inserted = models::insert_item_variant(transaction, variant);
            if (!inserted) return inserted.error();
            variant = std::move(*inserted);
        }
        // New rows belong in this list as well, or the delete below would remove what was just
        // inserted.
        kept_ids.push_back(variant.id);
        saved.push_back(std::move(variant));
    }
    // Runs last, when the ids of the new rows are known. An empty input leaves the list empty, and
    // every variant of the item goes.
    if (auto removed = models::delete_variants_except(transaction, item_id, kept_ids); !removed) {
        return removed.error();
    }
    return saved;
}

// Creates an item when item_id is empty and otherwise rewrites that item. The item is looked up by
// business too, so another business's item is simply not found.
Result<models::Item> save_item(bilumo::framework::database::Database& database,
                               const PublicStore& store, std::int64_t business_id,
                               std::optional<std::int64_t> item_id, const ItemInput& input) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();

    std::optional<models::Item> existing;
    if (item_id) {
        auto found =
            models::find_item_of_business(transaction->connection(), business_id, *item_id);
        if (!found) return found.error();
        if (!*found) return Failure::not_found();
        existing = std::move(*found);
    }
    if (auto owned = check_ownership(*transaction, business_id, input); !owned) {
        return owned.error();
    }

    // Stored before any row is written: a failed write fails the save with nothing changed.
    NewPhoto new_photo(store);
    // Starts from the current photo, so a save that neither uploads nor removes one keeps it.
    std::optional<std::string> photo_path = existing ? existing->photo_path : std::nullopt;
    if (input.photo) {
        auto stored = store.put(kPhotoFolder, input.photo->extension, input.photo->bytes);
        if (!stored) return stored.error();
        // The guard takes its copy before the next line moves the path away.
        new_photo.stored(*stored);
        photo_path = std::move(*stored);
    } else if (input.remove_photo) {
        photo_path.reset();
    }

    // Starting from the stored row keeps what the form does not carry, such as the id and the sort
    // order.
    models::Item item = existing.value_or(models::Item{});
    item.business_id = business_id;
    item.category_id = input.category_id;
    item.name = input.name;
    item.description = input.description;
    item.price = item_price(input.price, input.variants);
    item.is_active = input.is_active;
    item.photo_path = photo_path;

    if (existing) {
        auto updated = models::update_item(*transaction, item);
        if (!updated) return updated.error();
        // The row was found above, but an update that matches none still ends as not found, before
        // variants or links are touched.
        if (!*updated) return Failure::not_found();
        item = std::move(**updated);
    } else {
        auto inserted = models::insert_item(*transaction, item);
        if (!inserted) return inserted.error();
        item = std::move(*inserted);
    }

    // Variants and links need item.id, which a new item has only after its insert.
    auto variants = sync_variants(*transaction, item.id, input.variants);
    if (!variants) return variants.error();
    item.variants = std::move(*variants);
    if (auto linked =
            models::replace_modifier_links(*transaction, item.id, input.modifier_group_ids);
        !linked) {
        return linked.error();
    }

    // True for a replaced and for a removed photo. A kept photo has equal paths, and its file must
    // stay.
    if (existing && existing->photo_path && existing->photo_path != photo_path) {
        // Best effort: a file left behind costs disk space, not correctness.
        transaction->after_commit(
            [&store, old = *existing->photo_path] { static_cast<void>(store.remove(old)); });
    }
    if (auto committed = transaction->commit(); !committed) return committed.error();
    // Reached only after a successful commit; any earlier return leaves the guard to delete the
    // new file.
    new_photo.keep();
    return item;
}

} // namespace

// Prices of 18000, 15000 and 22000 give 15000, and the item's own price is ignored. The check for
// an empty list must come first, because min_element would then return end(), which cannot be
// dereferenced.
std::int64_t item_price(std::int64_t price, std::span<const VariantInput> variants) {
    if (variants.empty()) return price;
    return std::min_element(
               variants.begin(), variants.end(),
               [](const VariantInput& a, const VariantInput& b) { return a.price < b.price; })
        ->price;
}

Result<models::Item> create_item(bilumo::framework::database::Database& database,
                                 const PublicStore& store, std::int64_t business_id,
                                 const ItemInput& input) {
    return save_item(database, store, business_id, std::nullopt, input);
}

Result<models::Item> update_item(bilumo::framework::database::Database& database,
                                 const PublicStore& store, std::int64_t business_id,
                                 std::int64_t item_id, const ItemInput& input) {
    return save_item(database, store, business_id, item_id, input);
}

Result<models::Item> delete_item(bilumo::framework::database::Database& database,
                                 const PublicStore& store, std::int64_t business_id,
                                 std::int64_t item_id) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto found = models::find_item_of_business(transaction->connection(), business_id, item_id);
    if (!found) return found.error();
    if (!*found) return Failure::not_found();
    auto deleted = models::delete_item(*transaction, item_id);
    if (!deleted) return deleted.error();
    if (!*deleted) return Failure::not_found();
    // The path comes from the item read before the delete, and the callback holds its own copy.
    // Without a commit the file stays, as does the row that names it.
    if (auto photo = (*found)->photo_path) {
        transaction->after_commit(
            [&store, photo = *photo] { static_cast<void>(store.remove(photo)); });
    }
    if (auto committed = transaction->commit(); !committed) return committed.error();
    // The item as it was read before its row was deleted.
    return **found;
}

Result<void> set_sold_out(bilumo::framework::database::Database& database, std::int64_t business_id,
                          std::int64_t outlet_id, std::int64_t item_id, bool sold_out) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto found = models::find_item_of_business(transaction->connection(), business_id, item_id);
    if (!found) return found.error();
    if (!*found) return Failure::not_found();
    // Reached only when the item belongs to the business, so another business cannot change its
    // sold-out mark.
    auto changed = sold_out ? models::add_sold_out(*transaction, outlet_id, item_id)
                            : models::remove_sold_out(*transaction, outlet_id, item_id);
    if (!changed) return changed.error();
    return transaction->commit();
}

} // namespace bilumo::app::actions
