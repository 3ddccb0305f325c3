/*
 * Builds a uniquely named folder, opens a database file in it on a clock the test controls, and
 * hands that database out through the usual pointer operators. Setup failures surface as
 * exceptions from the constructor. Teardown closes the database first and deletes the folder
 * afterwards.
 */
#pragma once

// Test support only (included by *_test.cpp files): a database in a fresh temporary folder with a
// manual clock, removed again at the end of the test.

#include "framework/database/database.hpp"
#include "framework/time/clock.hpp"
#include "framework/time/time_text.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

namespace bilumo::framework::database::testing {

// 2026-01-15 03:00:00 UTC, a default "now" for tests.
inline time::TimePoint default_test_now() {
    return *time::from_stored("2026-01-15 03:00:00");
}

inline DatabaseOptions with_idle_connections(std::size_t count) {
    DatabaseOptions options;
    options.max_idle_connections = count;
    return options;
}

class TemporaryDatabase {
  public:
    explicit TemporaryDatabase(DatabaseOptions options = {}) : clock_(default_test_now()) {
        static std::atomic<int> counter{0};
        // The process id separates test programs running side by side, and the counter separates
        // instances within one program.
        folder_ =
            std::filesystem::temp_directory_path() /
            ("bilumo-db-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // A crashed earlier process with the same id may have left this folder behind; the test
        // must start from an empty one.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        options.file = folder_ / "bilumo.sqlite";
        auto opened = Database::open(std::move(options), clock_);
        if (!opened) throw std::runtime_error("opening test database: " + opened.error().message());
        database_ = std::move(*opened);
    }
    TemporaryDatabase(const TemporaryDatabase&) = delete;
    TemporaryDatabase& operator=(const TemporaryDatabase&) = delete;
    ~TemporaryDatabase() {
        database_.reset();
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(folder_, ignored);
    }

    Database& operator*() { return *database_; }
    Database* operator->() { return database_.get(); }
    Database& get() { return *database_; }
    time::ManualClock& clock() { return clock_; }
    const std::filesystem::path& folder() const { return folder_; }

  private:
    // Declared before database_, so the clock passed to Database::open is destroyed after the
    // database.
    time::ManualClock clock_;
    std::filesystem::path folder_;
    std::unique_ptr<Database> database_;
};

} // namespace bilumo::framework::database::testing
