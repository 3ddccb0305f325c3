// The console tool: command-line mistakes, the production confirmation, the data folder it works
// on, the schedule, and the built executable run as a real process.
#include "desktop/console.hpp"
#include "framework/database/connection.hpp"
#include "framework/auth/password.hpp"
#include "framework/database/statement.hpp"
#include "desktop/files.hpp"
#include "framework/http/client.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/sockets.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bilumo::tests {
namespace {

namespace fs = std::filesystem;
using desktop::EmbeddedFile;

// A minimal client build: the application needs a manifest with the entry and a page template.
struct ClientBuild {
    // The constructor builds the entries of files from pointers into these strings, so contents is
    // declared first: members are initialised in declaration order, and the loop needs the strings
    // in place.
    std::vector<std::pair<std::string, std::string>> contents{
        {"public/build/.vite/manifest.json",
         R"({"resources/js/app.tsx":{"file":"assets/app-1.js","isEntry":true}})"},
        {"public/build/assets/app-1.js", "console.log('hello')"},
        {"views/app.html",
         "<!doctype html><html lang=\"{{lang}}\"><head>{{vite_tags}}{{head}}</head><body>"
         "<script data-page=\"app\" type=\"application/json\">{{page_json}}</script>"
         "<div id=\"app\"></div></body></html>"},
    };
    std::vector<EmbeddedFile> files;
    ClientBuild() {
        for (const auto& [path, bytes] : contents) {
            // The cast is needed because a std::string holds char while the entry takes unsigned
            // bytes; the size is passed along, so no terminating zero is relied on.
            files.push_back(
                {path, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}});
        }
    }
};

// Opens a connection of its own for each call, so it reads what other connections have committed.
// Errors are thrown, because ASSERT macros cannot be used in a function that returns a value, and
// GoogleTest reports the exception as a failure of the test. The table name is joined into the
// SQL, as a bound parameter cannot stand for a table.
std::int64_t count_rows(const fs::path& database, const std::string& table) {
    auto connection = framework::database::Connection::open(database);
    if (!connection) throw std::runtime_error(connection.error().message());
    auto statement = (*connection)->query("SELECT COUNT(*) FROM " + table);
    if (!statement) throw std::runtime_error(statement.error().message());
    auto step = statement->step();
    // COUNT(*) gives one row even for an empty table, so a step that yields no row is an error and
    // not a count of 0.
    if (!step || *step != framework::database::Step::row) throw std::runtime_error("no row");
    return statement->column_int64(0);
}

// The code starts at -1, so an Outcome that was not filled in matches neither the 0 nor the 1 that
// the tests expect.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// The console in this process, on a data folder of its own; nothing listens on its ports.
class ConsoleTest : public ::testing::Test {
  protected:
    // Calls the console as a function and returns its exit code with both streams as text. The
    // answer is the whole of standard input, so a line needs its own "\n", and the default ""
    // means a question meets the end of input at once.
    Outcome run(std::vector<std::string> arguments, const std::string& answer = "",
                const time::Clock* clock = nullptr) {
        std::istringstream input(answer);
        std::ostringstream out;
        std::ostringstream err;
        desktop::ConsoleOptions options;
        // Looks variables up in the fixture's map instead of the process environment, so a test
        // sets them by changing environment_ before run(). An empty value is reported as not set.
        options.environment = [this](std::string_view name) -> std::optional<std::string> {
            auto found = environment_.find(std::string(name));
            if (found == environment_.end() || found->second.empty()) return std::nullopt;
            return found->second;
        };
        options.files = build_.files;
        options.input = &input;
        options.output = &out;
        options.errors = &err;
        options.clock = clock;
        // A low cost keeps password hashing quick in the tests that seed users.
        options.password_cost = 4;
        options.web_port = web_port_;
        options.broadcast_port = broadcast_port_;
        // Points at the fixture's context and not at a local one, so that a test can cancel a
        // serve command still running on another thread.
        options.serve_context = &serve_context_;
        // The options hold pointers to the local streams, which outlive this call; their text is
        // read only after it has returned.
        const int code = desktop::run_console(arguments, std::move(options));
        return {code, out.str(), err.str()};
    }
    [[nodiscard]] fs::path database() const { return data_ / "database" / "bilumo.sqlite"; }

