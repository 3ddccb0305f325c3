/*
 * Runs one table of byte strings through detect_image_type and compares the media type and
 * extension, or expects no result where the row holds nullptr. The refused rows are mostly near
 * misses: a shared container, a shared prefix, a wrong header size, a signature cut short.
 */
#include "framework/storage/image_type.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bilumo::framework::storage {
namespace {

using namespace std::string_literals;

// Builds 2 + 12 + 1 + 11 = 26 bytes, the shortest input accepted as BMP, with `size` at offset 14
// as the low byte of the header size.
std::string bmp_with_header_size(char size) {
    std::string bytes = "BM" + std::string(12, '\0') + std::string(1, size) + std::string(11, '\0');
    return bytes;
}

TEST(DetectImageType, ReadsTheContentNotTheName) {
    struct Case {
        std::string bytes;
        const char* media_type; // nullptr: not an image
        const char* extension;
    };
    // The s suffix keeps the NUL bytes inside the RIFF rows; a plain C string would end at the
    // first one.
    const Case cases[] = {
        {"\xFF\xD8\xFF\xE0rest"s, "image/jpeg", "jpg"},
        {"\x89PNG\r\n\x1A\n...."s, "image/png", "png"},
        {"GIF89a..."s, "image/gif", "gif"},
        {"GIF87a..."s, "image/gif", "gif"},
        {"RIFF\x10\0\0\0WEBPVP8 "s, "image/webp", "webp"},
        {bmp_with_header_size(40), "image/bmp", "bmp"},
        {"%PDF-1.7\n"s, nullptr, nullptr},
        {"RIFF\x10\0\0\0WAVEfmt "s, nullptr, nullptr}, // a sound file in the same container
        {"BM plain text that starts like a bitmap"s, nullptr, nullptr},
        {bmp_with_header_size(7), nullptr, nullptr},
        {"\xFF\xD8"s, nullptr, nullptr}, // cut short
        {""s, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        auto type = detect_image_type(c.bytes);
        if (c.media_type == nullptr) {
            EXPECT_FALSE(type) << c.bytes;
            continue;
        }
        // Stops the test on an empty result, which the lines below would dereference.
        ASSERT_TRUE(type) << c.media_type;
        EXPECT_EQ(type->media_type, c.media_type);
        EXPECT_EQ(type->extension, c.extension);
    }
}

} // namespace
} // namespace bilumo::framework::storage
