#pragma once

#include "framework/database/database.hpp"
#include "framework/database/migrator.hpp"
#include "framework/result.hpp"
#include "framework/time/clock.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bilumo::app::services {

// Why a copy was taken; the kind decides how many of its sort are kept.
enum class BackupKind { daily, manual, pre_migration, pre_restore };

[[nodiscard]] std::string_view to_string(BackupKind kind);

// Copies kept of each kind, newest first; the rest are deleted after each new copy.
inline constexpr std::size_t kKeptDaily = 14;
inline constexpr std::size_t kKeptPreMigration = 3;
inline constexpr std::size_t kKeptManual = 10;
inline constexpr std::size_t kKeptPreRestore = 3;
// The daily copy is taken once the outlet's clock has passed this hour: the shop is closed.
inline constexpr int kDailyBackupHour = 4;

// One copy in the backups folder. Only copies that passed integrity_check are ever renamed into
// the folder, so every listed one did.
struct BackupEntry {
    std::string name; // file name: bilumo-<kind>-YYYYMMDD-HHMMSS.sqlite
    BackupKind kind = BackupKind::manual;
    time::TimePoint taken_at{};
    std::uintmax_t size = 0;
};

// The day a daily copy belongs to: the outlet's local date, counted from the quiet hour (a copy at
// 02:00 still belongs to the day before).
[[nodiscard]] std::chrono::year_month_day backup_day(time::TimePoint at, std::string_view zone);

// True when the daily copy is due at `now` in `zone`, given when the newest daily copy was taken.
[[nodiscard]] bool daily_backup_due(time::TimePoint now, std::string_view zone,
                                    std::optional<time::TimePoint> newest_daily);

// The application's own copies in `<data>/backups`, with the stored photos carried inside each.
// Thread-safe: one copy or restore at a time.
class Backups {
  public:
    Backups(bilumo::framework::database::Database& database, std::filesystem::path data_folder,
            std::filesystem::path files_root, const time::Clock& clock);

    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

    // Takes a copy now: written under a temporary name, checked, then renamed into the list; the
    // kind's surplus is pruned. A copy that fails its check is deleted and reported.
    [[nodiscard]] Result<BackupEntry> take(BackupKind kind);

    // The copies, newest first.
    [[nodiscard]] Result<std::vector<BackupEntry>> list() const;

    // The file of a listed copy; not found for any other name (no path can be named this way).
    [[nodiscard]] Result<std::filesystem::path> file_of(std::string_view name) const;

    // Takes the daily copy when it is due in the first outlet's time zone.
    [[nodiscard]] Result<std::optional<BackupEntry>> take_daily_if_due();

    // Puts a copy back: the copy (a listed one or an uploaded file) is checked on a working copy
    // first (refused with BACKUP_INVALID on `backup` when damaged or not this program's, and
    // BACKUP_TOO_NEW when a newer program wrote it), then the current database is copied, the
    // photos come back, the live database is replaced and migrated, and every session ends.
    [[nodiscard]] Result<void> restore(const std::filesystem::path& file,
                                       const bilumo::framework::database::MigrationOutput& output);

  private:
    Result<BackupEntry> take_locked(BackupKind kind);
    void prune(BackupKind kind) const;

    bilumo::framework::database::Database& database_;
    std::filesystem::path folder_;
    std::filesystem::path files_root_;
    const time::Clock& clock_;
    mutable std::mutex mutex_;
};

// Parses a copy's file name; nothing for files that are not copies (temporary ones included).
[[nodiscard]] std::optional<BackupEntry> parse_backup_name(std::string_view name);

} // namespace bilumo::app::services
