/*
 * Checks how the desktop shell finds its configuration folder and browser, words its message box,
 * starts child processes and opens its window. Lookups get a made-up environment built from a map,
 * so results depend on the values and temporary folders a test sets up, not on the machine's own
 * variables. Windows and other systems compile different tests for folders and browsers, as their
 * search rules differ. The window test runs a substitute program end to end: its recorded
 * arguments and its failing exit status must both come back, the latter through a callback on
 * another thread.
 */
#include "desktop/platform.hpp"
#include "desktop/window.hpp"

#include "desktop/files.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <future>
#include <signal.h>

#include <map>
#include <thread>

namespace bilumo::desktop {
namespace {

namespace fs = std::filesystem;

// The map is moved into the returned callable, which therefore stays valid after the argument is
// gone. An empty value reads as unset, as the Environment contract demands. Names are matched
// exactly, including case, so a test has to spell a key the way the code under test asks for it.
platform::Environment environment_of(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        auto it = values.find(std::string(name));
        if (it == values.end() || it->second.empty()) return std::nullopt;
        return it->second;
    };
}

// The last three quotes before the comma are the doubled quote after x followed by the one that
// closes the PowerShell string.
TEST(Platform, MessageScriptDoublesSingleQuotes) {
    EXPECT_EQ(platform::powershell_message_script("Can't open 'x'"),
              "Add-Type -AssemblyName PresentationFramework; "
              "[System.Windows.MessageBox]::Show('Can''t open "
              "''x''', 'Bilumo')");
}

TEST(Platform, MessageBoxCommandPassesTheTextAsOneArgument) {
    auto command = platform::message_box_command("a 'b' <c> & d");
#ifdef _WIN32
    EXPECT_EQ(command.program, "powershell");
#else
    EXPECT_EQ(command.program, "zenity");
    // Stops the test here when the list is empty, because back() on an empty vector is undefined.
    ASSERT_FALSE(command.arguments.empty());
    EXPECT_EQ(command.arguments.back(), "--text=a 'b' <c> & d");
#endif
}

#ifndef _WIN32
TEST(Platform, ConfigFolderFollowsXdgThenHome) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::optional<std::string> expected;
    };
    // The second row shows that a relative XDG_CONFIG_HOME is ignored in favour of HOME, and the
    // last that having neither variable is a failure, not a default.
    const Case cases[] = {
        {{{"XDG_CONFIG_HOME", "/x/config"}, {"HOME", "/home/u"}}, "/x/config"},
        {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}}, "/home/u/.config"},
        {{{"HOME", "/home/u"}}, "/home/u/.config"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto folder = platform::user_config_folder(environment_of(c.environment));
        if (c.expected) {
            ASSERT_TRUE(folder);
            EXPECT_EQ(folder->string(), *c.expected);
        } else {
            EXPECT_FALSE(folder);
        }
    }
}

TEST(Platform, BrowserIsTheFirstExecutableCandidateOnPath) {
    tests::TempFolder folder;
    fs::create_directories(folder.path() / "a");
    fs::create_directories(folder.path() / "b" / "chromium"); // a folder is no browser
    ASSERT_TRUE(write_file(folder.path() / "a" / "chromium", "#!/bin/sh\n", 0755));
    ASSERT_TRUE(write_file(folder.path() / "b" / "google-chrome", "not executable", 0644));
    // Folder b comes first and holds only things to reject: a directory with a browser's name and
    // a browser's name without the execute bit. The search has to pass over both to reach
    // a/chromium, and with b alone it must find nothing.
    std::string path = (folder.path() / "b").string() + ":" + (folder.path() / "a").string();
    auto browser = platform::find_browser(environment_of({{"PATH", path}}));
    ASSERT_TRUE(browser);
    EXPECT_EQ(*browser, folder.path() / "a" / "chromium");
    EXPECT_FALSE(
        platform::find_browser(environment_of({{"PATH", (folder.path() / "b").string()}})));
}
#else
TEST(Platform, ConfigFolderIsTheRoamingApplicationData) {
    auto folder = platform::user_config_folder(
        environment_of({{"AppData", "C:\\Users\\Sari\\AppData\\Roaming"}}));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->string(), "C:\\Users\\Sari\\AppData\\Roaming");
    EXPECT_FALSE(platform::user_config_folder(environment_of({})));
}

