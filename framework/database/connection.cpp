#include "framework/database/connection.hpp"

#include "framework/database/sqlite_failure.hpp"
#include "framework/database/statement_cache.hpp"

#include <sqlite3.h>

#include <string>
#include <utility>

namespace bilumo::framework::database {

namespace {

constexpr int kBusyTimeoutMilliseconds = 5000;

// Every connection gets the same settings; journal_mode=WAL is persistent in the file but is
// asked for each time so that a file created elsewhere is converted on first open.
constexpr const char* kPragmas = "PRAGMA journal_mode = WAL;"
                                 "PRAGMA synchronous = FULL;"
                                 "PRAGMA foreign_keys = ON;";

} // namespace

Connection::Connection(sqlite3* db, std::filesystem::path file)
    : db_(db), file_(std::move(file)), cache_(std::make_unique<StatementCache>(db)) {}

Connection::~Connection() {
    cache_.reset(); // finalize statements before closing
    sqlite3_close_v2(db_);
}

Result<std::unique_ptr<Connection>> Connection::open(const std::filesystem::path& file) {
    // Memory statistics put every allocation of every connection behind one global mutex, which
    // the workers then queue on; nothing here reads them. Only possible before SQLite starts,
    // so a process that opened a database some other way keeps them (the call then fails).
    static const bool unused_statistics [[maybe_unused]] =
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    sqlite3* db = nullptr;
    // NOMUTEX: each connection is used by one thread at a time, so SQLite's per-connection mutex
    // would only cost time.
    // SQLite takes UTF-8 file names on every system (Windows paths are UTF-16 natively).
    const std::u8string name = file.u8string();
    int rc =
        sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        Failure failure = sqlite_failure(db, rc, "opening database " + file.string());
        sqlite3_close_v2(db);
        return failure;
    }
    std::unique_ptr<Connection> connection(new Connection(db, file));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
    if (auto done = connection->exec(kPragmas); !done) {
        Failure failure = done.error();
        failure.detail = "opening database " + file.string() + ": " + failure.detail;
        return failure;
    }
    // journal_mode answers with the mode it ended up in; anything but WAL means the file system
    // refused it, and readers would then block the writer.
    auto mode = connection->prepare("PRAGMA journal_mode");
    if (!mode) return mode.error();
    auto step = mode->step();
    if (!step) return step.error();
    if (*step != Step::row || mode->column_text_view(0) != "wal") {
        return Failure::internal("opening database " + file.string() + ": journal mode is " +
                                 std::string(mode->column_text_view(0)) + ", not wal");
    }
    return connection;
}

Result<Statement> Connection::prepare(std::string_view sql) {
    return cache_->acquire(sql);
}

Result<void> Connection::exec(std::string_view sql) {
    // sqlite3_exec wants a terminated string.
    std::string text(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string detail = message != nullptr ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        Failure failure = sqlite_failure(db_, rc);
        failure.detail = std::move(detail);
        return failure;
    }
    return ok();
}

std::int64_t Connection::last_insert_rowid() const {
    return sqlite3_last_insert_rowid(db_);
}

std::int64_t Connection::changes() const {
    return sqlite3_changes64(db_);
}

bool Connection::in_transaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

bool Connection::read_only() const {
    return sqlite3_db_readonly(db_, "main") == 1;
}

void Connection::clear_statement_cache() {
    cache_->clear();
}

std::size_t Connection::cached_statement_count() const {
    return cache_->size();
}

} // namespace bilumo::framework::database
