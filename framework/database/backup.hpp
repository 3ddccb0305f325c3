#pragma once

#include "framework/database/database.hpp"
#include "framework/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace bilumo::framework::database {

// Copies of a live database that stay consistent while others write, with the files of a folder
// (stored photos) carried inside the copy, so one file holds everything that must come back.

// Writes a consistent copy of `database` to `target` (which must not exist) with VACUUM INTO on a
// reader, so writers are never held up; then stores every regular file below `files_root` (when
// it exists) in the copy's table of carried files, by its path relative to the root.
[[nodiscard]] Result<void> copy_database(Database& database, const std::filesystem::path& target,
                                         const std::filesystem::path& files_root);

// Runs `sql` on a copy (not the live database) when the copy has `table`; nothing otherwise.
[[nodiscard]] Result<void> run_on_copy_if_table(const std::filesystem::path& copy,
                                                std::string_view table, const std::string& sql);

// PRAGMA integrity_check of a database file opened read-only: "ok", or SQLite's first complaint
// (also when the file is no database at all).
[[nodiscard]] std::string check_integrity(const std::filesystem::path& file);

// Writes the files a copy carries below `files_root` (replacing files of the same path; a path
// that would leave the root is refused) and removes them from the copy.
[[nodiscard]] Result<void> take_out_files(const std::filesystem::path& copy,
                                          const std::filesystem::path& files_root);

// Replaces the whole content of the live database with that of `source` through SQLite's online
// backup, holding the write lock so no write transaction interleaves. Connections in the pool see
// the new content on their next statement.
[[nodiscard]] Result<void> replace_database(Database& database,
                                            const std::filesystem::path& source);

} // namespace bilumo::framework::database
