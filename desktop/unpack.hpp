#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "desktop/embedded_files.hpp"
#include "framework/result.hpp"

namespace bilumo::desktop {

inline constexpr const char* kNoScreensMessage =
    "this build of Bilumo has no screens: build it with desktop/build.sh";

// The SHA-256 (lower-case hex) of the client manifest in the file set, or the no-screens failure.
[[nodiscard]] Result<std::string> client_build_hash(std::span<const EmbeddedFile> files);

// The page template packed beside the client ("views/app.html"); empty when missing.
[[nodiscard]] std::string_view page_template(std::span<const EmbeddedFile> files);

// Makes the `public` folder of the data folder hold exactly the embedded "public/..." files, unless
// its .version already names this build. Returns true when it unpacked.
[[nodiscard]] Result<bool> unpack_client(std::span<const EmbeddedFile> files,
                                         const std::filesystem::path& data_folder);

} // namespace bilumo::desktop
