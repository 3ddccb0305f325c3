#pragma once

#include "framework/result.hpp"

#include <string_view>

struct sqlite3;

namespace bilumo::framework::database {

// Codes put into Failure::code of internal failures that come from SQLite, so that callers can
// tell a constraint violation apart without parsing SQLite's message (Failure::detail keeps that).
inline constexpr std::string_view kUniqueViolation = "database.unique_violation";
inline constexpr std::string_view kForeignKeyViolation = "database.foreign_key_violation";
inline constexpr std::string_view kCheckViolation = "database.check_violation";
inline constexpr std::string_view kNotNullViolation = "database.not_null_violation";
inline constexpr std::string_view kConstraintViolation = "database.constraint_violation";
inline constexpr std::string_view kBusy = "database.busy";
inline constexpr std::string_view kWriteLockTimeout = "database.write_lock_timeout";
inline constexpr std::string_view kSqliteError = "database.error";

// An internal failure for SQLite result code `rc` on connection `db` (may be null), with the
// connection's error message and, when given, what was being done ("preparing ...").
[[nodiscard]] Failure sqlite_failure(sqlite3* db, int rc, std::string_view context = {});

// True for a UNIQUE or PRIMARY KEY constraint violation (e.g. an e-mail taken in a race).
[[nodiscard]] bool is_unique_violation(const Failure& failure);
// True for a FOREIGN KEY constraint violation (also when reported at COMMIT).
[[nodiscard]] bool is_foreign_key_violation(const Failure& failure);
[[nodiscard]] bool is_check_violation(const Failure& failure);
// True for any constraint violation, including the three above and NOT NULL.
[[nodiscard]] bool is_constraint_violation(const Failure& failure);
// True when the write lock (in-process FIFO lock or SQLite's busy timeout) could not be had.
[[nodiscard]] bool is_busy(const Failure& failure);

} // namespace bilumo::framework::database
