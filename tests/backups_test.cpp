// The program's own copies of its database: taken while terminals keep placing orders, checked,
// pruned, taken daily in the shop's time zone, and put back safely — an older copy is migrated,
// and a damaged or foreign file is refused before anything changes.
#include "app/services/backups.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/database/backup.hpp"
#include "framework/storage/public_store.hpp"
#include "framework/time/time_text.hpp"
#include "tests/support/multipart.hpp"
#include "tests/support/shop.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
namespace db = bilumo::framework::database;
using app::services::BackupKind;

// The first column of the first row of `sql` in a database file other than the live one.
std::int64_t number_in(const fs::path& file, const std::string& sql) {
    // The copy is opened with the program's own database class, and each failure becomes an
    // exception, so a broken file ends the test instead of giving a number that could match by
    // chance. Only an error from step() is checked, not whether a row came back, so `sql` must
    // yield one; the callers use COUNT(*), which gives a row even for an empty table.
    time::ManualClock clock(kTestStart);
    auto database = db::Database::open({file}, clock);
    if (!database) throw std::runtime_error(database.error().message());
    auto value = (*database)->read([&](db::Connection& connection) -> Result<std::int64_t> {
        auto statement = connection.query(sql);
        if (!statement) return statement.error();
        auto step = statement->step();
        if (!step) return step.error();
        return statement->column_int64(0);
    });
    if (!value) throw std::runtime_error(value.error().message());
    return *value;
}

// `sql` may hold several statements, which are committed together. The file need not exist yet:
// the "another program's database" case below passes a fresh path and relies on open() creating
// it. A failure throws before commit() is reached, so a test never goes on with a file that was
// only partly prepared.
void exec_in(const fs::path& file, const std::string& sql) {
    time::ManualClock clock(kTestStart);
    auto database = db::Database::open({file}, clock);
    if (!database) throw std::runtime_error(database.error().message());
    auto transaction = (*database)->begin();
    if (!transaction) throw std::runtime_error(transaction.error().message());
    if (auto ran = transaction->connection().exec(sql); !ran)
        throw std::runtime_error(ran.error().message());
    if (auto committed = transaction->commit(); !committed)
        throw std::runtime_error(committed.error().message());
}

// Each test gets its own application, with one item at 9000 and a walk-in source, and the owner
// already on /pos. Orders go in through HTTP while copies are taken and restored directly on the
// running application's Backups service, so both work on the same live database.
class BackupsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tea_ = shop_.item("Es Teh", 9000);
        walk_in_ = shop_.source("walk_in");
        shop_.owner().visit("/pos");
    }
    app::services::Backups& backups() { return app_.application().backups(); }
    // One Es Teh at 9000 makes the expected total 9000. The price in SetUp, this total and the
    // "total = 9000" query in the first test must change together.
    json::object order() const {
        return {{"type", "takeaway"},
                {"source_id", walk_in_},
                {"items", json::array{json::object{{"item_id", tea_}, {"quantity", 1}}}},
                {"expected_total", 9000}};
    }
    // Returns the new order's id, or 0 when the page reached after the redirect carries no
    // "placedOrder" flash. It makes no assertion itself, as it also runs on the terminals'
    // threads, so each caller has to check for 0.
    std::int64_t place(TestBrowser& browser) {
        auto answer = browser.post("/orders", order(), {.follow = true});
        if (!answer.flash().contains("placedOrder")) return 0;
        return answer.flash().at("placedOrder").at("id").as_int64();
    }
    fs::path photos() const { return framework::storage::public_root(app_.data_folder()); }

    // The declaration order matters: shop_ is built from app_, so app_ must come first, and it is
    // also destroyed last.
    TestApp app_;
    Shop shop_{app_};
    std::int64_t tea_ = 0, walk_in_ = 0;
};

