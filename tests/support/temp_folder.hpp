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

} // namespace bilumo::tests
