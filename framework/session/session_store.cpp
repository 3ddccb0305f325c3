#include "framework/session/session_store.hpp"

#include "framework/database/transaction.hpp"
#include "framework/time/time_text.hpp"

#include <utility>

namespace bilumo::framework::session {

namespace {

using bilumo::framework::database::Connection;
using bilumo::framework::database::Step;

// Column sizes of the table; longer texts are cut (a user agent is informational only).
constexpr std::size_t kIpAddressLength = 45;
constexpr std::size_t kUserAgentLength = 500;

// Cuts at a character boundary so that the stored text stays valid UTF-8.
std::string_view cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut
    // would split a character, so it moves back: with limit 500 and a two-byte character at
    // offsets 499 and 500, end becomes 499 and the whole character is dropped.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::optional<std::string_view> or_null(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return text;
}

Result<void> delete_idle(Connection& connection, const std::string& oldest_live) {
    // The exact complement of the comparison in load: for one threshold a row is either loadable
    // or deletable, not both. A row whose last_activity equals the threshold counts as idle in
    // both places.
    return connection.run("DELETE FROM sessions WHERE last_activity <= ?", oldest_live);
}

} // namespace

std::string SessionStore::oldest_live(time::TimePoint now) const {
    // A row is live while last_activity is strictly after this instant.
    return time::to_stored(now - idle_lifetime_);
}

Result<std::optional<SessionStore::Loaded>> SessionStore::load(std::string_view id) {
    const std::string threshold = oldest_live(database_.clock().now());
    return database_.read([&](Connection& connection) -> Result<std::optional<Loaded>> {
        auto statement = connection.query(
            "SELECT payload, last_activity FROM sessions WHERE id = ? AND last_activity > ?", id,
            threshold);
        if (!statement) return statement.error();
        auto step = statement->step();
        if (!step) return step.error();
        if (*step == Step::done) return std::optional<Loaded>();
        auto last_activity = time::from_stored(statement->column_text_view(1));
        std::string payload = statement->column_text(0);
        auto session = StoredSession::from_payload(std::string(id), payload);
        // A row that cannot be understood is treated like a missing one rather than as a database
        // error.
        if (!session || !last_activity) return std::optional<Loaded>();
        return std::optional<Loaded>(
            Loaded{std::move(*session), *last_activity, std::move(payload)});
    });
}

Result<bool> SessionStore::save(const StoredSession& session, const Client& client, bool sweep) {
    // Ending a row (sign-in, sign-out) must outlast a power cut, or a signed-out session could
    // come back; a flash or an activity time may be lost to one (docs/adr/0005).
    const bool ends_a_row = !session.stored_id().empty() && session.stored_id() != session.id();
    auto transaction =
        database_.begin(ends_a_row ? bilumo::framework::database::Durability::full
                                   : bilumo::framework::database::Durability::relaxed);
    if (!transaction) return transaction.error();
    auto written = save_in(*transaction, session, client);
    if (!written || !*written) return written;
    if (sweep) {
        if (auto swept = delete_idle(transaction->connection(), oldest_live(transaction->now()));
            !swept) {
            return swept.error();
        }
    }
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return true;
}

Result<bool> SessionStore::save_in(bilumo::framework::database::Transaction& transaction,
                                   const StoredSession& session, const Client& client) {
    Connection& connection = transaction.connection();
    const auto ip_address = or_null(cut(client.ip_address, kIpAddressLength));
    const auto user_agent = or_null(cut(client.user_agent, kUserAgentLength));
    if (!session.stored_id().empty() && session.stored_id() == session.id()) {
        auto updated = connection.run(
            "UPDATE sessions SET user_id = ?, ip_address = ?, user_agent = ?, payload = ?, "
            "last_activity = ? WHERE id = ?",
            session.user_id(), ip_address, user_agent, session.payload(), transaction.now_text(),
            session.id());
        if (!updated) return updated.error();
        if (connection.changes() == 0) return false;
    } else {
        if (!session.stored_id().empty()) {
            auto removed = connection.run("DELETE FROM sessions WHERE id = ?", session.stored_id());
            if (!removed) return removed.error();
            // The row this request started from was ended meanwhile: its successor must not
            // outlive the sign-out either.
            if (connection.changes() == 0) return false;
        }
        // Requests of a visitor without a row may arrive together under the same id.
        auto stored = connection.run(
            "INSERT INTO sessions (id, user_id, ip_address, user_agent, payload, last_activity) "
            "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET user_id = excluded.user_id, "
            "ip_address = excluded.ip_address, user_agent = excluded.user_agent, "
            "payload = excluded.payload, last_activity = excluded.last_activity",
            session.id(), session.user_id(), ip_address, user_agent, session.payload(),
            transaction.now_text());
        if (!stored) return stored.error();
    }
    return true;
}

Result<std::int64_t> SessionStore::sweep() {
    // A swept row that a power cut brings back is still idle, so it still counts as absent.
    auto transaction = database_.begin(bilumo::framework::database::Durability::relaxed);
    if (!transaction) return transaction.error();
    Connection& connection = transaction->connection();
    if (auto swept = delete_idle(connection, oldest_live(transaction->now())); !swept) {
        return swept.error();
    }
    const std::int64_t count = connection.changes();
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return count;
}

} // namespace bilumo::framework::session
