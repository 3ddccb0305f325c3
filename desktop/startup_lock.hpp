#pragma once

#include "framework/result.hpp"

#include <filesystem>

namespace bilumo::desktop {

// An exclusive lock on a file of the data folder, held from before the "already serving?" probe
// through unpacking and migrations until the server listens. Two copies started together would
// otherwise both unpack into the same folder and both fail; the second now waits, then finds the
// first serving and only opens a window. The operating system drops the lock when the holder
// ends, however it ends.
class StartupLock {
  public:
    // Waits until the lock is free and takes it. Fails when the file cannot be opened or locked.
    [[nodiscard]] static Result<StartupLock> acquire(const std::filesystem::path& file);

    StartupLock(StartupLock&& other) noexcept;
    StartupLock& operator=(StartupLock&& other) noexcept;
    StartupLock(const StartupLock&) = delete;
    StartupLock& operator=(const StartupLock&) = delete;
    ~StartupLock();

  private:
#ifdef _WIN32
    using Handle = void*;
    static constexpr Handle kNone = nullptr;
#else
    using Handle = int;
    static constexpr Handle kNone = -1;
#endif
    explicit StartupLock(Handle handle) : handle_(handle) {}
    void release() noexcept;

    Handle handle_ = kNone;
};

} // namespace bilumo::desktop