TEST_F(BackupsTest, ACopyTakenWhileSixteenTerminalsPlaceHoldsEveryAcknowledgedOrder) {
    // The browsers are owned here and the threads only borrow them, so this vector must outlive
    // the join below.
    std::vector<std::unique_ptr<TestBrowser>> terminals;
    for (int i = 0; i < 16; ++i) {
        terminals.push_back(shop_.staff(app::models::Role::cashier, "Kasir " + std::to_string(i)));
        terminals.back()->visit("/pos");
    }
    std::mutex mutex;
    std::vector<std::int64_t> acknowledged;
    std::vector<std::thread> threads;
    for (auto& terminal : terminals) {
        // The browser pointer is copied into the closure, so each thread drives its own terminal;
        // the mutex and the list are shared by reference.
        threads.emplace_back([&, browser = terminal.get()] {
            for (int i = 0; i < 6; ++i) {
                const std::int64_t id = place(*browser);
                // The lock is taken only after place() has returned. Held around the request, it
                // would make the terminals take turns and the copy would no longer meet concurrent
                // writes.
                std::lock_guard lock(mutex);
                if (id != 0) acknowledged.push_back(id);
            }
        });
    }
    // Mid-rush: some orders are in, others on their way.
    while (true) {
        {
            // Sixteen of the 96 orders are enough to start the copy, which leaves up to 80 still
            // to come while it runs.
            std::lock_guard lock(mutex);
            if (acknowledged.size() >= 16) break;
        }
        std::this_thread::yield();
    }
    std::vector<std::int64_t> before;
    {
        // The list is frozen before take() begins. Orders acknowledged up to here must be in the
        // copy; those acknowledged while it runs may fall on either side, so nothing is claimed
        // about them.
        std::lock_guard lock(mutex);
        before = acknowledged;
    }
    auto taken = backups().take(BackupKind::manual);
    // The threads are joined before the first ASSERT, because a failing ASSERT returns from the
    // test, and destroying a std::thread that is still joinable terminates the process.
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(taken) << taken.error().message();
    // 16 terminals times 6 orders: a smaller number means the running copy made some order fail.
    EXPECT_EQ(acknowledged.size(), 96u);

    const fs::path copy = backups().folder() / taken->name;
    EXPECT_EQ(db::check_integrity(copy), "ok");
    // Sixteen terminals are signed in; no sign-in travels with the copy.
    EXPECT_GT(shop_.number("SELECT COUNT(*) FROM sessions"), 16);
    // The live count above shows there were sessions to leave out, the sixteen cashiers' and the
    // owner's, so zero here is a real result and not an empty table copied as it was.
    EXPECT_EQ(number_in(copy, "SELECT COUNT(*) FROM sessions"), 0);
    for (std::int64_t id : before) {
        // Both the order row with its total and its single item row are looked up, so an order
        // caught halfway through being written would show.
        EXPECT_EQ(number_in(copy, "SELECT COUNT(*) FROM orders WHERE id = " + std::to_string(id) +
                                      " AND total = 9000"),
                  1)
            << "order " << id;
        EXPECT_EQ(number_in(copy, "SELECT COUNT(*) FROM order_items WHERE order_id = " +
                                      std::to_string(id)),
                  1);
    }
    // Nothing half-written is left beside it.
    for (const auto& entry : fs::directory_iterator(backups().folder())) {
        EXPECT_EQ(entry.path().filename().string(), taken->name);
    }
}

TEST_F(BackupsTest, RestoringAnOlderCopyBringsBackItsOrdersAndPhotosAndMigratesIt) {
    // One order is placed before the copy and one after it. After the restore the first must still
    // exist and the second must be gone from the live database.
    const std::int64_t kept = place(shop_.owner());
    ASSERT_NE(kept, 0);
    fs::create_directories(photos() / "items");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before take() reads the folder. The explicit length of 6 counts the two raw bytes and
    // "jpeg".
    std::ofstream(photos() / "items" / "teh.jpg", std::ios::binary)
        << std::string("\xff\xd8jpeg", 6);
    auto taken = backups().take(BackupKind::manual);
    ASSERT_TRUE(taken) << taken.error().message();
    const fs::path copy = backups().folder() / taken->name;
    // As an older program would have left it: without the newest table and its migration.
    exec_in(copy, "DROP TABLE idempotency_keys; DELETE FROM migrations WHERE migration LIKE "
                  "'%create_idempotency_keys_table'");

    const std::int64_t later = place(shop_.owner());
    ASSERT_NE(later, 0);
    // With the photo deleted from disk, only the restore can bring it back, so finding its bytes
    // later shows that the copy carried them.
    fs::remove(photos() / "items" / "teh.jpg");

    auto restored = backups().restore(copy, {});
    ASSERT_TRUE(restored) << restored.error().message();
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM orders WHERE id = " + std::to_string(kept)), 1);
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM orders WHERE id = " + std::to_string(later)), 0);
    // The table was dropped from the copy, so being able to count its rows at all shows that the
    // restored database was migrated; zero shows that it was created anew.
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM idempotency_keys"), 0);
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM sqlite_schema WHERE name = "
                           "'bilumo_backup_files'"),
              0);
    std::ifstream photo(photos() / "items" / "teh.jpg", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(photo), {}),
              std::string("\xff\xd8jpeg", 6));

    // The database as it was before the restore is one of the copies now.
    auto all = backups().list();
    ASSERT_TRUE(all);
    // The manual copy and the one restore() took of the database it was about to replace. The list
    // puts the newest first, so the pre-restore copy is at the front.
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ(all->front().kind, BackupKind::pre_restore);
    // The order that the restore removed survives in this copy, so restoring the wrong file can
    // itself be undone.
    EXPECT_EQ(number_in(backups().folder() / all->front().name,
                        "SELECT COUNT(*) FROM orders WHERE id = " + std::to_string(later)),
              1);

    // Every screen signs in again; the server goes on serving the restored data.
    auto after = shop_.owner().visit("/pos");
    // Copies hold no sessions, so the owner's cookie matches nothing after the restore and /pos
    // leads to the login page.
    EXPECT_TRUE(after.is_redirect());
    EXPECT_NE(after.location().find("/login"), std::string::npos) << after.location();
    TestBrowser fresh(app_);
    EXPECT_EQ(fresh.visit("/up").status, 200);
}

