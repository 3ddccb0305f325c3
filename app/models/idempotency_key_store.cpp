/*
 * Looks up and stores the outcome of a request under its business and key, with the outcome kept
 * as JSON text. Lookup and pruning split stored keys at the same cutoff, the current time minus
 * the lifetime, so a key that has stopped being found is also one that the next insert removes.
 */
#include "app/models/idempotency_key_store.hpp"

#include "framework/database/statement.hpp"
#include "framework/time/time_text.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace bilumo::app::models {

namespace database = bilumo::framework::database;
namespace time = bilumo::time;

Result<std::optional<StoredOutcome>> find_idempotency_key(database::Connection& connection,
                                                          std::int64_t business_id,
                                                          std::string_view key,
                                                          time::TimePoint now) {
    // The comparison is strict: with a 24-hour lifetime, a key stored at 10:00 is found until just
    // before 10:00 the next day.
    auto statement = connection.query("SELECT fingerprint, outcome FROM idempotency_keys"
                                      " WHERE business_id = ? AND key = ? AND created_at > ?",
                                      business_id, std::string(key),
                                      time::to_stored(now - kIdempotencyKeyLifetime));
    if (!statement) return statement.error();
    auto step = statement->step();
    if (!step) return step.error();
    if (*step != database::Step::row) return std::optional<StoredOutcome>();
    boost::system::error_code error;
    boost::json::value outcome = boost::json::parse(statement->column_text_view(1), error);
    // Parsing reports through `error` instead of throwing, and the object check must come before
    // `as_object` below.
    if (error || !outcome.is_object()) {
        return Failure::internal("idempotency key outcome is not a JSON object");
    }
    return std::optional<StoredOutcome>(
        StoredOutcome{statement->column_text(0), std::move(outcome.as_object())});
}

Result<void> insert_idempotency_key(database::Transaction& transaction, std::int64_t business_id,
                                    std::string_view key, std::string_view fingerprint,
                                    const boost::json::object& outcome) {
    // Pruning covers the keys of every business and runs before the insert, so an expired row with
    // the same key is gone and cannot collide with the new one.
    if (auto pruned = transaction.connection().run(
            "DELETE FROM idempotency_keys WHERE created_at <= ?",
            time::to_stored(transaction.now() - kIdempotencyKeyLifetime));
        !pruned)
        return pruned.error();
    return transaction.connection().run(
        "INSERT INTO idempotency_keys (business_id, key, fingerprint, outcome, created_at)"
        " VALUES (?, ?, ?, ?, ?)",
        business_id, std::string(key), std::string(fingerprint), boost::json::serialize(outcome),
        transaction.now_text());
}

} // namespace bilumo::app::models
