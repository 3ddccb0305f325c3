/*
 * Adds, changes, deletes and reorders the categories of one business. Each operation opens a
 * transaction, runs its checks and writes through it, and commits as its last step, so an early
 * return keeps none of the writes made before it. Changing and deleting both start from one lookup
 * that ties the id to the business. Store failures are passed on as they are, except that a
 * foreign key violation during a delete becomes the same refusal as the item count gives.
 */
#include "app/actions/categories.hpp"

#include "app/models/category_store.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/database/sqlite_failure.hpp"
#include "framework/database/transaction.hpp"

namespace bilumo::app::actions {

namespace errors = support::errors;
using bilumo::framework::database::Transaction;

namespace {

// The store's answer has two layers: the outer one fails when the query fails, the inner one is
// empty when there is no such category for this business. The empty case becomes not found, so a
// caller gets one answer for another business's id and for an id that does not exist.
Result<models::Category> category_of_business(Transaction& transaction, std::int64_t business_id,
                                              std::int64_t category_id) {
    auto category = models::find_category_of(transaction.connection(), business_id, category_id);
    if (!category) return category.error();
    if (!*category) return Failure::not_found();
    return **category;
}

// Shared by the three places in delete_category that can notice items, so the answer is the same
// whichever of them does.
Failure not_empty() {
    return Failure::refused("category", std::string(errors::kCategoryNotEmpty));
}

} // namespace

Result<models::Category> add_category(bilumo::framework::database::Database& database,
                                      std::int64_t business_id, const CategoryInput& input) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    // Read in the same transaction as the insert. The count can equal a number still in use: with
    // 0 and 1 taken, deleting 0 leaves a count of 1, and the next category gets 1 as well.
    auto count = models::count_categories(transaction->connection(), business_id);
    if (!count) return count.error();

    models::Category category;
    category.business_id = business_id;
    category.name = input.name;
    category.color = input.color;
    category.sort_order = static_cast<std::int32_t>(*count);
    auto inserted = models::insert_category(*transaction, category);
    if (!inserted) return inserted.error();
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return inserted;
}

Result<models::Category> change_category(bilumo::framework::database::Database& database,
                                         std::int64_t business_id, std::int64_t category_id,
                                         const CategoryInput& input) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto found = category_of_business(*transaction, business_id, category_id);
    if (!found) return found.error();
    // Starts from the stored row, so fields the input does not carry keep their values.
    models::Category category = *found;
    category.name = input.name;
    category.color = input.color;
    auto updated = models::update_category(*transaction, category);
    if (!updated) return updated.error();
    if (!*updated) return Failure::not_found();
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return **updated;
}

Result<models::Category> delete_category(bilumo::framework::database::Database& database,
                                         std::int64_t business_id, std::int64_t category_id) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto category = category_of_business(*transaction, business_id, category_id);
    if (!category) return category.error();
    // Answers the usual case before any delete is tried.
    auto items = models::count_category_items(transaction->connection(), category->id);
    if (!items) return items.error();
    if (*items > 0) return not_empty();

    // The restricting foreign key of items is the last guard: a refusal there is the same answer.
    auto removed = models::delete_category(*transaction, category->id);
    if (!removed) {
        if (bilumo::framework::database::is_foreign_key_violation(removed.error()))
            return not_empty();
        return removed.error();
    }
    if (!*removed) return Failure::not_found();
    auto committed = transaction->commit();
    // SQLite checks a deferred foreign key at commit rather than at the statement, so a violation
    // reported here is translated too.
    if (!committed) {
        if (bilumo::framework::database::is_foreign_key_violation(committed.error()))
            return not_empty();
        return committed.error();
    }
    // The row as it was read before the delete.
    return category;
}

Result<void> reorder_categories(bilumo::framework::database::Database& database,
                                std::int64_t business_id, std::span<const std::int64_t> ids) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    // A repeated id counts once, so it also fails here.
    auto known = models::count_categories_among(transaction->connection(), business_id, ids);
    if (!known) return known.error();
    // Checks the whole list before the first write. With ids {3, 9, 4} where 9 belongs to another
    // business, 2 are known against a size of 3, so the list is refused.
    if (*known != static_cast<std::int64_t>(ids.size())) {
        return Failure::refused("ids", std::string(errors::kCategoryNotFound));
    }
    for (std::size_t position = 0; position < ids.size(); ++position) {
        auto set = models::set_category_sort_order(*transaction, business_id, ids[position],
                                                   static_cast<std::int32_t>(position));
        if (!set) return set.error();
        // The count has already found every id within this transaction, so a missing row here is a
        // broken assumption and not a user's mistake; hence internal instead of a refusal.
        if (!*set)
            return Failure::internal("reordering: category " + std::to_string(ids[position]) +
                                     " vanished");
    }
    return transaction->commit();
}

} // namespace bilumo::app::actions