    // The order of these members matters: data_ is made from folder_, and environment_ from data_,
    // so moving one up would read a member not yet initialised.
    TempFolder folder_;
    // Only the path is composed here. The folder is not created, so its absence after a command
    // shows that the command touched nothing.
    fs::path data_ = folder_.path() / "data";
    std::map<std::string, std::string> environment_{{"BILUMO_DATA_DIR", data_.string()}};
    ClientBuild build_;
    unsigned short web_port_ = 9;
    unsigned short broadcast_port_ = 9;
    desktop::RunContext serve_context_;
};

// Each mistake must end with code 1 and its own message on the error stream.
TEST_F(ConsoleTest, CommandLineMistakesAreNamedAndTouchNothing) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Among the cases: "--class" and "--class=" count as the same missing value, "--seeder" is
    // refused without "--seed", and a lone "--" is treated as an unwanted argument. The seeder's
    // name is checked with or without "--force".
    const Case cases[] = {
        {{"frobnicate"}, "Command \"frobnicate\" is not defined."},
        {{"migrate", "--bogus"}, "The \"--bogus\" option does not exist."},
        {{"migrate", "--seed=yes"}, "The \"--seed\" option does not accept a value."},
        {{"migrate", "--seeder=database"}, "The \"--seeder\" option only goes with \"--seed\"."},
        {{"migrate", "--seed", "--seeder=menu"}, "Seeder \"menu\" does not exist."},
        {{"db:seed", "--class"}, "The \"--class\" option requires a value."},
        {{"db:seed", "--class="}, "The \"--class\" option requires a value."},
        {{"db:seed", "--class=menu", "--force"}, "Seeder \"menu\" does not exist."},
        {{"inspire", "loudly"}, "The command \"inspire\" takes no argument \"loudly\"."},
        {{"inspire", "--"}, "The command \"inspire\" takes no argument \"--\"."},
        {{"inspire", "--force"}, "The \"--force\" option does not exist."},
        {{"restore", "--force"}, "The command \"restore\" needs its FILE argument."},
        {{"backup", "now"}, "The command \"backup\" takes no argument \"now\"."},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.code, 1) << c.message;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
    // One check after the loop covers the whole table, since the cases share this fixture's
    // folder.
    EXPECT_FALSE(fs::exists(data_));
}

// The serve command blocks until it is cancelled, so it runs on a second thread while this one
// polls /up, cancels the shared context and then collects the outcome.
TEST_F(ConsoleTest, ServeRunsTheDesktopProgramUntilItsEndIsAsked) {
    // The variable and both ports are set before the thread starts, because run() reads them on
    // that thread without a lock.
    environment_["BILUMO_HEADLESS"] = "1";
    web_port_ = unused_port();
    broadcast_port_ = unused_port();
    auto served = std::async(std::launch::async, [this] { return run({"serve"}); });
    bool up = false;
    // The wait of 50 ms is both the pause between attempts and a watch for an early end: if the
    // command has already returned, the loop stops. Otherwise 200 rounds give the server at least
    // 200 x 50 ms = 10 seconds to come up.
    for (int i = 0; i < 200 && !up; ++i) {
        auto answer = framework::http::get("127.0.0.1", web_port_, "/up", std::chrono::seconds(1));
        up = answer && answer->status == 200;
        if (!up && served.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready)
            break;
    }
    // This must not be an ASSERT: leaving the test here would skip the cancel below, and the
    // destructor of a std::async future waits for its thread, which would still be serving.
    EXPECT_TRUE(up);
    serve_context_.cancel();
    const Outcome outcome = served.get();
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    // Read after get(), when the command has ended. A missing log becomes an empty text, which
    // fails the next check instead of stopping the test with an error.
    const std::string log = desktop::read_file(data_ / "bilumo.log").value_or("");
    EXPECT_NE(log.find(": serving http://localhost:" + std::to_string(web_port_)),
              std::string::npos)
        << log;
}