TEST_F(BackupsTest, ADamagedOrForeignFileIsRefusedAndChangesNothing) {
    const std::int64_t existing = place(shop_.owner());
    ASSERT_NE(existing, 0);
    auto taken = backups().take(BackupKind::manual);
    ASSERT_TRUE(taken);
    const fs::path good = backups().folder() / taken->name;
    std::ifstream in(good, std::ios::binary);
    // The whole good copy is kept in memory, so the damaged variants below start from a real
    // backup and differ only in the damage.
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const fs::path folder = app_.data_folder() / "uploads";
    fs::create_directories(folder);

    // `make` writes the file under test to the path it is given, and `code` is the error that
    // restore() must answer with.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string_view code;
    };
    const std::vector<Case> cases = {
        {"not a database", [](const fs::path& file) { std::ofstream(file) << "hello, not sqlite"; },
         app::support::errors::kBackupInvalid},
        {"cut short",
         [&](const fs::path& file) {
             std::ofstream(file, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
         },
         app::support::errors::kBackupInvalid},
        {"pages overwritten",
         [&](const fs::path& file) {
             // 64 bytes are overwritten at offset 100 of each 4096-byte block from the second on:
             // bytes 4196 to 4259, then 8292 to 8355, and so on. The first block keeps its valid
             // header, so the file still looks like a SQLite database and the damage has to be
             // found further in.
             std::string damaged = bytes;
             for (std::size_t i = 4096; i < damaged.size(); i += 4096)
                 damaged.replace(i + 100, 64, std::string(64, '\x5a'));
             std::ofstream(file, std::ios::binary) << damaged;
         },
         app::support::errors::kBackupInvalid},
        {"another program's database",
         [](const fs::path& file) { exec_in(file, "CREATE TABLE notes (text TEXT)"); },
         app::support::errors::kBackupInvalid},
        {"from a newer program",
         [&](const fs::path& file) {
             // An intact backup apart from one migration this program does not know. It gets a
             // code of its own, as the file is sound and only the program is too old for it.
             fs::copy_file(good, file);
             exec_in(file, "INSERT INTO migrations (migration, batch) VALUES "
                           "('2099_01_01_000000_create_the_future_table', 9)");
         },
         app::support::errors::kBackupTooNew},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const fs::path file = folder / (std::string(test.name) + ".sqlite");
        test.make(file);
        auto restored = backups().restore(file, {});
        ASSERT_FALSE(restored);
        EXPECT_EQ(restored.error().kind, Failure::Kind::refused);
        EXPECT_EQ(restored.error().code, test.code);
        // The single order is the one placed at the start. It is counted after each case, so the
        // case that did harm is named by the trace.
        EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM orders"), 1);
        auto all = backups().list();
        ASSERT_TRUE(all);
        // Only the manual copy is listed: a file is refused before the pre-restore copy is taken,
        // so bad uploads do not fill the folder.
        EXPECT_EQ(all->size(), 1u) << "no copy of the current database was needed";
    }
    // Still signed in: nothing happened.
    EXPECT_EQ(shop_.owner().visit("/pos").status, 200);
    for (const auto& entry : fs::directory_iterator(backups().folder())) {
        EXPECT_EQ(entry.path().filename().string(), taken->name) << "a working file was left";
    }
}

