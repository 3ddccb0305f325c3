/*
 * Runs the whole start-up inside the test process, against temporary data folders and loopback
 * ports, and judges it by its HTTP answers, files, log, alerts and exit code. RunningCopy puts run
 * on its own thread with an environment made from a map, so several copies can compete for one
 * data folder and port. A test waits until a copy serves or ends, then stops it or collects its
 * exit code, and only then reads what must be final, such as the log. Stamps of files taken before
 * and after show whether a later copy wrote to them.
 */
#include "desktop/startup.hpp"

#include "desktop/files.hpp"
#include "framework/http/client.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/sockets.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <future>
#include <map>
#include <mutex>
#include <cctype>
#include <thread>

namespace bilumo::desktop {
namespace {

namespace fs = std::filesystem;
namespace http = framework::http;
using tests::TempFolder;

// The entry names assets/app-1.js, which ClientBuild packs under public/build, so the manifest and
// the files agree.
const std::string kManifest =
    R"({"resources/js/app.tsx":{"file":"assets/app-1.js","isEntry":true}})";

// A small embedded client. The entries of files point at the bytes held in contents, so contents
// must stay unchanged for as long as files is in use.
struct ClientBuild {
    std::vector<std::pair<std::string, std::string>> contents{
        {"public/build/.vite/manifest.json", kManifest},
        {"public/build/assets/app-1.js", "console.log('hello')"},
        {"public/favicon.ico", "icon-bytes"},
        {"views/app.html",
         "<!doctype html><html lang=\"{{lang}}\"><head>{{vite_tags}}{{head}}</head><body>"
         "<script data-page=\"app\" type=\"application/json\">{{page_json}}</script>"
         "<div id=\"app\"></div></body></html>"},
    };
    std::vector<EmbeddedFile> files;
    ClientBuild() {
        for (const auto& [path, bytes] : contents) {
            files.push_back(
                {path, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}});
        }
    }
};

// A port that was free a moment ago.
unsigned short free_port() {
    return tests::unused_port();
}

// A stand-in browser installed in `folder`, where the program looks for one, that writes its
// arguments to `record`.
struct FakeBrowser {
    // The name and value of an environment variable, ready to be put into the map given to
    // RunningCopy.
    std::pair<std::string, std::string> variable; // makes the program find it
    fs::path record;
};
FakeBrowser fake_browser(const fs::path& folder) {
#ifdef _WIN32
    // The helper program is copied to the path below ProgramFiles where Chrome is normally
    // installed, and the variable returned below points ProgramFiles at the test's folder.
    const fs::path chrome = folder / "Google" / "Chrome" / "Application" / "chrome.exe";
    fs::create_directories(chrome.parent_path());
    fs::copy_file(tests::program_beside_tests("fake_browser.exe"), chrome);
    return {{"ProgramFiles", folder.string()}, chrome.parent_path() / "arguments.txt"};
#else
    fs::create_directories(folder);
    const fs::path record = folder / "arguments.txt";
    // Mode 0755 makes the script executable, so it can be started when PATH leads to this folder.
    // It writes its arguments on one line of the record.
    EXPECT_TRUE(write_file(folder / "chromium",
                           "#!/bin/sh\necho \"$@\" > '" + record.string() + "'\n", 0755));
    return {{"PATH", folder.string()}, record};
#endif
}

// Collects the alerts of one copy. The sink is called on the thread that runs the program while
// the test reads from its own, so both sides take the mutex. The sink keeps a pointer to this
// object, which must therefore outlive the run.
struct Alerts {
    std::mutex mutex;
    std::vector<std::string> shown;
    std::function<void(std::string_view)> sink() {
        return [this](std::string_view text) {
            std::lock_guard lock(mutex);
            shown.emplace_back(text);
        };
    }
};

// One copy of the program running in a thread of the test.
class RunningCopy {
  public:
    // Starts the program at once. A broadcast_port of 0 means "pick a free one"; a test passes a
    // real number to make that port collide.
    RunningCopy(const fs::path& data, unsigned short port,
                std::map<std::string, std::string> environment = {},
                unsigned short broadcast_port = 0)
        : port_(port), broadcast_port_(broadcast_port != 0 ? broadcast_port : free_port()) {
        // Set last, so the data argument wins over an entry of the same name in the map.
        environment["BILUMO_DATA_DIR"] = data.string();
        StartOptions options;
        // The map is captured by value because the lookup outlives this constructor. An empty
        // value is reported as not set, and the real process environment is never consulted.
        options.environment = [environment](std::string_view name) -> std::optional<std::string> {
            auto it = environment.find(std::string(name));
            if (it == environment.end() || it->second.empty()) return std::nullopt;
            return it->second;
        };
        options.files = build_.files;
        options.web_port = port;
        options.broadcast_port = broadcast_port_;
        options.bind_address = "127.0.0.1";
        options.context = &context_;
        options.alert = alerts.sink();
        // The async policy forces a thread of its own; a deferred run would start only when the
        // result is asked for, and the copy would never begin to serve.
        exit_ = std::async(std::launch::async, [options = std::move(options)]() mutable {
            return run(std::move(options));
        });
    }
    // Cancelling is enough here: the destructor of exit_ then blocks until run has returned.
    // Without the cancel it would wait for a copy that keeps serving.
    ~RunningCopy() { context_.cancel(); }

