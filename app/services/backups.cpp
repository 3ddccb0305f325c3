/*
 * Keeps dated copies of the live SQLite database in one folder and can put one of them back. A
 * copy is built under a temporary name, stripped of sign-ins, checked and only then renamed. The
 * file name alone carries its kind and time, so listing, pruning and the daily schedule work by
 * parsing names. Taking and restoring hold one mutex for their whole run; listing takes no lock,
 * so it can be called from inside them.
 */
#include "app/services/backups.hpp"

#include "app/database/migrations/migrations.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/crypto/crypto.hpp"
#include "framework/database/backup.hpp"
#include "framework/database/migrator.hpp"
#include "framework/time/time_text.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <system_error>

namespace bilumo::app::services {

namespace fs = std::filesystem;
namespace db = bilumo::framework::database;
namespace errors = support::errors;

namespace {

constexpr std::string_view kPrefix = "bilumo-";
constexpr std::string_view kSuffix = ".sqlite";

// Parsing a file name tries these in turn. A kind left out here would still be written, but its
// files would never be recognised, so they would be neither listed nor pruned.
constexpr std::array<BackupKind, 4> kKinds = {BackupKind::daily, BackupKind::manual,
                                              BackupKind::pre_migration, BackupKind::pre_restore};

std::size_t kept(BackupKind kind) {
    switch (kind) {
    case BackupKind::daily:
        return kKeptDaily;
    case BackupKind::pre_migration:
        return kKeptPreMigration;
    case BackupKind::pre_restore:
        return kKeptPreRestore;
    case BackupKind::manual:
        break;
    }
    return kKeptManual;
}

// "20250115-030000" for 2025-01-15 03:00:00 UTC.
std::string stamp(time::TimePoint at) {
    std::string text = time::to_stored(at); // YYYY-MM-DD HH:MM:SS
    std::string out;
    for (char c : text) {
        if (c >= '0' && c <= '9') out += c;
        if (c == ' ') out += '-';
    }
    return out;
}

// Reverses stamp by fixed positions: "20250115-030000" becomes "2025-01-15 03:00:00". Only the
// length and the dash at index 8 are checked here; whether the rest is a real date and time is
// left to from_stored.
std::optional<time::TimePoint> parse_stamp(std::string_view text) {
    if (text.size() != 15 || text[8] != '-') return std::nullopt;
    std::string stored;
    stored.append(text.substr(0, 4)).append("-").append(text.substr(4, 2)).append("-");
    stored.append(text.substr(6, 2)).append(" ").append(text.substr(9, 2)).append(":");
    stored.append(text.substr(11, 2)).append(":").append(text.substr(13, 2));
    return time::from_stored(stored);
}

std::string name_for(BackupKind kind, time::TimePoint at) {
    std::string kind_text(to_string(kind));
    std::replace(kind_text.begin(), kind_text.end(), '_', '-');
    return std::string(kPrefix) + kind_text + "-" + stamp(at) + std::string(kSuffix);
}

Failure invalid() {
    return Failure::refused("backup", std::string(errors::kBackupInvalid));
}

// The error_code overload does not throw, so this can run in a destructor. A file that is already
// gone is no error.
void remove_quietly(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

// The migrations a copy has applied, read from the working copy itself.
Result<std::vector<std::string>> applied_in(const fs::path& file, const time::Clock& clock) {
    auto copy = db::Database::open({file}, clock);
    if (!copy) return copy.error();
    return db::applied_migrations(**copy);
}

} // namespace

std::string_view to_string(BackupKind kind) {
    switch (kind) {
    case BackupKind::daily:
        return "daily";
    case BackupKind::pre_migration:
        return "pre_migration";
    case BackupKind::pre_restore:
        return "pre_restore";
    case BackupKind::manual:
        break;
    }
    return "manual";
}

std::optional<BackupEntry> parse_backup_name(std::string_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
    std::string_view middle = name.substr(kPrefix.size());
    middle.remove_suffix(kSuffix.size());
    // The shortest possible middle is one character of kind, a dash and the 15-character stamp, 17
    // in all. This also keeps the subtractions below from wrapping around.
    if (middle.size() < 17) return std::nullopt;
    // Cut from the end, because the kind may contain dashes itself:
    // "pre-migration-20250115-030000" has 29 characters, so the first 13 are the kind, index 13 is
    // the dash and the last 15 are the stamp.
    const std::string_view kind_text = middle.substr(0, middle.size() - 16);
    if (middle[middle.size() - 16] != '-') return std::nullopt;
    for (BackupKind kind : kKinds) {
        std::string expected(to_string(kind));
        std::replace(expected.begin(), expected.end(), '_', '-');
        if (expected != kind_text) continue;
        auto at = parse_stamp(middle.substr(middle.size() - 15));
        if (!at) return std::nullopt;
        return BackupEntry{std::string(name), kind, *at, 0};
    }
    return std::nullopt;
}

// Moves the instant back four hours before asking for the local date: 03:59 on the 15th becomes
// 23:59 on the 14th, while 04:00 becomes midnight and counts as the 15th.
std::chrono::year_month_day backup_day(time::TimePoint at, std::string_view zone) {
    return time::local_date(at - std::chrono::hours(kDailyBackupHour), zone);
}

// Compares days, not elapsed hours: after a copy at 23:00 on the 14th, the next is due from 04:00
// on the 15th, only five hours later.
bool daily_backup_due(time::TimePoint now, std::string_view zone,
                      std::optional<time::TimePoint> newest_daily) {
    if (!newest_daily) return true;
    return std::chrono::sys_days(backup_day(*newest_daily, zone)) <
           std::chrono::sys_days(backup_day(now, zone));
}

Backups::Backups(db::Database& database, fs::path data_folder, fs::path files_root,
                 const time::Clock& clock)
    : database_(database), folder_(std::move(data_folder) / "backups"),
      files_root_(std::move(files_root)), clock_(clock) {}

Result<BackupEntry> Backups::take(BackupKind kind) {
    std::lock_guard lock(mutex_);
    return take_locked(kind);
}

// Needs mutex_ held by the caller: std::mutex is not recursive, so take_daily_if_due and restore,
// which already hold it, must come here and not call take.
Result<BackupEntry> Backups::take_locked(BackupKind kind) {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) return Failure::internal("creating " + folder_.string() + ": " + error.message());
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, error);