TEST(Platform, BrowserIsChromeOrEdgeWhereWindowsInstallsThem) {
    tests::TempFolder folder;
    const fs::path programs = folder.path() / "Program Files";
    const fs::path local = folder.path() / "Local";
    const auto environment =
        environment_of({{"ProgramFiles", programs.string()}, {"LocalAppData", local.string()}});
    // The variables are set, but nothing exists below them yet, so candidate paths alone do not
    // count as a browser.
    EXPECT_FALSE(platform::find_browser(environment));

    // Edge in Program Files, Chrome only for this user: Chrome in Program Files would come first,
    // but a user-only install still beats nothing, and Edge beats a later folder's Chrome.
    const fs::path edge = programs / "Microsoft" / "Edge" / "Application" / "msedge.exe";
    const fs::path user_chrome = local / "Google" / "Chrome" / "Application" / "chrome.exe";
    fs::create_directories(edge.parent_path());
    fs::create_directories(user_chrome.parent_path());
    ASSERT_TRUE(write_file(edge, "MZ", 0755));
    ASSERT_TRUE(write_file(user_chrome, "MZ", 0755));
    EXPECT_EQ(platform::find_browser(environment), edge);

    const fs::path chrome = programs / "Google" / "Chrome" / "Application" / "chrome.exe";
    // Chrome's path is tried before Edge's in the same program folder, yet a directory there must
    // not win. It is removed again so that a real file can take its place and come first.
    fs::create_directories(chrome); // a folder is no browser
    EXPECT_EQ(platform::find_browser(environment), edge);
    fs::remove(chrome);
    ASSERT_TRUE(write_file(chrome, "MZ", 0755));
    EXPECT_EQ(platform::find_browser(environment), chrome);
}
#endif

#ifndef _WIN32
// The server blocks its stop signals in every thread; the browser and the message box it starts
// must not inherit that mask.
TEST(Platform, ChildProcessesStartWithNoSignalBlocked) {
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    // Children normally inherit the mask of the thread that starts them. With SIGINT (2) and
    // SIGTERM (15) still blocked, the SigBlk field would end in 4002, so awk would exit with 4
    // instead of 3.
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    std::promise<std::string> ended;
    // Ends with 3 when nothing is blocked, 4 otherwise; either way the error callback reports it.
    // awk itself is the child, so its own status shows the mask it was started with.
    auto started = platform::start_process(
        "/usr/bin/awk", {"/^SigBlk/ { exit ($2 ~ /^0+$/) ? 3 : 4 }", "/proc/self/status"},
        [&ended](std::string failure) { ended.set_value(std::move(failure)); });
    // Restored before the assertion below, which may leave the test early and would otherwise keep
    // the signals blocked for later tests.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // Must come before the wait on the future: if nothing was started, no callback would fulfil
    // the promise and get() would block forever.
    ASSERT_TRUE(started) << started.error().message();
    EXPECT_EQ(ended.get_future().get(), "exit status 3");
}
#endif

TEST(Window, ArgumentsAreTheSixInOrder) {
    auto arguments = window_arguments("http://localhost:8787", "/data/window");
    const std::vector<std::string> expected = {
        "--app=http://localhost:8787", "--user-data-dir=/data/window", "--no-first-run",
        "--no-default-browser-check",  "--disable-features=Translate", "--window-size=1280,820"};
    EXPECT_EQ(arguments, expected);
}

