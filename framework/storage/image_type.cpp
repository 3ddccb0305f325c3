/*
 * Compares the leading bytes of a file with fixed signatures, one format after another, and
 * returns the media type and extension of the first match. BMP is tried last and also needs a
 * number read from its header. The views in the result point at string literals, so they outlive
 * the input.
 */
#include "framework/storage/image_type.hpp"

#include <array>
#include <cstdint>

namespace bilumo::framework::storage {

namespace {

bool starts_with(std::string_view bytes, std::string_view magic) {
    // substr clamps its length, so input shorter than the magic compares unequal.
    return bytes.substr(0, magic.size()) == magic;
}

std::uint32_t little_endian_32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Without the step through unsigned char, a byte of 0x80 or more could sign-extend over
        // the higher bits. Bytes 28 00 00 00 give 40.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// "BM" alone starts too many ordinary files; the size of the header that follows the file header
// is one of the few the format defines.
bool is_bmp(std::string_view bytes) {
    if (bytes.size() < 26 || !starts_with(bytes, "BM")) return false;
    constexpr std::array<std::uint32_t, 7> kHeaderSizes{12, 40, 52, 56, 64, 108, 124};
    const std::uint32_t size = little_endian_32(bytes, 14);
    for (std::uint32_t known : kHeaderSizes) {
        if (size == known) return true;
    }
    return false;
}

} // namespace

std::optional<ImageType> detect_image_type(std::string_view bytes) noexcept {
    using namespace std::string_view_literals;
    if (starts_with(bytes, "\xFF\xD8\xFF"sv)) return ImageType{"image/jpeg", "jpg"};
    if (starts_with(bytes, "\x89PNG\r\n\x1A\n"sv)) return ImageType{"image/png", "png"};
    if (starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv)) {
        return ImageType{"image/gif", "gif"};
    }
    // The length test comes first because substr(8) throws on shorter input, which would end the
    // program in a noexcept function. Bytes 4 to 7 hold a size that varies, so they are skipped.
    if (bytes.size() >= 12 && starts_with(bytes, "RIFF"sv) && bytes.substr(8, 4) == "WEBP"sv) {
        return ImageType{"image/webp", "webp"};
    }
    if (is_bmp(bytes)) return ImageType{"image/bmp", "bmp"};
    return std::nullopt;
}

} // namespace bilumo::framework::storage
