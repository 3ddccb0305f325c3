/*
 * Adds, changes and deletes the order sources of a business, with the checks and the write of each
 * request in one database transaction. Shared helpers guard three rules: names are unique within
 * the business, a source is reachable only through its own business, and the last enabled source
 * stays enabled. Every refusal returns before commit is reached.
 */
#include "app/actions/order_sources.hpp"

#include "app/models/order_source_store.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/database/transaction.hpp"
#include "framework/text/text.hpp"

namespace bilumo::app::actions {

namespace errors = support::errors;
using bilumo::framework::database::Transaction;

namespace {

// Names compare without regard to letter case, Unicode included.
Result<bool> name_taken(Transaction& transaction, std::int64_t business_id, const std::string& name,
                        std::int64_t except_id) {
    auto sources = models::order_sources_of(transaction.connection(), business_id);
    if (!sources) return sources.error();
    const std::string folded = framework::text::case_fold(name);
    for (const auto& source : *sources) {
        // `except_id` leaves out the source being changed, so it may keep its name or change only
        // its letter case. add_source passes 0, having no source of its own to leave out.
        if (source.id != except_id && framework::text::case_fold(source.name) == folded)
            return true;
    }
    return false;
}

Result<models::OrderSource> source_of_business(Transaction& transaction, std::int64_t business_id,
                                               std::int64_t source_id) {
    auto source = models::find_order_source(transaction.connection(), source_id);
    if (!source) return source.error();
    // An unknown id and another business's id give the same answer, so a caller cannot tell that
    // the second one exists.
    if (!*source || (*source)->business_id != business_id) return Failure::not_found();
    return **source;
}

// Another enabled source must remain when an enabled one is disabled or deleted.
Result<void> keep_one_enabled(Transaction& transaction, const models::OrderSource& source) {
    // Losing a source that is already disabled does not lower the number of enabled ones, so there
    // is nothing to check.
    if (!source.is_enabled) return {};
    auto enabled = models::enabled_sources(transaction.connection(), source.business_id);
    if (!enabled) return enabled.error();
    for (const auto& other : *enabled) {
        // One enabled source with a different id is enough. A list holding just this source falls
        // through to the refusal.
        if (other.id != source.id) return {};
    }
    return Failure::refused("source", std::string(errors::kLastSource));
}

} // namespace

Result<models::OrderSource> add_source(bilumo::framework::database::Database& database,
                                       std::int64_t business_id, const std::string& name,
                                       bool is_marketplace) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto taken = name_taken(*transaction, business_id, name, 0);
    if (!taken) return taken.error();
    if (*taken) return Failure::refused("name", std::string(errors::kSourceExists));

    auto sources = models::order_sources_of(transaction->connection(), business_id);
    if (!sources) return sources.error();
    // Starting at 0 gives the first source of an empty business position 1. With existing
    // positions 0 to 10, the new one gets 11.
    std::int32_t highest = 0;
    for (const auto& source : *sources) highest = std::max(highest, source.sort_order);

    models::OrderSource source;
    source.business_id = business_id;
    source.name = name;
    source.is_marketplace = is_marketplace;
    source.is_enabled = true;
    source.sort_order = highest + 1;
    auto inserted = models::insert_order_source(*transaction, source);
    if (!inserted) return inserted.error();
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return inserted;
}

Result<models::OrderSource> change_source(bilumo::framework::database::Database& database,
                                          std::int64_t business_id, std::int64_t source_id,
                                          const SourceChange& change) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto found = source_of_business(*transaction, business_id, source_id);
    if (!found) return found.error();
    // The edits go into this copy, while `found` keeps the stored state for the built-in check
    // below.
    models::OrderSource source = *found;

    if (change.name) {
        // This runs before the built-in check, so renaming a built-in to a name another source
        // holds is refused as SOURCE_EXISTS, not SYSTEM_SOURCE.
        auto taken = name_taken(*transaction, business_id, *change.name, source.id);
        if (!taken) return taken.error();
        if (*taken) return Failure::refused("name", std::string(errors::kSourceExists));
    }

    bool changed = false;
    // Comparing with the stored value lets a request repeat a built-in's current name or flag
    // without being refused for it.
    if (change.name && *change.name != source.name) {
        source.name = *change.name;
        changed = true;
    }
    if (change.is_marketplace && *change.is_marketplace != source.is_marketplace) {
        source.is_marketplace = *change.is_marketplace;
        changed = true;
    }
    // At this point `changed` covers only the name and the marketplace flag. The enabled flag is
    // handled afterwards, because built-ins may be switched on and off; moving this check below it
    // would forbid that.
    if (changed && models::is_system_source(*found)) {
        return Failure::refused("name", std::string(errors::kSystemSource));
    }
    if (change.is_enabled && *change.is_enabled != source.is_enabled) {
        if (!*change.is_enabled) {
            // The check has to come before the assignment below: keep_one_enabled reads
            // source.is_enabled and lets a disabled source pass at once.
            if (auto kept = keep_one_enabled(*transaction, source); !kept) return kept.error();
        }
        source.is_enabled = *change.is_enabled;
        changed = true;
    }
    // A request that alters nothing succeeds with the stored source, without a write or a commit.
    if (!changed) return source;

    auto updated = models::update_order_source(*transaction, source);
    if (!updated) return updated.error();
    if (!*updated) return Failure::not_found();
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return **updated;
}

Result<models::OrderSource> delete_source(bilumo::framework::database::Database& database,
                                          std::int64_t business_id, std::int64_t source_id) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto source = source_of_business(*transaction, business_id, source_id);
    if (!source) return source.error();
    // Tested before the last-enabled rule, so a built-in that is also the only enabled source is
    // reported as SYSTEM_SOURCE.
    if (models::is_system_source(*source)) {
        return Failure::refused("source", std::string(errors::kSystemSource));
    }
    if (auto kept = keep_one_enabled(*transaction, *source); !kept) return kept.error();
    if (auto removed = models::delete_order_source(*transaction, source->id); !removed) {
        return removed.error();
    }
    if (auto committed = transaction->commit(); !committed) return committed.error();
    // The caller gets the source as it was read before the deletion.
    return source;
}

} // namespace bilumo::app::actions