TEST_F(ConsoleTest, ChangingTheDatabaseAsksFirstUnlessForced) {
    // The empty answer stands for input that ends without a line, and "maybe" shows that an
    // unknown word counts as a refusal.
    for (const std::string answer : {"", "no\n", "maybe\n"}) {
        const Outcome refused = run({"migrate"}, answer);
        EXPECT_EQ(refused.code, 1);
        EXPECT_NE(refused.out.find("Are you sure you want to run this command?"),
                  std::string::npos);
        EXPECT_NE(refused.err.find("Command cancelled."), std::string::npos);
        // The question comes before the data folder is made, so a refusal leaves nothing behind.
        EXPECT_FALSE(fs::exists(data_)) << "answer " << answer;
    }
    const Outcome agreed = run({"migrate"}, "yes\n");
    ASSERT_EQ(agreed.code, 0) << agreed.err;
    EXPECT_NE(agreed.out.find("Running migrations."), std::string::npos);
    EXPECT_EQ(count_rows(database(), "businesses"), 0);

    // The second run finds the migrations of the first already recorded, and "--force" leaves the
    // question out altogether.
    const Outcome forced = run({"migrate", "--force"});
    ASSERT_EQ(forced.code, 0) << forced.err;
    EXPECT_EQ(forced.out.find("Are you sure"), std::string::npos);
    EXPECT_NE(forced.out.find("Nothing to migrate."), std::string::npos);
}

