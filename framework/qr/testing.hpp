#pragma once

// Test support only (included by *_test.cpp files): reading QR images back with zbarimg, the
// independent decoder that shows an image really scans.

#include "tests/support/temp_folder.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::framework::qr::testing {

[[nodiscard]] inline bool zbar_available() {
    return std::system("command -v zbarimg >/dev/null 2>&1") == 0;
}

// The exact bytes of the one QR code in a PNG image; none when zbarimg reads no code.
[[nodiscard]] inline std::optional<std::string> decode_png(std::string_view png) {
    tests::TempFolder folder("bilumo-qr");
    const auto file = folder.path() / "code.png";
    std::ofstream(file, std::ios::binary)
        .write(png.data(), static_cast<std::streamsize>(png.size()));
    const std::string command = "zbarimg --raw -q -Sbinary '" + file.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return out;
}

// Width and height from a PNG's header chunk; none when the bytes do not start like a PNG.
[[nodiscard]] inline std::optional<std::pair<std::uint32_t, std::uint32_t>>
png_size(std::string_view png) {
    if (png.size() < 24 || png.substr(0, 8) != "\x89PNG\r\n\x1a\n" || png.substr(12, 4) != "IHDR")
        return std::nullopt;
    auto be32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(png[at + i]);
        return value;
    };
    return std::pair{be32(16), be32(20)};
}

} // namespace bilumo::framework::qr::testing