TEST_F(BackupsTest, ASchemaChangeIsPrecededByACopyAndNothingElseIs) {
    const std::int64_t id = place(shop_.owner());
    ASSERT_NE(id, 0);
    // The test database is already up to date, so this run has nothing to apply and must not leave
    // a copy.
    ASSERT_TRUE(app_.application().migrate({}));
    EXPECT_TRUE(backups().list()->empty()) << "nothing was pending";

    // As an older program left the database.
    shop_.exec("DROP TABLE idempotency_keys");
    // The record has to go along with the table. If it stayed, the migration would count as
    // already run and nothing would be pending.
    shop_.exec("DELETE FROM migrations WHERE migration LIKE '%create_idempotency_keys_table'");
    std::vector<std::string> lines;
    ASSERT_TRUE(
        app_.application().migrate([&](std::string_view line) { lines.emplace_back(line); }));
    auto all = backups().list();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1u);
    EXPECT_EQ(all->front().kind, BackupKind::pre_migration);
    ASSERT_FALSE(lines.empty());
    // The backup is the first thing reported, ahead of any line about the migrations themselves.
    EXPECT_EQ(lines.front(), "Backed up the database to " + all->front().name + ".");
    const fs::path copy = backups().folder() / all->front().name;
    // The copy lacks the table while the live database has it again, which shows that the copy was
    // taken before the schema changed and not after.
    EXPECT_EQ(number_in(copy, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'idempotency_keys'"),
              0);
    EXPECT_EQ(number_in(copy, "SELECT COUNT(*) FROM orders WHERE id = " + std::to_string(id)), 1);
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'idempotency_keys'"),
              1);
}

// The section is the owner's: a copy holds every staff member's PIN hash and every customer.
TEST_F(BackupsTest, OnlyTheOwnerReachesCopiesAndOnlyListedNamesAreServed) {
    auto taken = backups().take(BackupKind::manual);
    ASSERT_TRUE(taken);
    auto manager = shop_.staff(app::models::Role::manager, "Manajer");
    for (const std::string& target :
         {std::string("/settings/backups"), "/settings/backups/" + taken->name}) {
        EXPECT_EQ(manager->visit(target).status, 403) << target;
    }
    EXPECT_EQ(manager->post("/settings/backups").status, 403);
    EXPECT_EQ(manager->post("/settings/backups/" + taken->name + "/restore").status, 403);

    auto download =
        shop_.owner().visit("/settings/backups/" + taken->name, {.page_headers = false});
    EXPECT_EQ(download.status, 200);
    // These are the opening characters of every SQLite database file, so the body is the copy
    // itself and not a page about it.
    EXPECT_EQ(download.body.substr(0, 15), "SQLite format 3");
    EXPECT_NE(download.header("Content-Disposition").value_or("").find(taken->name),
              std::string::npos);
    // An encoded path leading out of the folder, a well-formed name that no copy has, and a name
    // like that of a working file. Each must give 404, the same answer as for a copy that does not
    // exist.
    for (const char* name : {"..%2Fdatabase%2Fbilumo.sqlite",
                             "bilumo-manual-20240101-000000.sqlite", ".tmp-abcdefgh"}) {
        EXPECT_EQ(shop_.owner().visit(std::string("/settings/backups/") + name).status, 404)
            << name;
    }

    auto page = shop_.owner().visit("/settings/backups");
    ASSERT_EQ(page.component(), "Settings/Backups");
    const auto& listed = page.prop("backups").as_array();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].at("name").as_string(), taken->name);
    EXPECT_EQ(listed[0].at("kind").as_string(), "manual");

    // A damaged upload answers with the field error and leaves the owner signed in.
    Multipart form;
    // The upload starts with the text a SQLite file starts with and goes on with filler, so
    // looking at those fifteen characters alone would accept it.
    form.file("backup", "backup.sqlite", "SQLite format 3" + std::string(5000, 'x'),
              "application/octet-stream");
    auto refused = shop_.owner().send("POST", "/settings/backups/upload", form.body(),
                                      Multipart::content_type(), {.follow = true});
    // The whole error object is compared, so an additional error on another field would fail too.
    EXPECT_EQ(json::serialize(refused.errors()), R"({"backup":"BACKUP_INVALID"})");
    EXPECT_EQ(shop_.owner().visit("/pos").status, 200);
}