    // Waits until the copy answers /up, or until it has ended.
    bool wait_until_serving() {
        // Each round allows a request up to one second and then waits 50 ms for the end of the
        // run, so refused connections alone keep this trying for about 10 seconds. An answer
        // proves only that some copy serves the port, not that it is this one.
        for (int i = 0; i < 200; ++i) {
            auto answer = http::get("127.0.0.1", port_, "/up", std::chrono::seconds(1));
            if (answer && answer->status == 200) return true;
            if (exit_.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready)
                return false;
        }
        return false;
    }
    // Blocks until the run is over. This and exit_code take the result out of the future, which
    // works once, so a test calls just one of them, once, and asks has_ended or wait_until_serving
    // only before that.
    int stop() {
        context_.cancel();
        return exit_.get();
    }
    // Does not cancel, so it suits copies that end by themselves; on a serving copy it would block
    // forever.
    int exit_code() { return exit_.get(); }
    // Only waits and leaves the result in place, so the exit code can still be collected
    // afterwards.
    bool has_ended(std::chrono::milliseconds within) {
        return exit_.wait_for(within) == std::future_status::ready;
    }

    Alerts alerts;

  private:
    ClientBuild build_;
    RunContext context_;
    unsigned short port_;

  public:
    unsigned short broadcast_port_;

