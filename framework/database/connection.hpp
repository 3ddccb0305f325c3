#pragma once

#include "framework/database/statement.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace bilumo::framework::database {

// One SQLite connection, opened with the pragmas every connection of this program uses: WAL
// journal, foreign_keys=ON, busy_timeout=5000, synchronous=FULL, extended result codes.
// Not thread-safe: a connection is used by one thread at a time (the pool hands it out).
class Connection {
  public:
    // Opens (creating if needed) the database file. Refuses with an internal failure naming the
    // file and SQLite's message.
    static Result<std::unique_ptr<Connection>> open(const std::filesystem::path& file);

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // A prepared statement for `sql`, from this connection's cache (keyed by the exact text) or
    // freshly prepared and cached. The text must hold exactly one statement.
    Result<Statement> prepare(std::string_view sql);

    // Prepares, binds `args` to parameters 1..n and runs to the end.
    template <class... Args> Result<void> run(std::string_view sql, const Args&... args) {
        auto statement = prepare(sql);
        if (!statement) return statement.error();
        statement->bind_all(args...);
        return statement->run();
    }

    // Prepares and binds `args`, ready for step().
    template <class... Args> Result<Statement> query(std::string_view sql, const Args&... args) {
        auto statement = prepare(sql);
        if (!statement) return statement.error();
        statement->bind_all(args...);
        return statement;
    }

    // Runs a script of zero or more statements, without caching (DDL, PRAGMA, BEGIN/COMMIT).
    Result<void> exec(std::string_view sql);

    [[nodiscard]] std::int64_t last_insert_rowid() const;
    // Rows changed by the most recent INSERT/UPDATE/DELETE on this connection.
    [[nodiscard]] std::int64_t changes() const;
    // True while a transaction is open on this connection.
    [[nodiscard]] bool in_transaction() const;
    // True when the file could only be opened for reading (a file system that turned read-only):
    // SQLite then falls back to a read-only connection, which stays so after the fault clears.
    [[nodiscard]] bool read_only() const;

    // Drops every cached statement (e.g. after an error that left the connection suspect).
    void clear_statement_cache();
    [[nodiscard]] std::size_t cached_statement_count() const;

    [[nodiscard]] sqlite3* handle() const { return db_; }
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

  private:
    Connection(sqlite3* db, std::filesystem::path file);

    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    std::unique_ptr<StatementCache> cache_;
};

} // namespace bilumo::framework::database
