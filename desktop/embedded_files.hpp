#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace bilumo::desktop {

// One file packed into the executable; `path` uses forward slashes: "public/..." for the client
// files, "views/app.html" for the page template.
struct EmbeddedFile {
    std::string_view path;
    std::span<const unsigned char> bytes;
};

// The files packed into this executable (defined by the generated index of the build).
std::span<const EmbeddedFile> embedded_files();

} // namespace bilumo::desktop
