#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "desktop/configuration.hpp"
#include "desktop/embedded_files.hpp"
#include "desktop/platform.hpp"
#include "desktop/run_context.hpp"
#include "framework/time/clock.hpp"

namespace bilumo::desktop {

// Everything the console tool takes from outside; the program passes the process's own, tests
// their own.
struct ConsoleOptions {
    platform::Environment environment = platform::process_environment();
    // The client build the desktop program would unpack: the application is assembled from it.
    std::span<const EmbeddedFile> files;
    std::istream* input = nullptr;  // answers "are you sure?"; none answers no
    std::ostream* output = nullptr; // required
    std::ostream* errors = nullptr; // required
    const time::Clock* clock = nullptr;
    // Lower bcrypt cost for tests only; 0 keeps the shipped default.
    int password_cost = 0;
    // Where a running copy of the desktop program would answer; announcements of seeded orders
    // go to its broadcast server only while it does.
    unsigned short web_port = kWebPort;
    unsigned short broadcast_port = kBroadcastPort;
    // What ends `serve`; without one, Ctrl+C and the process's other stop signals do.
    RunContext* serve_context = nullptr;
};

// Runs one console command on the desktop program's data folder (BILUMO_DATA_DIR or the default)
// and returns the process exit code: 0 on success, 1 for an unknown command, a bad option, a
// cancelled confirmation or a failure, with the reason on `errors`.
//
//   list                                   the commands (also with no arguments)
//   inspire                                one inspiring quote
//   migrate [--force] [--seed] [--seeder=NAME]
//   db:seed [--force] [--class=NAME]       the demo data by default (seeder "database")
//   serve                                  the desktop program, its log on this console
//   schedule:list, schedule:run            the schedule: inspire hourly at minute 0
//
// The configuration is the desktop program's, so its environment is production: migrate and
// db:seed ask for confirmation unless --force is given.
[[nodiscard]] int run_console(std::span<const std::string> arguments, ConsoleOptions options);

// The quotes inspire chooses from.
[[nodiscard]] std::span<const std::string_view> inspiring_quotes();

} // namespace bilumo::desktop
