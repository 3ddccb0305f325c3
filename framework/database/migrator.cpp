/*
 * Brings a database up to date by running the migrations whose names are not yet recorded in its
 * `migrations` table. run_migrations checks the list, makes sure the table exists, works out what
 * is pending and picks one batch number, then passes each pending step to apply. That helper runs
 * the step and stores its record in a single transaction, so the two succeed or vanish together.
 * Errors travel back as Result values, and the first one ends the run.
 */
#include "framework/database/migrator.hpp"

#include "framework/database/sqlite_failure.hpp"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace bilumo::framework::database {

namespace {

constexpr std::size_t kLineWidth = 96;

void say(const MigrationOutput& output, std::string_view line) {
    if (output) output(line);
}

// "  <name> ........ 1.23ms DONE", the shape of the framework's migrate command.
std::string done_line(std::string_view name, std::chrono::steady_clock::duration took) {
    char timing[32];
    double milliseconds = std::chrono::duration<double, std::milli>(took).count();
    std::snprintf(timing, sizeof timing, " %.2fms DONE", milliseconds);
    std::string line = "  ";
    line.append(name);
    line.push_back(' ');
    std::size_t used = line.size() + std::char_traits<char>::length(timing);
    // The dots fill the line to 96 characters: a 20-character name with " 1.23ms DONE" uses 23 +
    // 12 = 35, leaving 61 dots. A name too long for that still gets 3 dots and the line runs over.
    line.append(used < kLineWidth ? kLineWidth - used : 3, '.');
    line.append(timing);
    return line;
}

// Only the kind and detail are replaced. The code survives, so helpers such as
// is_foreign_key_violation still recognise the returned failure.
Failure named(std::string_view name, const Failure& failure) {
    Failure renamed = failure;
    renamed.kind = Failure::Kind::internal;
    renamed.detail = "migration " + std::string(name) + ": " + failure.message();
    return renamed;
}

Result<void> ensure_table(Database& database) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    // Harmless to repeat on each run. The UNIQUE name stops a migration from being recorded twice,
    // and the growing id gives the order that applied_migrations sorts by.
    auto created = transaction->connection().exec("CREATE TABLE IF NOT EXISTS migrations ("
                                                  " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                                  " migration TEXT NOT NULL UNIQUE,"
                                                  " batch INTEGER NOT NULL)");
    if (!created) return created.error();
    return transaction->commit();
}

Result<bool> is_recorded(Connection& connection, std::string_view name) {
    auto statement = connection.query("SELECT 1 FROM migrations WHERE migration = ?", name);
    if (!statement) return statement.error();
    auto step = statement->step();
    if (!step) return step.error();
    return *step == Step::row;
}

// Describes the first row PRAGMA foreign_key_check reports, if any.
Result<std::optional<std::string>> first_foreign_key_problem(Connection& connection) {
    auto check = connection.prepare("PRAGMA foreign_key_check");
    if (!check) return check.error();
    auto step = check->step();
    if (!step) return step.error();
    // No row means no violation: a successful result holding an empty optional, distinct from a
    // failure to run the check.
    if (*step == Step::done) return std::optional<std::string>();
    std::string problem = "foreign key check failed: row " +
                          std::to_string(check->column_int64(1)) + " of " +
                          std::string(check->column_text_view(0)) +
                          " references a missing row of " + std::string(check->column_text_view(2));
    return std::optional<std::string>(std::move(problem));
}

