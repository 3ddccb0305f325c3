#pragma once

#include "framework/database/connection.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bilumo::framework::database {

// One forward-only schema step. `up` runs inside its own write transaction on `connection`.
struct Migration {
    std::string name; // recorded in the `migrations` table once applied
    std::function<Result<void>(Connection&)> up;
    // Foreign-key enforcement is switched off (before BEGIN; SQLite ignores the pragma inside a
    // transaction) for steps that rebuild a table, and PRAGMA foreign_key_check must come back
    // empty before the step commits. Enforcement is switched back on afterwards.
    bool suspend_foreign_keys = false;
};

// A migration whose step is an SQL script.
[[nodiscard]] Migration sql_migration(std::string name, std::string script,
                                      bool suspend_foreign_keys = false);

// Receives the console lines of a run ("Running migrations.", "  <name> .... DONE").
using MigrationOutput = std::function<void(std::string_view line)>;

// The table of applied migrations: migrations(id, migration, batch).
inline constexpr std::string_view kMigrationsTable = "migrations";

// Applies, in order, every migration whose name is not recorded yet, each in its own transaction
// together with its record; all applied in one run share a batch number. Stops at the first
// failure and returns an internal failure whose detail reads
// "migration <name>: <SQLite's message>"; the failing step leaves nothing behind, the ones before
// it stay applied. Returns the names applied (empty when nothing was pending).
Result<std::vector<std::string>> run_migrations(Database& database,
                                                std::span<const Migration> migrations,
                                                const MigrationOutput& output = {});

// Names recorded as applied, in the order they were applied.
Result<std::vector<std::string>> applied_migrations(Database& database);

} // namespace bilumo::framework::database