    time::TimePoint at = clock_.now();
    // Two copies within a second would share a name; the later one waits its turn.
    while (fs::exists(folder_ / name_for(kind, at))) at += std::chrono::seconds(1);
    const std::string name = name_for(kind, at);
    // The name lacks the bilumo- prefix, so list passes over a copy that is still being made.
    // Being in the same folder, the finished file can be renamed into place without crossing file
    // systems.
    const fs::path temporary = folder_ / (".tmp-" + framework::crypto::random_alphanumeric(8));
    if (auto copied = db::copy_database(database_, temporary, files_root_); !copied) {
        remove_quietly(temporary);
        return copied.error();
    }
    // A copy travels (downloads, other computers): sign-ins must not travel with it, and a restore
    // ends them anyway.
    for (auto [table, sql] : {std::pair{"sessions", "DELETE FROM sessions"},
                              std::pair{"users", "UPDATE users SET remember_token = NULL"}}) {
        if (auto scrubbed = db::run_on_copy_if_table(temporary, table, sql); !scrubbed) {
            remove_quietly(temporary);
            return scrubbed.error();
        }
    }
    if (std::string check = db::check_integrity(temporary); check != "ok") {
        remove_quietly(temporary);
        return Failure::internal("the new backup failed its check: " + check);
    }
    fs::rename(temporary, folder_ / name, error);
    if (error) {
        remove_quietly(temporary);
        return Failure::internal("naming the backup " + name + ": " + error.message());
    }
    // Runs after the rename, so the new copy counts towards the limit: with 14 daily copies on
    // disk, a 15th removes the oldest.
    prune(kind);
    BackupEntry entry{name, kind, at, fs::file_size(folder_ / name, error)};
    return entry;
}

void Backups::prune(BackupKind kind) const {
    auto all = list();
    if (!all) return;
    std::size_t seen = 0;
    for (const BackupEntry& entry : *all) {
        if (entry.kind != kind) continue;
        if (++seen > kept(kind)) remove_quietly(folder_ / entry.name);
    }
}

Result<std::vector<BackupEntry>> Backups::list() const {
    std::vector<BackupEntry> entries;
    std::error_code error;
    if (!fs::is_directory(folder_, error)) return entries;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        auto entry = parse_backup_name(it->path().filename().string());
        if (!entry) continue;
        entry->size = it->file_size(error);
        entries.push_back(std::move(*entry));
    }
    if (error) return Failure::internal("listing " + folder_.string() + ": " + error.message());
    std::sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
        return a.taken_at != b.taken_at ? a.taken_at > b.taken_at : a.name > b.name;
    });
    return entries;
}

