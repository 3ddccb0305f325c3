/*
 * Runs the pruning function on a temporary folder with real files and checks which of them are
 * left. The names cover the last kept day, the first expired one, a file from long before, another
 * stem and a name without a date.
 */
#include "framework/log/app_log.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace bilumo::framework::log {
namespace {

TEST(AppLog, PruneKeepsTheWindowAcrossGapsAndIgnoresOtherFiles) {
    // The process id keeps parallel test runs out of each other's folder.
    auto folder =
        std::filesystem::temp_directory_path() / ("bilumo-log-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const char* names[] = {"bilumo_2026-12-18.log", "bilumo_2026-12-05.log",
                           "bilumo_2026-12-04.log", "bilumo_2025-01-01.log",
                           "other_2020-01-01.log",  "bilumo_notadate.log"};
    for (const char* name : names) std::ofstream(folder / name) << "x";

    using namespace std::chrono;
    // Ten in the morning, so the cut to whole days inside the function matters.
    time::TimePoint now{sys_days{year{2026} / December / 18} + hours(10)};
    prune_daily_files(folder, "bilumo", 14, now);

    auto exists = [&](const char* name) { return std::filesystem::exists(folder / name); };
    EXPECT_TRUE(exists("bilumo_2026-12-18.log"));
    EXPECT_TRUE(exists("bilumo_2026-12-05.log")); // the 14th day back, still kept
    EXPECT_FALSE(exists("bilumo_2026-12-04.log"));
    EXPECT_FALSE(exists("bilumo_2025-01-01.log"));
    EXPECT_TRUE(exists("other_2020-01-01.log"));
    EXPECT_TRUE(exists("bilumo_notadate.log"));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace bilumo::framework::log