TEST_F(ConsoleTest, WithoutADataFolderVariableItUsesTheDesktopProgramsFolder) {
    // Replaces the whole map, so BILUMO_DATA_DIR is gone. HOME also points into the temporary
    // folder, which keeps a lookup that falls back on it away from the real user's files.
    environment_ = {{"XDG_CONFIG_HOME", (folder_.path() / "config").string()},
                    {"HOME", folder_.path().string()},
                    {"AppData", (folder_.path() / "config").string()}}; // Windows' own
    const Outcome outcome = run({"migrate", "--force"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    const fs::path folder = folder_.path() / "config" / "Bilumo";
    EXPECT_TRUE(fs::exists(folder / "database" / "bilumo.sqlite"));
    EXPECT_TRUE(fs::exists(folder / "secrets.json"));
    // Mode 0700 lets only the owner into the folder that holds secrets.json.
    EXPECT_POSIX_MODE(folder, 0700U);
}

TEST_F(ConsoleTest, SeedingWantsAMigratedDatabaseAndThenFillsItOnce) {
    // Seeding does not migrate by itself, so on a new folder it is refused even with "--force".
    const Outcome early = run({"db:seed", "--force"});
    EXPECT_EQ(early.code, 1);
    EXPECT_NE(early.err.find("the database is not migrated"), std::string::npos) << early.err;

    ASSERT_EQ(run({"migrate", "--force"}).code, 0);
    const Outcome seeded = run({"db:seed", "--force", "--class=database"});
    ASSERT_EQ(seeded.code, 0) << seeded.err;
    EXPECT_NE(seeded.out.find("Database seeding completed successfully."), std::string::npos);
    EXPECT_EQ(count_rows(database(), "businesses"), 2);
    const std::int64_t orders = count_rows(database(), "orders");
    EXPECT_GT(orders, 300);

    // The "yes" gets past the question, so the refusal comes from the business already stored. The
    // row counts below stay as they were, so no part of a second seeding was kept.
    const Outcome again = run({"db:seed"}, "yes\n");
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("already holds a business"), std::string::npos) << again.err;
    EXPECT_EQ(count_rows(database(), "businesses"), 2);
    EXPECT_EQ(count_rows(database(), "orders"), orders);
}

TEST_F(ConsoleTest, BackupCopiesTheDatabaseAndRestorePutsItBack) {
    ASSERT_EQ(run({"migrate", "--force"}).code, 0);
    // Returns nothing, which is what allows ASSERT here; a failed one leaves only this lambda, not
    // the test. The connection closes at its end, before the next command opens the database.
    const auto write = [this](const std::string& sql) {
        auto connection = framework::database::Connection::open(database());
        ASSERT_TRUE(connection);
        ASSERT_TRUE((*connection)->exec(sql));
    };
    write("INSERT INTO businesses (name, created_at, updated_at) VALUES ('Kopi Senja', "
          "'2025-01-15 03:00:00', '2025-01-15 03:00:00')");
    const Outcome backed_up = run({"backup"});
    ASSERT_EQ(backed_up.code, 0) << backed_up.err;
    const std::string prefix = "Backed up the database to ";
    // rfind with position 0 matches only at the very start of the output, so any text before the
    // message fails the test.
    ASSERT_EQ(backed_up.out.rfind(prefix, 0), 0u) << backed_up.out;
    // Cuts the path out between the prefix and the first " (". The prefix has 26 characters, so
    // with " (" found at 60 the path is the 60 - 26 = 34 characters from offset 26.
    const fs::path copy =
        backed_up.out.substr(prefix.size(), backed_up.out.find(" (") - prefix.size());
    EXPECT_EQ(copy.parent_path(), data_ / "backups");
    EXPECT_EQ(count_rows(copy, "businesses"), 1);

    // Emptying the table first means that the row seen after the restore can only come from the
    // copy.
    write("DELETE FROM businesses");
    // Without "--force" and without an answer the restore is cancelled, and the count of 0 shows
    // the live database was left alone.
    const Outcome refused = run({"restore", copy.string()});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(count_rows(database(), "businesses"), 0);
    const Outcome restored = run({"restore", copy.string(), "--force"});
    ASSERT_EQ(restored.code, 0) << restored.err;
    EXPECT_EQ(count_rows(database(), "businesses"), 1);

    // "--force" skips only the question: a file that is not a backup of the database is still
    // refused.
    const Outcome damaged = run({"restore", (data_ / "secrets.json").string(), "--force"});
    EXPECT_EQ(damaged.code, 1);
    EXPECT_NE(damaged.err.find("BACKUP_INVALID"), std::string::npos) << damaged.err;
}

TEST_F(ConsoleTest, TheDemoPasswordCanBeChosenAtSeeding) {
    // The variable must be set before the seeding, which is when the password is hashed and
    // stored.
    environment_["BILUMO_DEMO_PASSWORD"] = "ganti-sandi-demo";
    ASSERT_EQ(run({"migrate", "--force", "--seed"}).code, 0);
    auto connection = framework::database::Connection::open(database());
    ASSERT_TRUE(connection);
    auto statement =
        (*connection)->query("SELECT password FROM users WHERE email = 'dewi@kopisenja.test'");
    ASSERT_TRUE(statement);
    auto step = statement->step();
    ASSERT_TRUE(step && *step == framework::database::Step::row);
    const std::string hash = statement->column_text(0);
    // The stored value is a hash, so it is checked through verify_password and not compared as
    // text. The second check shows that another password does not match it.
    EXPECT_TRUE(framework::auth::verify_password("ganti-sandi-demo", hash));
    EXPECT_FALSE(framework::auth::verify_password("kopi2026", hash));
}

TEST_F(ConsoleTest, TheScheduleRunsInspireOnTheHour) {
    // 2025-01-15 03:00:00 UTC, then five minutes later.
    time::ManualClock clock(time::TimePoint{std::chrono::seconds(1'736'910'000)});
    // 1'736'910'000 seconds is exactly 482'475 hours, so the clock stands at minute 0, the only
    // minute that "0 * * * *" matches.
    const Outcome due = run({"schedule:run"}, "", &clock);
    ASSERT_EQ(due.code, 0) << due.err;
    EXPECT_NE(due.out.find("Running scheduled command: inspire"), std::string::npos);
    const auto quotes = desktop::inspiring_quotes();
    // Which quote is printed is not fixed, so one from the list is enough.
    EXPECT_TRUE(std::any_of(quotes.begin(), quotes.end(), [&](std::string_view quote) {
        return due.out.find(quote) != std::string::npos;
    })) << due.out;

    // At 03:05 the minute no longer matches, so nothing runs, and the list gives the next full
    // hour, 04:00.
    clock.advance(std::chrono::minutes(5));
    const Outcome idle = run({"schedule:run"}, "", &clock);
    EXPECT_EQ(idle.code, 0);
    EXPECT_EQ(idle.out, "No scheduled commands are ready to run.\n");
    const Outcome listed = run({"schedule:list"}, "", &clock);
    EXPECT_EQ(listed.out, "0 * * * *  inspire  next due 2025-01-15 04:00:00 UTC\n");
}

// ---- the executable --------------------------------------------------------------------------

// Runs the built console with BILUMO_DATA_DIR set and an empty stdin.
Outcome run_executable(const std::vector<std::string>& arguments, const fs::path& data,
                       const fs::path& scratch) {
#ifdef _WIN32
    // On Windows the program is looked up beside the test program at run time; elsewhere its path
    // is compiled in through the macro.
    const fs::path program = program_beside_tests("bilumo-console.exe");
#else
    const fs::path program = BILUMO_CONSOLE_EXECUTABLE;
#endif
    const ProgramRun run =
        run_program(program, arguments, {{"BILUMO_DATA_DIR", data.string()}}, scratch);
    // The result is copied into the same Outcome that the in-process fixture returns, so both
    // kinds of test read alike.
    Outcome outcome;
    outcome.code = run.exit_code;
    outcome.out = run.output;
    outcome.err = run.errors;
    return outcome;
}

// Unlike ConsoleTest, this fixture cannot hand over a clock, an answer or a password cost: the
// arguments and the data folder are all it controls.
class ConsoleExecutableTest : public ::testing::Test {
  protected:
    Outcome run(const std::vector<std::string>& arguments) {
        return run_executable(arguments, data_, folder_.path());
    }
    TempFolder folder_;
    fs::path data_ = folder_.path() / "data";
};

TEST_F(ConsoleExecutableTest, InspirePrintsOneQuote) {
    const Outcome outcome = run({"inspire"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    // Must stop the test when the output is empty, as back() would then be undefined and size() -
    // 1 would wrap around.
    ASSERT_FALSE(outcome.out.empty());
    EXPECT_EQ(outcome.out.back(), '\n');
    std::string line = outcome.out.substr(0, outcome.out.size() - 1);
#ifdef _WIN32
    // Windows' console output ends its lines with CR LF.
    if (line.ends_with('\r')) line.pop_back();
#endif
    const auto quotes = desktop::inspiring_quotes();
    // The whole line has to equal a quote, so extra text around it or a second line fails.
    EXPECT_NE(std::find(quotes.begin(), quotes.end(), line), quotes.end()) << line;
    EXPECT_FALSE(fs::exists(data_));
}

TEST_F(ConsoleExecutableTest, AnUnknownCommandFails) {
    const Outcome outcome = run({"db:wipe"});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find("Command \"db:wipe\" is not defined."), std::string::npos);
    EXPECT_FALSE(fs::exists(data_));
}

TEST_F(ConsoleExecutableTest, MigrateWithoutAnAnswerIsCancelled) {
    // The process meets the end of its input at the question, which counts as a refusal, and
    // "--seed" does not change that.
    const Outcome outcome = run({"migrate", "--seed"});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find("Command cancelled."), std::string::npos);
    EXPECT_FALSE(fs::exists(data_ / "database" / "bilumo.sqlite"));
}

TEST_F(ConsoleExecutableTest, MigrateAndSeedAFreshFolderThenRefuseASecondSeed) {
    const Outcome seeded = run({"migrate", "--seed", "--force"});
    ASSERT_EQ(seeded.code, 0) << seeded.err;
    EXPECT_NE(seeded.out.find("Running migrations."), std::string::npos);
    EXPECT_NE(seeded.out.find("Database seeding completed successfully."), std::string::npos);
    const fs::path database = data_ / "database" / "bilumo.sqlite";
    EXPECT_EQ(count_rows(database, "businesses"), 2);
    // These are exact counts of the seeded rows, so a change to the seed data has to be matched
    // here; orders are only held to a lower bound.
    EXPECT_EQ(count_rows(database, "users"), 8);
    EXPECT_EQ(count_rows(database, "items"), 27);
    const std::int64_t orders = count_rows(database, "orders");
    EXPECT_GT(orders, 300);

    const Outcome again = run({"db:seed", "--force"});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("already holds a business"), std::string::npos) << again.err;
    EXPECT_EQ(count_rows(database, "orders"), orders);

    const Outcome migrated = run({"migrate", "--force"});
    EXPECT_EQ(migrated.code, 0) << migrated.err;
    EXPECT_NE(migrated.out.find("Nothing to migrate."), std::string::npos);
}

} // namespace
} // namespace bilumo::tests
