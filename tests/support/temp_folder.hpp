#pragma once

#include <filesystem>
#include <string>

namespace bilumo::tests {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
  public:
    explicit TempFolder(const std::string& label = "bilumo");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// File mode bits (e.g. 0600) of a path.
[[nodiscard]] unsigned mode_of(const std::filesystem::path& path);

// Windows has no POSIX file modes (the user's own profile folder keeps the data private there),
// so mode expectations hold only elsewhere.
#ifdef _WIN32
#define EXPECT_POSIX_MODE(path, mode) static_cast<void>(0)
#else
#define EXPECT_POSIX_MODE(path, mode) EXPECT_EQ(::bilumo::tests::mode_of(path), mode)
#endif

} // namespace bilumo::tests
