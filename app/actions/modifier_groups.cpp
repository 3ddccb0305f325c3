/*
 * Creates, changes and deletes a business's modifier groups, keeping a group row and its options
 * in step. A save writes the group row first, because the options need its id, and then passes the
 * submitted list to one shared routine that updates, inserts and deletes until the stored options
 * match. Each action runs in a single transaction and returns a failure as soon as a step reports
 * one, so leaving before the commit discards the group row together with any options already
 * written.
 */
#include "app/actions/modifier_groups.hpp"

#include "app/models/modifier_group_store.hpp"
#include "framework/database/transaction.hpp"

#include <algorithm>

namespace bilumo::app::actions {

using bilumo::framework::database::Transaction;

namespace {

// The lookup has two layers: the outer result carries a database error, the inner optional is
// empty when this business has no such group. Both become plain failures here, so callers get a
// group they can use directly.
Result<models::ModifierGroup> group_of_business(Transaction& transaction, std::int64_t business_id,
                                                std::int64_t group_id) {
    auto group = models::find_modifier_group_of(transaction.connection(), business_id, group_id);
    if (!group) return group.error();
    if (!*group) return Failure::not_found();
    return **group;
}

// Makes the group's options those of `inputs`, in their order. An id that names no option of
// this group, or one an earlier input already took, makes a new option: the group then holds
// exactly as many options as were validated against its selection rule.
Result<std::vector<models::ModifierOption>>
synchronise_options(Transaction& transaction, std::int64_t group_id,
                    const std::vector<OptionInput>& inputs) {
    // Read once, before any write, so options inserted by the loop below never count as existing
    // ones.
    auto existing = models::ordered_options(transaction.connection(), group_id);
    if (!existing) return existing.error();
    std::vector<std::int64_t> kept;
    std::vector<models::ModifierOption> options;
    kept.reserve(inputs.size());
    options.reserve(inputs.size());
    for (std::size_t position = 0; position < inputs.size(); ++position) {
        const OptionInput& input = inputs[position];
        models::ModifierOption option;
        option.modifier_group_id = group_id;
        option.name = input.name;
        option.price_delta = input.price_delta;
        option.sort_order = static_cast<std::int32_t>(position);
        // Testing `input.id` first keeps the later dereferences valid. With option 7 stored and
        // inputs naming 7 and 7, the first finds `kept` empty and updates 7; the second finds 7 in
        // `kept` and is inserted as a new option.
        const bool reusable =
            input.id && std::find(kept.begin(), kept.end(), *input.id) == kept.end() &&
            std::any_of(existing->begin(), existing->end(),
                        [&](const models::ModifierOption& old) { return old.id == *input.id; });
        if (reusable) {
            option.id = *input.id;
            if (auto updated = models::update_modifier_option(transaction, option); !updated) {
                return updated.error();
            }
        } else {
            auto inserted = models::insert_modifier_option(transaction, option);
            if (!inserted) return inserted.error();
            // Takes over the stored row, because its new id must reach `kept`; otherwise the
            // delete after the loop would remove the option just inserted.
            option = std::move(*inserted);
        }
        kept.push_back(option.id);
        options.push_back(std::move(option));
    }
    // Has to follow the loop: the ids of new options are known only once they are inserted.
    if (auto removed = models::delete_modifier_options_except(transaction, group_id, kept);
        !removed) {
        return removed.error();
    }
    return options;
}

} // namespace

Result<models::ModifierGroup> add_modifier_group(bilumo::framework::database::Database& database,
                                                 std::int64_t business_id,
                                                 const ModifierGroupInput& input) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto count = models::count_modifier_groups(transaction->connection(), business_id);
    if (!count) return count.error();

    models::ModifierGroup group;
    group.business_id = business_id;
    group.name = input.name;
    group.min_select = input.min_select;
    group.max_select = input.max_select;
    group.sort_order = static_cast<std::int32_t>(*count);
    auto inserted = models::insert_modifier_group(*transaction, group);
    if (!inserted) return inserted.error();
    // A group just inserted has no options yet, so every input is inserted here, even one that
    // carries an id.
    auto options = synchronise_options(*transaction, inserted->id, input.options);
    if (!options) return options.error();
    inserted->options = std::move(*options);
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return inserted;
}

Result<models::ModifierGroup> change_modifier_group(bilumo::framework::database::Database& database,
                                                    std::int64_t business_id, std::int64_t group_id,
                                                    const ModifierGroupInput& input) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto found = group_of_business(*transaction, business_id, group_id);
    if (!found) return found.error();
    // Starting from the stored row carries over the id, business and sort_order, which the input
    // does not contain.
    models::ModifierGroup group = *found;
    group.name = input.name;
    group.min_select = input.min_select;
    group.max_select = input.max_select;
    auto updated = models::update_modifier_group(*transaction, group);
    if (!updated) return updated.error();
    // An empty optional means the update found no row, which is reported the same way as a failed
    // lookup.
    if (!*updated) return Failure::not_found();
    auto options = synchronise_options(*transaction, group.id, input.options);
    if (!options) return options.error();
    (*updated)->options = std::move(*options);
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return std::move(**updated);
}

// Reads the group before deleting it, both to confirm that it belongs to the business and to have
// something to return afterwards. Options and item links get no statement of their own here; they
// go with the group in the store's delete.
Result<models::ModifierGroup> delete_modifier_group(bilumo::framework::database::Database& database,
                                                    std::int64_t business_id,
                                                    std::int64_t group_id) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto group = group_of_business(*transaction, business_id, group_id);
    if (!group) return group.error();
    auto removed = models::delete_modifier_group(*transaction, group->id);
    if (!removed) return removed.error();
    if (!*removed) return Failure::not_found();
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return group;
}

} // namespace bilumo::app::actions
