/*
 * Writes timestamped lines to standard error and to an append-only file. Both public writers go
 * through write, which builds the complete text first and takes the mutex only for the output. The
 * same mutex guards file_ in open and close; while file_ is null, line reaches standard error
 * alone and file_only writes nothing.
 */
#include "desktop/process_log.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <ctime>

namespace bilumo::desktop {

std::string local_timestamp_prefix() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32];
    // The prefix takes 20 characters, as in "2026/12/18 14:02:03 ", so it fits the buffer with its
    // terminator; strftime returns the length without that terminator.
    std::size_t length = std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S ", &local);
    return {text, length};
}

ProcessLog::~ProcessLog() {
    close();
}

Result<void> ProcessLog::open(const std::filesystem::path& file) {
#ifdef _WIN32
    // The per-user %AppData% folder's access list keeps the log private there.
    int fd = ::_wopen(file.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
    if (fd < 0) return Failure::internal("open " + file.string() + ": " + std::strerror(errno));
    std::FILE* stream = ::_fdopen(fd, "ab");
    if (stream == nullptr) {
        ::_close(fd);
        return Failure::internal("open " + file.string() + ": " + std::strerror(errno));
    }
#else
    // O_CLOEXEC keeps the descriptor out of programs started later, such as the browser. The mode
    // applies only when the file is created; an existing log keeps its own.
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return Failure::internal("open " + file.string() + ": " + std::strerror(errno));
    std::FILE* stream = ::fdopen(fd, "a");
    if (stream == nullptr) {
        ::close(fd);
        return Failure::internal("open " + file.string() + ": " + std::strerror(errno));
    }
#endif
    // The new stream is ready before the old one is closed, so a failed open leaves the earlier
    // file in use.
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) std::fclose(file_);
    file_ = stream;
    return {};
}

void ProcessLog::close() {
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) {
        std::fclose(file_);
        // The null lets the destructor call close again after an explicit close.
        file_ = nullptr;
    }
}

void ProcessLog::line(std::string_view message) {
    write(message, true);
}
void ProcessLog::file_only(std::string_view message) {
    write(message, false);
}

void ProcessLog::write(std::string_view message, bool to_stderr) {
    std::string text = local_timestamp_prefix();
    text.append(message);
    // A message that already ends in a newline does not get a second one, so no blank line follows
    // it.
    if (text.empty() || text.back() != '\n') text.push_back('\n');
    std::lock_guard lock(mutex_);
    if (to_stderr) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
    if (file_ != nullptr) {
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fflush(file_);
    }
}

} // namespace bilumo::desktop
