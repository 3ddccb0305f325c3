/*
 * Writes the application's log through an spdlog logger held in a private state object, and
 * deletes daily files that fall outside the kept window. `open` creates the folder, prunes it and
 * then builds the logger; until that has succeeded the logger pointer is null and the three write
 * calls do nothing. Pruning goes by file names, so it works without an open log.
 */
#include "framework/log/app_log.hpp"

#include "framework/time/time_text.hpp"

#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/spdlog.h>

#include <system_error>

namespace bilumo::framework::log {

struct AppLog::State {
    std::shared_ptr<spdlog::logger> logger;
};

AppLog::AppLog() : state_(std::make_unique<State>()) {}
AppLog::~AppLog() {
    if (state_->logger) state_->logger->flush();
}

Result<void> AppLog::open(const std::filesystem::path& folder, int keep_days, time::TimePoint now) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return Failure::internal("create " + folder.string() + ": " + error.message());
    prune_daily_files(folder, "bilumo", keep_days, now);
    try {
        // Rotates at 00:00 and appends, so a restart on the same day continues that day's file.
        auto sink = std::make_shared<spdlog::sinks::daily_file_sink_mt>(
            (folder / "bilumo.log").string(), 0, 0, false, static_cast<uint16_t>(keep_days));
        state_->logger = std::make_shared<spdlog::logger>("bilumo", std::move(sink));
        state_->logger->set_pattern("[%Y-%m-%d %H:%M:%S] %l: %v");
        // Info is the lowest level written here, so each message reaches the file at once instead
        // of waiting in a buffer.
        state_->logger->flush_on(spdlog::level::info);
    } catch (const spdlog::spdlog_ex& failure) {
        return Failure::internal(std::string("application log: ") + failure.what());
    }
    return {};
}

void AppLog::info(std::string_view message) {
    if (state_->logger) state_->logger->info(message);
}
void AppLog::warning(std::string_view message) {
    if (state_->logger) state_->logger->warn(message);
}
void AppLog::error(std::string_view message) {
    if (state_->logger) state_->logger->error(message);
}

void prune_daily_files(const std::filesystem::path& folder, std::string_view stem, int keep_days,
                       time::TimePoint now) {
    // Files of days before the first kept day go; today counts as one of the kept days.
    auto today = std::chrono::floor<std::chrono::days>(now);
    // With 14 days kept on 2026-12-18, 13 days are subtracted and the first kept day is
    // 2026-12-05.
    std::string oldest_kept =
        time::to_date_text(std::chrono::year_month_day{today - std::chrono::days(keep_days - 1)});
    std::string prefix = std::string(stem) + "_";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        // stem_YYYY-MM-DD.log
        if (name.size() != prefix.size() + 14 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".log") != 0) {
            continue;
        }
        std::string day = name.substr(prefix.size(), 10);
        if (!time::parse_date(day)) continue;
        // Year-first, zero-padded dates sort as text in calendar order.
        if (day < oldest_kept) {
            // A file that cannot be removed is skipped; the others are still handled.
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

} // namespace bilumo::framework::log
