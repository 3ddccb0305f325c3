#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "framework/result.hpp"
#include "framework/time/clock.hpp"

namespace bilumo::framework::log {

// The application's own log: one file per day ("bilumo_YYYY-MM-DD.log") in its folder, the last
// `keep_days` kept. Safe for concurrent writers. Without `open` it writes nowhere, which is what
// unit tests want.
class AppLog {
  public:
    AppLog();
    ~AppLog();
    AppLog(const AppLog&) = delete;
    AppLog& operator=(const AppLog&) = delete;

    [[nodiscard]] Result<void> open(const std::filesystem::path& folder, int keep_days,
                                    time::TimePoint now);

    void info(std::string_view message);
    void warning(std::string_view message);
    void error(std::string_view message);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Removes daily files older than the window. The sink prunes only at its own midnight rotation and
// only a run of consecutive days, so gaps (the shop closed for a week) would otherwise stay
// forever.
void prune_daily_files(const std::filesystem::path& folder, std::string_view stem, int keep_days,
                       time::TimePoint now);

} // namespace bilumo::framework::log
