/*
 * Makes a single-file backup of a live SQLite database together with a folder of files, and brings
 * both back. copy_database snapshots the database with VACUUM INTO, then adds the folder's files
 * as rows of an extra table in that new file. On the way back, take_out_files writes those rows to
 * disk and drops the table, and replace_database copies the pages over the live database. Dropping
 * the table first keeps it out of the live database. Helpers here work on their own short-lived
 * SQLite connections, and errors come back as Result values.
 */
#include "framework/database/backup.hpp"

#include "framework/database/sqlite_failure.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace bilumo::framework::database {

namespace fs = std::filesystem;

namespace {

// Writer and reader share this name. A copy made under another name would look to take_out_files
// like one that carries no files, and it would return success without writing any.
constexpr const char* kFilesTable = "bilumo_backup_files";

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Handle = std::unique_ptr<sqlite3, Closer>;
struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Prepared = std::unique_ptr<sqlite3_stmt, Finalizer>;

// The busy timeout lets a statement wait up to 5000 ms for another connection's lock before it
// fails with SQLITE_BUSY.
Result<Handle> open_file(const fs::path& file, int flags) {
    sqlite3* db = nullptr;
    // SQLite takes UTF-8 file names on every system.
    const std::u8string name = file.u8string();
    const int rc =
        sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &db, flags, nullptr);
    // Owned before rc is tested, because SQLite usually hands back a connection even when opening
    // fails. It holds the error message and still has to be closed.
    Handle handle(db);
    if (rc != SQLITE_OK) return sqlite_failure(db, rc, "opening " + file.string());
    sqlite3_busy_timeout(db, 5000);
    return handle;
}

Result<void> exec(sqlite3* db, const std::string& sql) {
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlite_failure(db, rc, sql);
    return {};
}

Result<Prepared> prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    Prepared prepared(statement);
    if (rc != SQLITE_OK) return sqlite_failure(db, rc, "preparing " + sql);
    return prepared;
}

// Builds an SQL string literal by doubling each single quote, so it's becomes 'it''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

Result<std::string> read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Failure::internal("reading " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The table is created outside the transaction and before the folder is looked at, so a missing
// folder still yields a copy with an empty table. CREATE TABLE has no IF NOT EXISTS, so a database
// that already contains this table makes the call fail.
Result<void> carry_files(const fs::path& target, const fs::path& files_root) {
    auto copy = open_file(target, SQLITE_OPEN_READWRITE);
    if (!copy) return copy.error();
    sqlite3* db = copy->get();
    if (auto made = exec(db, std::string("CREATE TABLE ") + kFilesTable +
                                 " (path TEXT PRIMARY KEY, content BLOB NOT NULL)");
        !made)
        return made.error();
    std::error_code error;
    if (!fs::is_directory(files_root, error)) return {};
    // One transaction covers all inserts. An early return closes the connection without COMMIT,
    // and SQLite then rolls the inserts back.
    if (auto begun = exec(db, "BEGIN"); !begun) return begun.error();
    auto insert =
        prepare(db, std::string("INSERT INTO ") + kFilesTable + " (path, content) VALUES (?, ?)");
    if (!insert) return insert.error();
    for (fs::recursive_directory_iterator it(files_root, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        auto content = read_file(it->path());
        if (!content) return content.error();
        // Stored with forward slashes and without the root: /srv/files/a/b.jpg below /srv/files
        // becomes a/b.jpg, so the copy can be unpacked under a different root.
        const std::string relative = it->path().lexically_relative(files_root).generic_string();
        sqlite3_stmt* statement = insert->get();
        // A statement that has been stepped refuses new bindings until it is reset. On the first
        // pass this does nothing.
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, relative.data(), static_cast<int>(relative.size()),
                          SQLITE_TRANSIENT);
        // For an empty file data() is still non-null, so SQLite stores a zero-length blob; a null
        // pointer would bind NULL and break the NOT NULL rule.
        sqlite3_bind_blob(statement, 2, content->data(), static_cast<int>(content->size()),
                          SQLITE_TRANSIENT);
        if (const int rc = sqlite3_step(statement); rc != SQLITE_DONE)
            return sqlite_failure(db, rc, "storing " + relative);
    }
    // A failed increment ends the loop just as reaching the last entry does; this test tells the
    // two apart before anything is committed.
    if (error) return Failure::internal("listing " + files_root.string() + ": " + error.message());
    return exec(db, "COMMIT");
}

} // namespace

Result<void> copy_database(Database& database, const fs::path& target, const fs::path& files_root) {
    auto lease = database.connection();
    if (!lease) return lease.error();
    if (auto copied = lease->get().exec("VACUUM INTO " + quoted(target.string())); !copied)
        return copied.error();
    // Has to come second, since VACUUM INTO creates the file that carry_files opens without
    // SQLITE_OPEN_CREATE.
    return carry_files(target, files_root);
}