Result<fs::path> Backups::file_of(std::string_view name) const {
    auto all = list();
    if (!all) return all.error();
    for (const BackupEntry& entry : *all) {
        if (entry.name == name) return folder_ / entry.name;
    }
    return Failure::not_found();
}

// The mutex is held from the check to the finished copy, so two callers cannot both find the same
// day due. Success without an entry means there was nothing to take.
Result<std::optional<BackupEntry>> Backups::take_daily_if_due() {
    std::lock_guard lock(mutex_);
    auto zone = database_.read([](db::Connection& connection) -> Result<std::string> {
        auto statement = connection.query("SELECT timezone FROM outlets ORDER BY id LIMIT 1");
        if (!statement) return statement.error();
        auto step = statement->step();
        if (!step) return step.error();
        if (*step != db::Step::row) return std::string();
        return statement->column_text(0);
    });
    if (!zone) return zone.error();
    // No shop yet: nothing worth keeping.
    if (zone->empty()) return std::optional<BackupEntry>();
    auto all = list();
    if (!all) return all.error();
    std::optional<time::TimePoint> newest;
    for (const BackupEntry& entry : *all) {
        if (entry.kind == BackupKind::daily) {
            newest = entry.taken_at;
            break;
        }
    }
    if (!daily_backup_due(clock_.now(), *zone, newest)) return std::optional<BackupEntry>();
    auto taken = take_locked(BackupKind::daily);
    if (!taken) return taken.error();
    return std::optional<BackupEntry>(std::move(*taken));
}

Result<void> Backups::restore(const fs::path& file, const db::MigrationOutput& output) {
    std::lock_guard lock(mutex_);
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) return Failure::internal("creating " + folder_.string() + ": " + error.message());
    // Worked on as a copy of its own: the chosen file stays as it is, whatever happens.
    const fs::path working = folder_ / (".restore-" + framework::crypto::random_alphanumeric(8));
    // Declared before the file is copied, so every return from here on also removes a partial
    // copy, along with the side files SQLite may leave next to it.
    struct Cleanup {
        fs::path file;
        ~Cleanup() {
            remove_quietly(file);
            remove_quietly(fs::path(file.string() + "-wal"));
            remove_quietly(fs::path(file.string() + "-shm"));
            remove_quietly(fs::path(file.string() + "-journal"));
        }
    } cleanup{working};
    fs::copy_file(file, working, error);
    if (error) return invalid();
    if (db::check_integrity(working) != "ok") return invalid();

    auto applied = applied_in(working, clock_);
    if (!applied) return invalid();
    std::set<std::string> known;
    for (const auto& migration : database::migrations::all()) known.insert(migration.name);
    if (applied->empty()) return invalid();
    // An older copy passes with fewer migrations than this program knows; the missing ones are run
    // after the swap. One unknown name is enough to refuse, as this program cannot know what that
    // migration changed.
    for (const std::string& name : *applied) {
        if (!known.contains(name)) {
            return Failure::refused("backup", std::string(errors::kBackupTooNew));
        }
    }

    // The checks that can refuse the file come before this, while the live data is untouched. This
    // step also prunes old pre_restore copies; the data being restored no longer depends on them,
    // because it is in the working copy.
    if (auto before = take_locked(BackupKind::pre_restore); !before) return before.error();
    if (auto files = db::take_out_files(working, files_root_); !files) return files.error();
    if (auto replaced = db::replace_database(database_, working); !replaced)
        return replaced.error();
    // The live database already holds the restored data here, so a failure from now on returns
    // with it in place; the earlier state is in the pre_restore copy taken above.
    if (auto migrated = db::run_migrations(database_, database::migrations::all(), output);
        !migrated)
        return migrated.error();
    // Sessions and remembered sign-ins of the copy's time must not come back to life: every
    // screen signs in again onto the restored data.
    auto transaction = database_.begin();
    if (!transaction) return transaction.error();
    if (auto ended = transaction->connection().run("DELETE FROM sessions"); !ended)
        return ended.error();
    if (auto forgotten = transaction->connection().run("UPDATE users SET remember_token = NULL");
        !forgotten)
        return forgotten.error();
    return transaction->commit();
}

} // namespace bilumo::app::services