TEST(BackupSchedule, TheDailyCopyIsDueOncePerShopDayFromTheQuietHour) {
    using std::chrono::hours;
    // 2025-01-15 in Jayapura (UTC+9): the quiet hour 04:00 is 19:00 UTC the day before.
    const auto at = [](const char* utc) { return *time::from_stored(utc); };
    // An empty `newest` means that no daily copy has ever been taken.
    struct Case {
        const char* now;
        std::optional<const char*> newest;
        bool due;
    };
    // A shop day runs from 04:00 to 04:00 local time, and a copy is due when the newest one
    // belongs to an earlier shop day. A copy from 19:30 UTC on the 13th was taken at 04:30 local
    // on the 14th. At 18:59 UTC on the 14th it is 03:59 on the 15th, still the shop day of the
    // 14th, so none is due; one minute later the next shop day begins.
    const std::vector<Case> cases = {
        {"2025-01-14 18:59:00", std::nullopt, true},           // never taken: at once
        {"2025-01-14 18:59:00", "2025-01-13 19:30:00", false}, // 03:59 local: still yesterday's
        {"2025-01-14 19:00:00", "2025-01-13 19:30:00", true},  // 04:00 local: a new day
        {"2025-01-15 02:00:00", "2025-01-14 19:00:00", false}, // later the same shop day
        {"2025-01-16 05:00:00", "2025-01-14 19:00:00", true},  // the computer was off a day
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.now);
        std::optional<time::TimePoint> newest;
        if (test.newest) newest = at(*test.newest);
        EXPECT_EQ(app::services::daily_backup_due(at(test.now), "Asia/Jayapura", newest), test.due);
    }
    // The same instant in Jakarta (UTC+7) is 01:59, still the day before.
    EXPECT_FALSE(app::services::daily_backup_due(at("2025-01-14 18:59:00"), "Asia/Jakarta",
                                                 at("2025-01-13 21:30:00")));
}

TEST_F(BackupsTest, DailyCopiesFollowTheOutletsClockAndTheNewestFourteenStay) {
    // The time zone is read from the outlet's row, so changing it here moves the quiet hour
    // without touching the machine's own zone.
    shop_.exec("UPDATE outlets SET timezone = 'Asia/Jayapura'");
    // 2025-01-15 03:00 UTC is 12:00 in Jayapura.
    auto first = backups().take_daily_if_due();
    ASSERT_TRUE(first);
    // Two answers are nested: the outer one says whether the check ran without error, the inner
    // one whether a copy was taken.
    ASSERT_TRUE(*first);
    app_.clock().advance(std::chrono::hours(3)); // 15:00 local
    auto again = backups().take_daily_if_due();
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);
    app_.clock().advance(std::chrono::hours(12)); // 03:00 local next day
    EXPECT_FALSE(*backups().take_daily_if_due());
    app_.clock().advance(std::chrono::hours(1)); // 04:00 local
    EXPECT_TRUE(*backups().take_daily_if_due());

    // Taken after two daily copies and before fourteen more, so pruning by age alone, without
    // regard to kind, would remove it.
    auto manual = backups().take(BackupKind::manual);
    ASSERT_TRUE(manual);
    // Each step lands at 04:00 local on the next day, the first moment a copy is due. With the two
    // above that makes 16 daily copies, of which the oldest two must be pruned.
    for (int day = 0; day < 14; ++day) {
        app_.clock().advance(std::chrono::hours(24));
        auto taken = backups().take_daily_if_due();
        ASSERT_TRUE(taken && *taken) << day;
    }
    auto all = backups().list();
    ASSERT_TRUE(all);
    std::size_t daily = 0;
    for (const auto& entry : *all) daily += entry.kind == BackupKind::daily;
    EXPECT_EQ(daily, app::services::kKeptDaily);
    EXPECT_EQ(all->size(), app::services::kKeptDaily + 1) << "the manual copy stays";
    EXPECT_EQ(all->front().kind, BackupKind::daily);
    // The manual copy is now the oldest. Either of the first two daily copies, had it stayed,
    // would stand behind it.
    EXPECT_EQ(all->back().kind, BackupKind::manual);
}

} // namespace
} // namespace bilumo::tests
