#pragma once

#include "framework/database/database.hpp"
#include "framework/result.hpp"
#include "framework/session/stored_session.hpp"
#include "framework/time/clock.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::framework::session {

// Rows of the `sessions` table (id, user_id, ip_address, user_agent, payload, last_activity).
// A row whose last_activity is `idle_lifetime` or more before now counts as absent.
class SessionStore {
  public:
    SessionStore(bilumo::framework::database::Database& database,
                 std::chrono::seconds idle_lifetime)
        : database_(database), idle_lifetime_(idle_lifetime) {}

    struct Loaded {
        StoredSession session;
        time::TimePoint last_activity;
        std::string payload; // as stored, to tell whether the request changed anything
    };
    // The live session stored under `id`; nothing when absent, idle too long or unreadable.
    // Reads without the write lock.
    [[nodiscard]] Result<std::optional<Loaded>> load(std::string_view id);

    struct Client {
        std::string ip_address;
        std::string user_agent;
    };
    // Writes the session under its id (last_activity = now) and deletes the row of its stored id
    // when the id changed; with `sweep` also removes every idle row. One write transaction.
    // A session loaded from a row is only ever updated: when that row is gone by now (signed out,
    // regenerated or swept by another request meanwhile) nothing is written and the answer is
    // false, so an ended session never comes back through a request that was already under way.
    [[nodiscard]] Result<bool> save(const StoredSession& session, const Client& client,
                                    bool sweep = false);
    // The same write inside a transaction the caller commits (and whose durability it chose).
    [[nodiscard]] Result<bool> save_in(bilumo::framework::database::Transaction& transaction,
                                       const StoredSession& session, const Client& client);

    // Removes every row that is idle too long; returns how many.
    [[nodiscard]] Result<std::int64_t> sweep();

    [[nodiscard]] std::chrono::seconds idle_lifetime() const { return idle_lifetime_; }

  private:
    [[nodiscard]] std::string oldest_live(time::TimePoint now) const;

    bilumo::framework::database::Database& database_;
    std::chrono::seconds idle_lifetime_;
};

} // namespace bilumo::framework::session
