#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace bilumo::desktop {

// Whole-file reads and writes with explicit modes, for the data folder's small files.
[[nodiscard]] std::optional<std::string> read_file(const std::filesystem::path& file);

// Writes through a temporary file and a rename, so a crash never leaves a half-written file; the
// file ends with exactly `mode` whatever the umask.
[[nodiscard]] Result<void> write_file(const std::filesystem::path& file, std::string_view bytes,
                                      unsigned mode);

// Creates the folder and its missing parents with `mode`; folders that exist are left alone.
[[nodiscard]] Result<void> make_folder(const std::filesystem::path& folder, unsigned mode);

} // namespace bilumo::desktop
