#pragma once

#include <optional>
#include <string_view>

namespace bilumo::framework::storage {

struct ImageType {
    std::string_view media_type; // "image/jpeg"
    std::string_view extension;  // "jpg"
};

// The image type of a file from its first bytes (JPEG, PNG, GIF, BMP, WebP), whatever name or
// type the sender gave it; none for anything else.
[[nodiscard]] std::optional<ImageType> detect_image_type(std::string_view bytes) noexcept;

} // namespace bilumo::framework::storage