Result<void> run_on_copy_if_table(const fs::path& copy, std::string_view table,
                                  const std::string& sql) {
    auto opened = open_file(copy, SQLITE_OPEN_READWRITE);
    if (!opened) return opened.error();
    {
        auto exists =
            prepare(opened->get(), "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?");
        if (!exists) return exists.error();
        sqlite3_bind_text(exists->get(), 1, table.data(), static_cast<int>(table.size()),
                          SQLITE_TRANSIENT);
        if (sqlite3_step(exists->get()) != SQLITE_ROW) return {};
    }
    return exec(opened->get(), sql);
}

std::string check_integrity(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return "not a file";
    auto opened = open_file(file, SQLITE_OPEN_READONLY);
    if (!opened) return opened.error().message();
    // SQLite reads a file lazily, so content that is no database shows up here or at the step, not
    // when opening.
    auto check = prepare(opened->get(), "PRAGMA integrity_check");
    if (!check) return check.error().message();
    const int rc = sqlite3_step(check->get());
    if (rc != SQLITE_ROW) return sqlite_failure(opened->get(), rc, "integrity_check").message();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check->get(), 0));
    return text != nullptr ? std::string(text) : std::string("no answer");
}

Result<void> take_out_files(const fs::path& copy, const fs::path& files_root) {
    auto opened = open_file(copy, SQLITE_OPEN_READWRITE);
    if (!opened) return opened.error();
    sqlite3* db = opened->get();
    auto exists = prepare(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?");
    if (!exists) return exists.error();
    sqlite3_bind_text(exists->get(), 1, kFilesTable, -1, SQLITE_STATIC);
    if (sqlite3_step(exists->get()) != SQLITE_ROW) return {};
    auto rows = prepare(db, std::string("SELECT path, content FROM ") + kFilesTable);
    if (!rows) return rows.error();
    // weakly_canonical also accepts a root that does not exist yet; create_directories makes it
    // later.
    const fs::path root = fs::weakly_canonical(files_root);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(rows->get())) == SQLITE_ROW) {
        const auto* path = reinterpret_cast<const char*>(sqlite3_column_text(rows->get(), 0));
        // Normalizing folds a/../../x into ../x, which brings the leading .. to the front for the
        // test below. A NULL path is treated as empty and refused.
        const fs::path relative = fs::path(path != nullptr ? path : "").lexically_normal();
        const fs::path destination = (root / relative).lexically_normal();
        // A copy is outside input when it was uploaded: its paths must stay inside the root.
        auto [end, _] = std::mismatch(root.begin(), root.end(), destination.begin());
        if (relative.empty() || relative.is_absolute() || end != root.end() ||
            *relative.begin() == "..") {
            return Failure::internal("a carried file leaves the storage folder: " +
                                     relative.generic_string());
        }
        std::error_code error;
        fs::create_directories(destination.parent_path(), error);
        if (error) return Failure::internal("creating " + destination.parent_path().string());
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(rows->get(), 1));
        const int size = sqlite3_column_bytes(rows->get(), 1);
        std::ofstream out(destination, std::ios::binary | std::ios::trunc);
        // SQLite returns a null pointer for a zero-length blob, so an empty file is just created
        // or truncated.
        if (size > 0) out.write(bytes, size);
        if (!out) return Failure::internal("writing " + destination.string());
    }
    // The loop ends on anything but a row; SQLITE_DONE alone means that all rows were read.
    if (rc != SQLITE_DONE) return sqlite_failure(db, rc, "reading the carried files");
    // Both statements must be finalized first, because DROP TABLE fails while a SELECT is still
    // active on the connection. Failures above return before the drop, so the copy keeps its files
    // and the call can be repeated.
    rows->reset();
    exists->reset();
    return exec(db, std::string("DROP TABLE ") + kFilesTable);
}

Result<void> replace_database(Database& database, const fs::path& source) {
    // Opened before the lock is taken, so a source that cannot be opened never holds up writers.
    auto from = open_file(source, SQLITE_OPEN_READONLY);
    if (!from) return from.error();
    auto lock = database.lock_writes();
    if (!lock) return lock.error();
    auto to = open_file(database.file(), SQLITE_OPEN_READWRITE);
    if (!to) return to.error();
    // The destination comes first. SQLite records backup errors on that connection, which is why
    // the failures below are built from `to`.
    sqlite3_backup* backup = sqlite3_backup_init(to->get(), "main", from->get(), "main");
    if (backup == nullptr) {
        return sqlite_failure(to->get(), sqlite3_errcode(to->get()), "starting the restore");
    }
    // -1 copies all remaining pages in one call, so success is SQLITE_DONE rather than SQLITE_OK.
    const int stepped = sqlite3_backup_step(backup, -1);
    // Called whatever the step returned, since it frees the backup object and rolls back an
    // incomplete copy. The step's error is reported first because it is the original cause.
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE) return sqlite_failure(to->get(), stepped, "restoring");
    if (finished != SQLITE_OK) return sqlite_failure(to->get(), finished, "finishing the restore");
    return {};
}

} // namespace bilumo::framework::database