  private:
    // Declared last so that it is destroyed first: its destructor waits for the thread, which
    // still uses the context, the embedded files and the alerts above.
    std::future<int> exit_;
};

// Which file a path names and when it was last written: a file replaced or rewritten differs.
struct Stamp {
    // The file's number in its file system. It changes when a new file takes over the path, even
    // if the times happen to match.
    std::uint64_t file = 0;
    std::int64_t modified = 0;
    bool operator==(const Stamp&) const = default;
};
Stamp stamp_of(const fs::path& path) {
#ifdef _WIN32
    // Asks for no read or write access and shares everything, so a file the running copy has open
    // can still be examined.
    HANDLE handle =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE) return {};
    ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    // Windows returns both numbers as 32-bit halves. A high half of 1 and a low half of 2 give
    // 4294967298, which is 2 to the power of 32, plus 2.
    return {(std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
            (std::int64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                info.ftLastWriteTime.dwLowDateTime};
#else
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005. Whole seconds would
    // miss a rewrite within the same second.
    return {info.st_ino,
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
#endif
}

// A relative data folder is made absolute before anything uses it.
TEST(Startup, ARelativeDataFolderIsMadeAbsolute) {
    // The "." in the middle is there on purpose. Paths are compared part by part, so the expected
    // result below matches only if the folder was also normalised.
    auto folder = data_folder([](std::string_view name) -> std::optional<std::string> {
        if (name == "BILUMO_DATA_DIR") return std::string("shop/./data");
        return std::nullopt;
    });
    ASSERT_TRUE(folder) << folder.error().message();
    EXPECT_TRUE(folder->is_absolute());
    EXPECT_EQ(*folder, std::filesystem::current_path() / "shop" / "data");
}

// The data folder lies two levels below the temporary one and neither level exists yet, so the
// start has to create both.
TEST(Startup, FirstStartPreparesTheDataFolderAndServes) {
    TempFolder root;
    const fs::path data = root.path() / "nested" / "Bilumo";
    const unsigned short port = free_port();
    RunningCopy copy(data, port, {{"BILUMO_HEADLESS", "1"}});
    ASSERT_TRUE(copy.wait_until_serving());

    EXPECT_POSIX_MODE(data, 0700u);
    EXPECT_POSIX_MODE(data / "bilumo.log", 0600u);
    EXPECT_POSIX_MODE(data / "secrets.json", 0600u);
    EXPECT_POSIX_MODE(data / "database", 0700u);
    EXPECT_TRUE(fs::exists(data / "database" / "bilumo.sqlite"));
    // A SHA-256 in hex is 32 bytes of two digits each, so 64 characters and no line end.
    EXPECT_EQ(read_file(data / "public" / ".version")->size(), 64u);

    auto version = http::get("127.0.0.1", port, "/api/version", std::chrono::seconds(2));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->status, 200);
    EXPECT_EQ(version->body, R"({"version":"0.1.0"})");

    auto script = http::get("127.0.0.1", port, "/build/assets/app-1.js", std::chrono::seconds(2));
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
    EXPECT_EQ(script->body, "console.log('hello')");
    EXPECT_EQ(script->headers.get("Content-Type").value_or(""), "text/javascript; charset=utf-8");

    // secrets.json lies one level above the public folder, so the two ".." targets, plain and
    // percent-encoded, try to climb out to a file that does exist. They must get the same 404 as
    // names that do not.
    for (const char* target :
         {"/nothing-here", "/../secrets.json", "/%2e%2e/secrets.json", "/api/nothing"}) {
        auto missing = http::get("127.0.0.1", port, target, std::chrono::seconds(2));
        ASSERT_TRUE(missing) << target;
        EXPECT_EQ(missing->status, 404) << target;
    }

    // The copy has ended once stop returns, so the log read next is complete.
    EXPECT_EQ(copy.stop(), 0);
    std::string log = *read_file(data / "bilumo.log");
    const std::string serving = "bilumo 1.0.0: serving http://localhost:" + std::to_string(port) +
                                " (data in " + data.string() + ")\n";
    EXPECT_NE(log.find(serving), std::string::npos) << log;
    // Every line starts with the local date and time, "YYYY/MM/DD HH:MM:SS ".
    const std::string shape = "dddd/dd/dd dd:dd:dd ";
    // Keeps the indexing below within the log when it is empty or cut short.
    ASSERT_GT(log.size(), shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd') {
            // The cast is needed because isdigit is undefined for negative values, which a plain
            // char may have.
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(log[i]))) << log.substr(0, 20);
        } else {
            EXPECT_EQ(log[i], shape[i]) << log.substr(0, 20);
        }
    }
    // The migrations' console went to the file.
    EXPECT_NE(log.find("2026_12_14_130000_add_checker_enabled_to_outlets_table"),
              std::string::npos);
}

