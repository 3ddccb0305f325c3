#pragma once

#include "framework/database/connection.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"
#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace bilumo::app::models {

// How long a request's key answers a resend with the first outcome.
inline constexpr std::chrono::hours kIdempotencyKeyLifetime{24};

// The first outcome of a request made under a key: what its body looked like (a digest) and what
// it answered (the flash values of the redirect).
struct StoredOutcome {
    std::string fingerprint;
    boost::json::object outcome;
};

// The business's outcome under `key`, unless none was stored or it is older than the lifetime at
// `now`.
[[nodiscard]] Result<std::optional<StoredOutcome>>
find_idempotency_key(bilumo::framework::database::Connection& connection, std::int64_t business_id,
                     std::string_view key, bilumo::time::TimePoint now);

// Stores the outcome inside the change's own transaction, and prunes the keys past their lifetime.
// A key already stored (a duplicate that raced this one) fails as a unique violation.
[[nodiscard]] Result<void>
insert_idempotency_key(bilumo::framework::database::Transaction& transaction,
                       std::int64_t business_id, std::string_view key, std::string_view fingerprint,
                       const boost::json::object& outcome);

} // namespace bilumo::app::models
