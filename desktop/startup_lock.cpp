/*
 * Takes an exclusive lock on a file by blocking in the system call, then ties it to one object's
 * lifetime. A handle equal to kNone means the object owns nothing, and a move leaves its source in
 * that state, so a lock is released once, by its last owner. The file's content is never read or
 * written.
 */
#include "desktop/startup_lock.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <string>
#include <utility>

namespace bilumo::desktop {

Result<StartupLock> StartupLock::acquire(const std::filesystem::path& file) {
#ifdef _WIN32
    // Both share flags are needed: without them a second copy would fail here instead of waiting
    // in LockFileEx.
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return Failure::internal("start-up lock " + file.string() + ": cannot be opened");
    }
    OVERLAPPED whole{};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        ::CloseHandle(handle);
        return Failure::internal("start-up lock " + file.string() + ": cannot be locked");
    }
    return StartupLock(handle);
#else
    // O_CLOEXEC keeps a program started later from inheriting the descriptor, and the lock with
    // it.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Failure::internal("start-up lock " + file.string() + ": " + std::strerror(errno));
    }
    while (::flock(fd, LOCK_EX) != 0) {
        // A signal handler can interrupt the wait, which is no failure.
        if (errno == EINTR) continue;
        // Copied before close, which may overwrite errno.
        const std::string reason = std::strerror(errno);
        ::close(fd);
        return Failure::internal("start-up lock " + file.string() + ": " + reason);
    }
    return StartupLock(fd);
#endif
}

StartupLock::StartupLock(StartupLock&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)) {}

StartupLock& StartupLock::operator=(StartupLock&& other) noexcept {
    if (this != &other) {
        // The lock held so far is dropped first, or its handle would leak.
        release();
        handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
}

StartupLock::~StartupLock() {
    release();
}

void StartupLock::release() noexcept {
    if (handle_ == kNone) return;
#ifdef _WIN32
    // Unlocked before closing: Windows drops the lock of a closed handle only "when resources
    // allow", and a copy waiting for it could wait on.
    OVERLAPPED whole{};
    ::UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(handle_);
#else
    ::close(handle_); // closing the descriptor drops the flock
#endif
    handle_ = kNone;
}

} // namespace bilumo::desktop
