/*
 * Prepares SQLite statements, lends them out for reuse by their SQL text, and wraps binding,
 * stepping and column reading. StatementCache::acquire() returns a Statement that owns its handle
 * for as long as it lives; on release the handle goes back to the cache, or is finalized when the
 * Statement has no cache pointer. Bind calls report nothing themselves: the first error is kept
 * and returned by the next step(). Column values are read after step() has returned a row.
 */
#include "framework/database/statement.hpp"

#include "framework/database/sqlite_failure.hpp"
#include "framework/database/statement_cache.hpp"

#include <sqlite3.h>

#include <string>
#include <utility>

namespace bilumo::framework::database {

// ----------------------------------------------------------------------------------- cache

StatementCache::~StatementCache() {
    // Handles still on loan are finalized here too, so Statements that point to this cache must be
    // destroyed before it.
    for (auto& [text, entry] : by_text_) sqlite3_finalize(entry.statement);
    for (sqlite3_stmt* statement : orphans_) sqlite3_finalize(statement);
}

Result<sqlite3_stmt*> StatementCache::prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, &tail);
    if (rc != SQLITE_OK) {
        return sqlite_failure(db_, rc, "preparing \"" + std::string(sql) + "\"");
    }
    // SQLite reports success with a null handle when the text is empty or holds only comments.
    if (statement == nullptr) {
        return Failure::internal("preparing \"" + std::string(sql) +
                                 "\": no statement in the text");
    }
    // Only whitespace and semicolons may follow the first statement. "SELECT 1; " is accepted,
    // while "SELECT 1; SELECT 2" is refused instead of having its second half silently ignored.
    for (const char* end = sql.data() + sql.size(); tail != nullptr && tail < end; ++tail) {
        char c = *tail;
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != ';') {
            sqlite3_finalize(statement);
            return Failure::internal(
                "preparing \"" + std::string(sql) +
                "\": more than one statement (use Connection::exec for scripts)");
        }
    }
    return statement;
}

Result<Statement> StatementCache::acquire(std::string_view sql) {
    auto found = by_text_.find(sql);
    if (found != by_text_.end()) {
        if (!found->second.in_use) {
            found->second.in_use = true;
            return Statement(db_, found->second.statement, this);
        }
        // Same text already borrowed (a nested query): hand out a private copy.
        auto statement = prepare(sql);
        if (!statement) return statement.error();
        return Statement(db_, *statement, nullptr);
    }
    auto statement = prepare(sql);
    if (!statement) return statement.error();
    // Nothing is evicted when the cache is full: the new statement gets no cache pointer and is
    // finalized on release. Existing entries keep their places until clear().
    if (by_text_.size() >= kMaxEntries) return Statement(db_, *statement, nullptr);
    std::string key(sql);
    // Both maps must gain the entry together, since give_back() goes from handle to text to entry.
    // This line uses key before the next one moves it away.
    text_of_.emplace(*statement, key);
    by_text_.emplace(std::move(key), Entry{*statement, true});
    return Statement(db_, *statement, this);
}

// A handle that clear() orphaned, or that the cache doesn't know, is finalized; a known one is
// only marked free for the next acquire() of its text.
void StatementCache::give_back(sqlite3_stmt* statement) noexcept {
    if (orphans_.erase(statement) > 0) {
        sqlite3_finalize(statement);
        return;
    }
    auto text = text_of_.find(statement);
    if (text == text_of_.end()) {
        sqlite3_finalize(statement);
        return;
    }
    auto entry = by_text_.find(text->second);
    if (entry != by_text_.end()) entry->second.in_use = false;
}

// A borrowed handle can't be finalized under its user, so it is parked in orphans_ and finalized
// when given back. Later requests for the same text prepare a new handle.
void StatementCache::clear() noexcept {
    for (auto& [text, entry] : by_text_) {
        if (entry.in_use) {
            orphans_.insert(entry.statement);
        } else {
            sqlite3_finalize(entry.statement);
        }
    }
    by_text_.clear();
    text_of_.clear();
}

// ------------------------------------------------------------------------------- statement

Statement::Statement(sqlite3* db, sqlite3_stmt* statement, StatementCache* cache)
    : db_(db), statement_(statement), cache_(cache) {}

// The source is left with a null handle, so its destructor releases nothing and the handle has one
// owner.
Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), statement_(std::exchange(other.statement_, nullptr)),
      cache_(std::exchange(other.cache_, nullptr)), stepped_(std::exchange(other.stepped_, false)),
      bind_error_(std::exchange(other.bind_error_, 0)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The current handle must go back before its pointer is overwritten, or it would stay
        // marked as in use.
        release();
        db_ = std::exchange(other.db_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
        cache_ = std::exchange(other.cache_, nullptr);
        stepped_ = std::exchange(other.stepped_, false);
        bind_error_ = std::exchange(other.bind_error_, 0);
    }
    return *this;
}

Statement::~Statement() {
    release();
}