// No browser can be found on this PATH, so the call fails before any process starts and the empty
// log callback is not needed. A result of 0 from rfind with position 0 means the message begins
// with that text.
TEST(Window, MissingBrowserGivesTheIndonesianMessage) {
    auto result = open_window("http://localhost:8787", "/tmp/w",
                              environment_of({{"PATH", "/nonexistent"}}), {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), browser_missing_message());
    EXPECT_EQ(browser_missing_message().rfind("Bilumo butuh Google Chrome atau Microsoft Edge", 0),
              0u);
    EXPECT_NE(browser_missing_message().find("https://"), std::string::npos);
}

// A stand-in browser that records its arguments, one per line, then fails with status 3.
TEST(Window, OpensTheBrowserWithItsArgumentsAndLogsAFailedEnd) {
    tests::TempFolder folder;
#ifdef _WIN32
    // Mirrors the layout that the browser search expects below ProgramFiles, so the substitute is
    // found like an installed Chrome.
    const fs::path browser = folder.path() / "Google" / "Chrome" / "Application" / "chrome.exe";
    fs::create_directories(browser.parent_path());
    fs::copy_file(tests::program_beside_tests("fake_browser.exe"), browser);
    ASSERT_TRUE(write_file(browser.parent_path() / "exit-status.txt", "3", 0644));
    const fs::path record = browser.parent_path() / "arguments.txt";
    const auto environment = environment_of({{"ProgramFiles", folder.path().string()}});
#else
    const fs::path record = folder.path() / "arguments.txt";
    // The name chromium and mode 0755 make the script acceptable to the PATH search. It writes the
    // record before it exits, so the file is complete once the failure has been reported.
    ASSERT_TRUE(write_file(folder.path() / "chromium",
                           "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" +
                               record.string() + "'\nexit 3\n",
                           0755));
    const auto environment = environment_of({{"PATH", folder.path().string()}});
#endif
    // The log callback runs on a background thread when the browser ends, so the vector is touched
    // only under this mutex.
    std::mutex mutex;
    std::vector<std::string> logged;
    auto result = open_window("http://localhost:9", folder.path() / "window", environment,
                              [&](std::string_view line) {
                                  std::lock_guard lock(mutex);
                                  logged.emplace_back(line);
                              });
    ASSERT_TRUE(result) << result.error().message();
    // open_window returns without waiting for the browser to end, so the test polls for the log
    // line: at most 400 rounds of 50 ms, about 20 seconds. The lock is released before each sleep
    // so that the callback can get in.
    for (int i = 0; i < 400; ++i) {
        {
            std::lock_guard lock(mutex);
            if (!logged.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::lock_guard lock(mutex);
    // Exactly one line is expected, and the check has to stop the test before logged[0] is read
    // from an empty vector.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "bilumo: window: exit status 3");
    EXPECT_EQ(*read_file(record),
              "--app=http://localhost:9\n--user-data-dir=" + (folder.path() / "window").string() +
                  "\n--no-first-run\n--no-default-browser-check\n--disable-features=Translate\n"
                  "--window-size=1280,820\n");
}

TEST(Window, WaitUntilUpStopsAtTheFirstYesOrTheLimit) {
    int asked = 0;
    EXPECT_TRUE(wait_until_up([&] { return ++asked == 3; }, std::chrono::seconds(5)));
    EXPECT_EQ(asked, 3);
    asked = 0;
    // The condition is never true but counts its calls. At least two calls within 300 ms show that
    // the wait keeps asking instead of trying once.
    EXPECT_FALSE(wait_until_up([&] { return ++asked < 0; }, std::chrono::milliseconds(300)));
    EXPECT_GE(asked, 2);
    // A third argument that answers yes abandons the wait, which gives false just like a limit
    // that has passed.
    EXPECT_FALSE(
        wait_until_up([] { return false; }, std::chrono::seconds(30), [] { return true; }));
}

} // namespace
} // namespace bilumo::desktop
