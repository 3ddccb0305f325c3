#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace bilumo::desktop {

// The desktop shell's own log: every line goes to standard error and, once opened, to bilumo.log,
// prefixed with the local date and time ("2026/12/18 14:02:03 message"). Lines are written whole
// under a lock, so concurrent writers never interleave.
class ProcessLog {
  public:
    ProcessLog() = default;
    ~ProcessLog();
    ProcessLog(const ProcessLog&) = delete;
    ProcessLog& operator=(const ProcessLog&) = delete;

    // Opens (creating with mode 0600) the file for appending.
    [[nodiscard]] Result<void> open(const std::filesystem::path& file);
    void close();

    // A line to both standard error and the file.
    void line(std::string_view message);
    // A line to the file only (console output of the migrations and the broadcast server).
    void file_only(std::string_view message);

  private:
    void write(std::string_view message, bool to_stderr);

    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

// "YYYY/MM/DD HH:MM:SS " for the current local time.
[[nodiscard]] std::string local_timestamp_prefix();

} // namespace bilumo::desktop