TEST(Startup, SecondCopyOnlyOpensAWindowAndTouchesNothing) {
    TempFolder root;
    const fs::path data = root.path() / "data";
    const unsigned short port = free_port();
    RunningCopy first(data, port, {{"BILUMO_HEADLESS", "1"}});
    ASSERT_TRUE(first.wait_until_serving());

    // Installed only after the first copy serves. The first copy is not given the browser
    // variable, so the record can come only from the second.
    const FakeBrowser browser = fake_browser(root.path() / "bin");
    const fs::path& record = browser.record;

    // Taken while the first copy serves and compared after the second has ended: equal stamps mean
    // that the file was neither replaced nor rewritten.
    const Stamp secrets = stamp_of(data / "secrets.json");
    const Stamp version = stamp_of(data / "public" / ".version");
    const Stamp database = stamp_of(data / "database" / "bilumo.sqlite");

    // Headless or not, the second copy opens its window onto the first and ends with 0.
    RunningCopy second(data, port, {{"BILUMO_HEADLESS", "1"}, browser.variable});
    EXPECT_EQ(second.exit_code(), 0);
    // The browser is a process of its own and may write its record after the copy has ended, so
    // the file gets about 2 seconds to appear.
    for (int i = 0; i < 100 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(read_file(record).value_or("").find("--app=http://localhost:" + std::to_string(port)),
              std::string::npos);

    EXPECT_EQ(stamp_of(data / "secrets.json"), secrets);
    EXPECT_EQ(stamp_of(data / "public" / ".version"), version);
    EXPECT_EQ(stamp_of(data / "database" / "bilumo.sqlite"), database);

    // Without any browser the second copy fails with the message, logged and shown.
    RunningCopy third(data, port, {{"PATH", (root.path() / "empty").string()}});
    EXPECT_EQ(third.exit_code(), 1);
    {
        std::lock_guard lock(third.alerts.mutex);
        ASSERT_EQ(third.alerts.shown.size(), 1u);
        // Searching backwards from position 0 can match only there, which makes this a test for
        // the beginning of the text.
        EXPECT_EQ(third.alerts.shown[0].rfind("Bilumo butuh Google Chrome", 0), 0u);
    }
    EXPECT_NE(read_file(data / "bilumo.log")->find("bilumo: Bilumo butuh Google Chrome"),
              std::string::npos);
    EXPECT_EQ(first.stop(), 0);
}

// Two copies started together on a fresh data folder: the second waits for the first to serve,
// then only opens its window onto it, instead of unpacking beside it and failing.
TEST(Startup, TwoCopiesStartedTogetherEndWithOneServing) {
    TempFolder root;
    const fs::path data = root.path() / "data";
    const unsigned short port = free_port();
    const FakeBrowser browser = fake_browser(root.path() / "bin");
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE(trial);
        // Each trial needs a fresh folder, or the second one would find the client unpacked and
        // the database set up. Both copies of the trial before are gone by now, as their
        // destructors wait for them.
        fs::remove_all(data);
        RunningCopy first(data, port, {{"BILUMO_HEADLESS", "1"}, browser.variable});
        RunningCopy second(data, port, {{"BILUMO_HEADLESS", "1"}, browser.variable});
        // Whichever took the lock first serves until stopped; the other opened a window onto it
        // and ended with 0. Only the ending tells them apart: /up answers for either.
        RunningCopy* ended = nullptr;
        // A round takes up to 100 ms, 50 for each copy, so the loop gives up after about a minute.
        for (int i = 0; i < 600 && ended == nullptr; ++i) {
            if (first.has_ended(std::chrono::milliseconds(50)))
                ended = &first;
            else if (second.has_ended(std::chrono::milliseconds(50)))
                ended = &second;
        }
        ASSERT_NE(ended, nullptr) << "neither copy ended";
        RunningCopy& window = *ended;
        RunningCopy& serving = ended == &first ? second : first;
        // Checked on the copy that has not ended, so the answer comes from the one that holds the
        // port.
        ASSERT_TRUE(serving.wait_until_serving());
        EXPECT_EQ(window.exit_code(), 0);
        // An exit code of 0 shows that the serving copy was not disturbed by the other and still
        // ends in order.
        EXPECT_EQ(serving.stop(), 0);
        std::lock_guard lock(window.alerts.mutex);
        EXPECT_TRUE(window.alerts.shown.empty()) << window.alerts.shown.front();
    }
}

TEST(Startup, PortHeldByAnotherProgramFailsAtServing) {
    TempFolder root;
    const fs::path data = root.path() / "data";
    // Another program holds the port and does not speak HTTP.
    const int holder = tests::listen_on_loopback(8);
    ASSERT_GE(holder, 0);
    const unsigned short port = tests::local_port(holder);

    RunningCopy copy(data, port, {{"BILUMO_HEADLESS", "1"}});
    // Blocks until the run has failed. The holder is closed only afterwards, so the port stays
    // taken during the whole start.
    EXPECT_EQ(copy.exit_code(), 1);
    tests::close_socket(holder);

    std::string log = *read_file(data / "bilumo.log");
    // It got as far as serving: the serving line, then the failure.
    auto serving = log.find(": serving http://localhost:");
    // The leading space follows the date and time. The serving line does not match, because there
    // a version number stands between "bilumo" and the colon.
    auto failure = log.find(" bilumo: ");
    ASSERT_NE(serving, std::string::npos) << log;
    ASSERT_NE(failure, std::string::npos) << log;
    EXPECT_LT(serving, failure);
    std::lock_guard lock(copy.alerts.mutex);
    ASSERT_EQ(copy.alerts.shown.size(), 1u);
    EXPECT_FALSE(copy.alerts.shown[0].empty());
}