// Applies one migration and its record in one transaction, under the write lock. Returns false
// when another process recorded it in the meantime.
Result<bool> apply(Database& database, const Migration& migration, std::int64_t batch) {
    // Declared before the lease, so it is destroyed after it: the connection is given up while the
    // write lock is still held.
    auto lock = database.lock_writes();
    if (!lock) return lock.error();
    auto lease = database.connection();
    if (!lease) return lease.error();
    Connection& connection = lease->get();

    // PRAGMA foreign_keys is a no-op inside a transaction, so it is switched before BEGIN.
    if (migration.suspend_foreign_keys) {
        if (auto off = connection.exec("PRAGMA foreign_keys = OFF"); !off) {
            // The state of the setting is uncertain now, so the connection must not go back to the
            // pool.
            lease->discard();
            return off.error();
        }
    }
    auto restore = [&]() noexcept {
        if (connection.in_transaction() && !connection.exec("ROLLBACK")) {
            lease->discard();
            return;
        }
        if (migration.suspend_foreign_keys && !connection.exec("PRAGMA foreign_keys = ON"))
            lease->discard();
    };
    auto fail = [&](const Failure& failure) -> Result<bool> {
        restore();
        return failure;
    };

    // IMMEDIATE takes SQLite's write lock now, so no other process can record this migration
    // between the check below and the insert.
    if (auto begun = connection.exec("BEGIN IMMEDIATE"); !begun) return fail(begun.error());
    auto recorded = is_recorded(connection, migration.name);
    if (!recorded) return fail(recorded.error());
    if (*recorded) {
        restore();
        return false;
    }
    // Calling an empty std::function would throw, so it is reported as an ordinary failure.
    if (!migration.up) return fail(Failure::internal("the migration has no step"));
    if (auto done = migration.up(connection); !done) return fail(done.error());
    // Nothing enforced the references while the step ran, so they are checked here, while a
    // rollback can still undo it.
    if (migration.suspend_foreign_keys) {
        auto problem = first_foreign_key_problem(connection);
        if (!problem) return fail(problem.error());
        if (*problem) {
            Failure failure = Failure::internal(**problem);
            // The violation came back as a row, not as an SQLite error, so the code is set by hand
            // for is_foreign_key_violation to match.
            failure.code = std::string(kForeignKeyViolation);
            return fail(failure);
        }
    }
    if (auto record = connection.run("INSERT INTO migrations (migration, batch) VALUES (?, ?)",
                                     migration.name, batch);
        !record) {
        return fail(record.error());
    }
    // A failed COMMIT can leave the transaction open, for example on a deferred foreign key
    // violation; fail then rolls it back.
    if (auto committed = connection.exec("COMMIT"); !committed) return fail(committed.error());
    restore();
    return true;
}

} // namespace

Migration sql_migration(std::string name, std::string script, bool suspend_foreign_keys) {
    // The script is moved into the closure, so the migration owns its text and does not depend on
    // the caller's string.
    return Migration{
        std::move(name),
        [script = std::move(script)](Connection& connection) { return connection.exec(script); },
        suspend_foreign_keys};
}

Result<std::vector<std::string>> applied_migrations(Database& database) {
    return database.read([](Connection& connection) -> Result<std::vector<std::string>> {
        // Looking for the table first lets a database that was never migrated yield an empty list
        // instead of a "no such table" error.
        auto exists = connection.query(
            "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?", kMigrationsTable);
        if (!exists) return exists.error();
        auto found = exists->step();
        if (!found) return found.error();
        std::vector<std::string> names;
        if (*found == Step::done) return names;
        auto statement = connection.prepare("SELECT migration FROM migrations ORDER BY id");
        if (!statement) return statement.error();
        while (true) {
            auto step = statement->step();
            if (!step) return step.error();
            if (*step == Step::done) break;
            names.push_back(statement->column_text(0));
        }
        return names;
    });
}

Result<std::vector<std::string>> run_migrations(Database& database,
                                                std::span<const Migration> migrations,
                                                const MigrationOutput& output) {
    // The views point into the caller's migrations, which stay unchanged during the call.
    // Duplicates are refused before the database is touched.
    std::set<std::string_view> names;
    for (const Migration& migration : migrations) {
        if (!names.insert(migration.name).second) {
            return Failure::internal("migration " + migration.name + ": listed twice");
        }
    }
    if (auto table = ensure_table(database); !table) {
        return Failure::internal("creating the migrations table: " + table.error().message());
    }
    auto applied = applied_migrations(database);
    if (!applied) return applied.error();
    std::set<std::string> done(applied->begin(), applied->end());

    std::vector<const Migration*> pending;
    for (const Migration& migration : migrations) {
        // Keeps the caller's order and stores pointers into the span. Recorded names missing from
        // the list are ignored.
        if (done.count(migration.name) == 0) pending.push_back(&migration);
    }
    std::vector<std::string> ran;
    if (pending.empty()) {
        say(output, "Nothing to migrate.");
        return ran;
    }

    auto batch = database.read([](Connection& connection) -> Result<std::int64_t> {
        // An empty table gives MAX = NULL, hence 0 + 1 = 1; a highest batch of 4 gives 5. The
        // aggregate yields exactly one row, so `done` needs no handling.
        auto statement = connection.prepare("SELECT COALESCE(MAX(batch), 0) + 1 FROM migrations");
        if (!statement) return statement.error();
        auto step = statement->step();
        if (!step) return step.error();
        return statement->column_int64(0);
    });
    if (!batch) return batch.error();

    say(output, "Running migrations.");
    for (const Migration* migration : pending) {
        // The time shown includes any wait for the write lock inside apply.
        auto started = std::chrono::steady_clock::now();
        auto result = apply(database, *migration, *batch);
        if (!result) {
            say(output, "  " + migration->name + " FAIL");
            return named(migration->name, result.error());
        }
        // False means another process recorded it first, so it is neither printed nor listed as
        // applied by this run.
        if (*result) {
            say(output, done_line(migration->name, std::chrono::steady_clock::now() - started));
            ran.push_back(migration->name);
        }
    }
    return ran;
}

} // namespace bilumo::framework::database
