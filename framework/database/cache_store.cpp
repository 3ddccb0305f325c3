/*
 * Keeps expiring values and fixed-window counters as rows of one SQLite table. Lookups go through
 * live_row, which hides expired rows, so an expired entry behaves as absent even before
 * prune_expired deletes it. Counters are ordinary entries whose value is decimal text, so put and
 * get work on the same rows as increment and decrement. Changes read and write inside one
 * transaction and take effect at commit, while get and counter go through database_.read.
 */
#include "framework/database/cache_store.hpp"

#include "framework/database/transaction.hpp"
#include "framework/time/time_text.hpp"

#include <charconv>
#include <string>

namespace bilumo::framework::database {

namespace {

// Accepts the text only if all of it is a number that fits: "12" gives 12, while "", "12a" and "
// 3" give nothing, as does a value too large for 64 bits.
std::optional<std::int64_t> parse_count(std::string_view text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The live row of `key` (value, expiration) on `connection`, or nothing.
struct Row {
    std::string value;
    time::TimePoint expiration;
};

// Expirations are compared as text, so the stored format must sort in time order. The caller
// supplies `now` in that same format.
Result<std::optional<Row>> live_row(Connection& connection, std::string_view key,
                                    const std::string& now) {
    auto statement = connection.query(
        "SELECT value, expiration FROM cache WHERE key = ? AND expiration > ?", key, now);
    if (!statement) return statement.error();
    auto step = statement->step();
    if (!step) return step.error();
    if (*step == Step::done) return std::optional<Row>();
    auto expiration = time::from_stored(statement->column_text_view(1));
    // An expiration that cannot be parsed makes the entry count as absent instead of failing the
    // call.
    if (!expiration) return std::optional<Row>();
    return std::optional<Row>(Row{statement->column_text(0), *expiration});
}

} // namespace

Result<std::optional<std::string>> CacheStore::get(std::string_view key) {
    std::string now = time::to_stored(database_.clock().now());
    return database_.read([&](Connection& connection) -> Result<std::optional<std::string>> {
        auto row = live_row(connection, key, now);
        if (!row) return row.error();
        // Three outcomes stay distinct: a failure, a successful lookup without an entry, and a
        // value, which may be an empty string.
        if (!*row) return std::optional<std::string>();
        return std::optional<std::string>(std::move((*row)->value));
    });
}

// The upsert relies on `key` being unique in the table. With a ttl of zero or less the row is
// still written, but it counts as expired at once because live_row wants an expiration later than
// now.
Result<void> CacheStore::put(std::string_view key, std::string_view value,
                             std::chrono::seconds ttl) {
    auto transaction = database_.begin();
    if (!transaction) return transaction.error();
    auto stored = transaction->connection().run(
        "INSERT INTO cache (key, value, expiration) VALUES (?, ?, ?) "
        "ON CONFLICT (key) DO UPDATE SET value = excluded.value, expiration = excluded.expiration",
        key, value, time::to_stored(transaction->now() + ttl));
    if (!stored) return stored.error();
    return transaction->commit();
}

// Forgetting a key that has no row succeeds too, since the DELETE simply matches nothing.
Result<void> CacheStore::forget(std::string_view key) {
    auto transaction = database_.begin();
    if (!transaction) return transaction.error();
    if (auto removed = transaction->connection().run("DELETE FROM cache WHERE key = ?", key);
        !removed) {
        return removed.error();
    }
    return transaction->commit();
}

Result<CacheStore::Counter> CacheStore::increment(std::string_view key,
                                                  std::chrono::seconds window) {
    auto transaction = database_.begin();
    if (!transaction) return transaction.error();
    Connection& connection = transaction->connection();
    auto row = live_row(connection, key, transaction->now_text());
    if (!row) return row.error();
    // Used as it stands when no live counter exists. With a window of 60 s, a first call at
    // 12:00:00 stores 1 until 12:01:00, a call at 12:00:30 stores 2 with the same end, and one at
    // 12:01:00 starts again at 1 until 12:02:00.
    Counter counter{1, transaction->now() + window};
    if (*row) {
        // A live value that is not a number, such as text stored by put, is overwritten by a new
        // counter at 1.
        if (auto count = parse_count((*row)->value)) {
            counter = Counter{*count + 1, (*row)->expiration};
        }
    }
    auto stored = connection.run(
        "INSERT INTO cache (key, value, expiration) VALUES (?, ?, ?) "
        "ON CONFLICT (key) DO UPDATE SET value = excluded.value, expiration = excluded.expiration",
        key, std::to_string(counter.count), time::to_stored(counter.expires_at));
    if (!stored) return stored.error();
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return counter;
}

// Works in two passes: the first computes all new counters without writing, the second stores
// them. A refusal at any bound therefore returns before a row has changed. An empty list answers
// true.
Result<bool> CacheStore::increment_all_below(const std::vector<Bound>& bounds) {
    auto transaction = database_.begin();
    if (!transaction) return transaction.error();
    Connection& connection = transaction->connection();
    // Parallel to `bounds`: counters[i] belongs to bounds[i], which the second loop depends on.
    std::vector<Counter> counters;
    counters.reserve(bounds.size());
    for (const auto& bound : bounds) {
        auto row = live_row(connection, bound.key, transaction->now_text());
        if (!row) return row.error();
        Counter counter{1, transaction->now() + bound.window};
        if (*row) {
            if (auto count = parse_count((*row)->value)) {
                // With max 3, a count of 2 passes and becomes 3, and a count of 3 is refused.
                if (*count >= bound.max) return false;
                counter = Counter{*count + 1, (*row)->expiration};
            }
        }
        // Matters for a counter that starts fresh at 1: with max 0 even the first count is
        // refused.
        if (counter.count > bound.max) return false;
        counters.push_back(counter);
    }
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        auto stored = connection.run(
            "INSERT INTO cache (key, value, expiration) VALUES (?, ?, ?) ON CONFLICT (key) DO "
            "UPDATE SET value = excluded.value, expiration = excluded.expiration",
            bounds[i].key, std::to_string(counters[i].count),
            time::to_stored(counters[i].expires_at));
        if (!stored) return stored.error();
    }
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return true;
}

// Changes the value but not the expiration, so the window still ends when it did. A count of 1
// becomes 0 and the row stays until it expires.
Result<void> CacheStore::decrement(std::string_view key) {
    auto transaction = database_.begin();
    if (!transaction) return transaction.error();
    Connection& connection = transaction->connection();
    auto row = live_row(connection, key, transaction->now_text());
    if (!row) return row.error();
    if (!*row) return transaction->commit();
    auto count = parse_count((*row)->value);
    // Text that is no number and counts already at zero are left as they are, and the call still
    // succeeds.
    if (!count || *count <= 0) return transaction->commit();
    auto stored =
        connection.run("UPDATE cache SET value = ? WHERE key = ?", std::to_string(*count - 1), key);
    if (!stored) return stored.error();
    return transaction->commit();
}

Result<std::optional<CacheStore::Counter>> CacheStore::counter(std::string_view key) {
    std::string now = time::to_stored(database_.clock().now());
    return database_.read([&](Connection& connection) -> Result<std::optional<Counter>> {
        auto row = live_row(connection, key, now);
        if (!row) return row.error();
        if (!*row) return std::optional<Counter>();
        auto count = parse_count((*row)->value);
        // A live entry that holds other text is reported as no counter, although get would return
        // it.
        if (!count) return std::optional<Counter>();
        return std::optional<Counter>(Counter{*count, (*row)->expiration});
    });
}

Result<std::int64_t> CacheStore::prune_expired() {
    auto transaction = database_.begin();
    if (!transaction) return transaction.error();
    Connection& connection = transaction->connection();
    // `<=` is the exact opposite of live_row's `>`, so no row that a lookup could still return is
    // deleted.
    if (auto removed =
            connection.run("DELETE FROM cache WHERE expiration <= ?", transaction->now_text());
        !removed) {
        return removed.error();
    }
    // Read right after the DELETE, because changes() reports the connection's most recent
    // modifying statement.
    std::int64_t count = connection.changes();
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return count;
}

} // namespace bilumo::framework::database
