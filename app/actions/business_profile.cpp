#include "app/actions/business_profile.hpp"

#include "app/models/business_store.hpp"
#include "app/support/phone/phone.hpp"
#include "framework/database/transaction.hpp"

#include <utility>

namespace bilumo::app::actions {

using framework::storage::PublicStore;

namespace {

// Loads the business inside the write transaction, so the logo it replaces is the one stored now
// and not the one a concurrent request has already replaced.
Result<models::Business> business_for_change(bilumo::framework::database::Transaction& transaction,
                                             std::int64_t business_id) {
    auto found = models::find_business(transaction.connection(), business_id);
    if (!found) return found.error();
    if (!*found) return Failure::not_found();
    return std::move(**found);
}

Result<models::Business> write(bilumo::framework::database::Transaction& transaction,
                               const models::Business& business) {
    auto updated = models::update_business(transaction, business);
    if (!updated) return updated.error();
    if (!*updated) return Failure::not_found();
    return std::move(**updated);
}

Result<models::Business> set_logo(bilumo::framework::database::Database& database,
                                  const PublicStore& store, std::int64_t business_id,
                                  std::optional<std::string> path) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto business = business_for_change(*transaction, business_id);
    if (!business) return business.error();
    const std::optional<std::string> previous = std::move(business->logo_path);
    business->logo_path = std::move(path);
    auto saved = write(*transaction, *business);
    if (!saved) return saved.error();
    if (previous && previous != saved->logo_path) {
        // Best effort: a file left behind costs disk space, not correctness.
        transaction->after_commit(
            [&store, old = *previous] { static_cast<void>(store.remove(old)); });
    }
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return saved;
}

} // namespace

Result<models::Business> save_profile(bilumo::framework::database::Database& database,
                                      std::int64_t business_id, const ProfileInput& input) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto business = business_for_change(*transaction, business_id);
    if (!business) return business.error();
    business->name = input.name;
    business->address = input.address;
    business->whatsapp = support::phone::normalize_optional(input.whatsapp);
    business->locale = input.locale;
    auto saved = write(*transaction, *business);
    if (!saved) return saved.error();
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return saved;
}

Result<models::Business> replace_logo(bilumo::framework::database::Database& database,
                                      const PublicStore& store, std::int64_t business_id,
                                      const PhotoUpload& logo) {
    // Written before the transaction: file I/O never holds the write lock.
    auto stored = store.put(kLogoFolder, logo.extension, logo.bytes);
    if (!stored) return stored.error();
    auto saved = set_logo(database, store, business_id, *stored);
    // Nothing points at the new file when the write failed; the old logo is still in use.
    if (!saved) static_cast<void>(store.remove(*stored));
    return saved;
}

Result<models::Business> remove_logo(bilumo::framework::database::Database& database,
                                     const PublicStore& store, std::int64_t business_id) {
    return set_logo(database, store, business_id, std::nullopt);
}

} // namespace bilumo::app::actions