// A listener on a free loopback port that never answers; returns its descriptor and port.
std::pair<int, unsigned short> hold_a_port() {
    const int holder = tests::listen_on_loopback(8);
    return {holder, tests::local_port(holder)};
}

TEST(Startup, LiveUpdatesRunBesideServingAndTheirFailureDoesNotStopIt) {
    TempFolder root;
    {
        // First half: both ports are free, so the web server and the broadcast server should both
        // answer.
        RunningCopy copy(root.path() / "one", free_port(), {{"BILUMO_HEADLESS", "1"}});
        ASSERT_TRUE(copy.wait_until_serving());
        // The broadcast server answers its Events API (unsigned: refused, but answered).
        std::optional<int> status;
        // /up can answer before the broadcast server listens, so a failed request is repeated
        // after 20 ms, up to 100 times. Any HTTP status ends the loop.
        for (int i = 0; i < 100 && !status; ++i) {
            auto answer = http::get("127.0.0.1", copy.broadcast_port_, "/apps/bilumo/events",
                                    std::chrono::seconds(1));
            if (answer)
                status = answer->status;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(status);
        EXPECT_GE(*status, 400);
        EXPECT_EQ(copy.stop(), 0);
    }
    auto [holder, taken] = hold_a_port();
    // Second half: the broadcast port is already held, while the web port is free, so only live
    // updates can fail.
    RunningCopy copy(root.path() / "two", free_port(), {{"BILUMO_HEADLESS", "1"}}, taken);
    ASSERT_TRUE(copy.wait_until_serving());
    std::string log;
    // The failure is logged by the running copy at a moment the test cannot know, so the log is
    // read again until the text appears. A log that cannot be read counts as empty.
    for (int i = 0; i < 100 && log.find("live updates stopped") == std::string::npos; ++i) {
        log = read_file(root.path() / "two" / "bilumo.log").value_or("");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(log.find(" bilumo: live updates stopped: "), std::string::npos) << log;
    // Asked again after the failure was logged, which shows that the web server outlived it.
    EXPECT_TRUE(copy.wait_until_serving());
    EXPECT_EQ(copy.stop(), 0);
    tests::close_socket(holder);
}

TEST(Startup, FailedMigrationFailsWithTheSetupMessage) {
    TempFolder root;
    const fs::path data = root.path() / "data";
    // The folder is made here because SQLite creates a missing database file but not the folders
    // above it.
    ASSERT_TRUE(make_folder(data / "database", 0700));
    // A database that already has a table the first migration creates, but no record of it.
    sqlite3* db = nullptr;
    // sqlite3_open expects UTF-8 on every platform, while string() on Windows may give another
    // encoding.
    const std::u8string file = (data / "database" / "bilumo.sqlite").u8string();
    ASSERT_EQ(sqlite3_open(reinterpret_cast<const char*>(file.c_str()), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE users (id INTEGER)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the copy starts, so this connection cannot be what makes the migration fail.
    sqlite3_close(db);
    RunningCopy copy(data, free_port(), {{"BILUMO_HEADLESS", "1"}});
    EXPECT_EQ(copy.exit_code(), 1);
    std::lock_guard lock(copy.alerts.mutex);
    ASSERT_EQ(copy.alerts.shown.size(), 1u);
    // Only the beginning is fixed; the rest carries the cause of the failure.
    EXPECT_EQ(copy.alerts.shown[0].rfind("setting up the database: ", 0), 0u)
        << copy.alerts.shown[0];
}

TEST(Startup, HeadlessOnlyForExactlyOne) {
    // "01" and " 1" rule out reading the value as a number or trimming it, and "true" and "yes"
    // rule out other ways to say yes.
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"true", false}, {"01", false},
                                                  {"", false}, {"yes", false},  {" 1", false}};
    for (const auto& [value, expected] : cases) {
        std::string text = value;
        platform::Environment environment =
            [text](std::string_view name) -> std::optional<std::string> {
            // The empty case is reported as not set, as RunningCopy does, so it covers a missing
            // variable.
            if (name != "BILUMO_HEADLESS" || text.empty()) return std::nullopt;
            return text;
        };
        EXPECT_EQ(is_headless(environment), expected) << value;
    }
}

} // namespace
} // namespace bilumo::desktop