void Statement::release() noexcept {
    if (statement_ == nullptr) return;
    if (cache_ != nullptr) {
        // Resetting ends a query that was left partway through its rows, and clearing the bindings
        // keeps old values from reaching the next borrower.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        cache_->give_back(statement_);
    } else {
        sqlite3_finalize(statement_);
    }
    statement_ = nullptr;
    cache_ = nullptr;
    db_ = nullptr;
}

// SQLite refuses to bind on a statement that has been stepped and not reset. The reset keeps
// earlier bindings, so a loop need rebind only the parameters that change.
void Statement::prepare_for_bind() {
    if (stepped_) {
        sqlite3_reset(statement_);
        stepped_ = false;
    }
}

namespace {
// Keeps the first failure, so a later successful bind can't hide it; 0 means none.
void remember(int& slot, int rc) {
    if (rc != SQLITE_OK && slot == 0) slot = rc;
}
} // namespace

Statement& Statement::bind_null(int index) {
    prepare_for_bind();
    remember(bind_error_, sqlite3_bind_null(statement_, index));
    return *this;
}

Statement& Statement::bind_int64(int index, std::int64_t value) {
    prepare_for_bind();
    remember(bind_error_, sqlite3_bind_int64(statement_, index, static_cast<sqlite3_int64>(value)));
    return *this;
}

Statement& Statement::bind_text(int index, std::string_view value) {
    prepare_for_bind();
    // An empty view may have a null data pointer, which SQLite would bind as NULL.
    const char* data = value.data() != nullptr ? value.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the caller's buffer may
    // change or vanish afterwards.
    remember(bind_error_, sqlite3_bind_text64(statement_, index, data, value.size(),
                                              SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

// Returns 0 for an unknown name. Parameters count from 1, so binding to that 0 fails and the error
// surfaces at step(). The name includes its prefix, as in ":id".
int Statement::parameter_index(const char* name) const {
    return sqlite3_bind_parameter_index(statement_, name);
}

Result<Step> Statement::step() {
    if (statement_ == nullptr) return Failure::internal("stepping an empty statement");
    // A failed bind stops the statement before it executes. The error is cleared as it is
    // reported, so the caller can bind again and retry.
    if (bind_error_ != 0) {
        int rc = bind_error_;
        bind_error_ = 0;
        return sqlite_failure(db_, rc, "binding \"" + std::string(sql()) + "\"");
    }
    // Set before stepping and kept after Step::done, so the next bind resets the statement first.
    stepped_ = true;
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return Step::row;
    if (rc == SQLITE_DONE) return Step::done;
    Failure failure = sqlite_failure(db_, rc);
    // Leave the statement reusable; the failure has already been read from the connection.
    sqlite3_reset(statement_);
    stepped_ = false;
    return failure;
}

// Steps to completion and discards any rows, which suits statements run for their effect.
Result<void> Statement::run() {
    while (true) {
        auto result = step();
        if (!result) return result.error();
        if (*result == Step::done) return ok();
    }
}

// Bindings survive this, so stepping again reruns the statement with the same values.
void Statement::reset() {
    if (statement_ == nullptr) return;
    sqlite3_reset(statement_);
    stepped_ = false;
}

void Statement::clear_bindings() {
    if (statement_ == nullptr) return;
    reset();
    sqlite3_clear_bindings(statement_);
    // A pending bind error goes with the bindings it belonged to.
    bind_error_ = 0;
}

int Statement::column_count() const {
    return sqlite3_column_count(statement_);
}

std::string_view Statement::column_name(int column) const {
    const char* name = sqlite3_column_name(statement_, column);
    return name != nullptr ? std::string_view(name) : std::string_view();
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::column_int64(int column) const {
    return static_cast<std::int64_t>(sqlite3_column_int64(statement_, column));
}

// The text must be fetched before its size, because fetching may convert the value and change its
// byte count. The view points into SQLite's memory and ends with the next step, reset or release.
// NULL and empty text both give an empty view.
std::string_view Statement::column_text_view(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (text == nullptr) return {};
    auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
    return {reinterpret_cast<const char*>(text), size};
}

std::optional<std::int64_t> Statement::column_optional_int64(int column) const {
    // NULL has to be tested first, since SQLite reads it as 0 through the integer getter.
    if (is_null(column)) return std::nullopt;
    return column_int64(column);
}

std::optional<std::string> Statement::column_optional_text(int column) const {
    if (is_null(column)) return std::nullopt;
    return column_text(column);
}

std::optional<bool> Statement::column_optional_bool(int column) const {
    if (is_null(column)) return std::nullopt;
    return column_bool(column);
}

// The view borrows the handle's own copy of the text, so it must not outlive the handle. An empty
// Statement gives an empty view.
std::string_view Statement::sql() const {
    const char* text = statement_ != nullptr ? sqlite3_sql(statement_) : nullptr;
    return text != nullptr ? std::string_view(text) : std::string_view();
}

} // namespace bilumo::framework::database
