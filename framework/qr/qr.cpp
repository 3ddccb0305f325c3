/*
 * Encodes bytes as a QR symbol with libqrencode, paints the modules into a square buffer of one
 * byte per pixel, and lets libpng turn that buffer into a PNG in memory. The module size is
 * settled before the buffer is allocated, so a size that cannot hold the symbol fails early. The
 * data URL form wraps the same PNG in Base64 and passes its failures on.
 */
#include "framework/qr/qr.hpp"

#include "framework/crypto/crypto.hpp"

#include <png.h>
#include <qrencode.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace bilumo::framework::qr {

namespace {

// Quiet zone the standard asks for around the symbol, in modules.
constexpr int kQuietModules = 4;

QRecLevel level_of(Correction correction) {
    switch (correction) {
    case Correction::low:
        return QR_ECLEVEL_L;
    case Correction::medium:
        return QR_ECLEVEL_M;
    case Correction::quartile:
        return QR_ECLEVEL_Q;
    case Correction::high:
        return QR_ECLEVEL_H;
    }
    // Reached just for a value outside the enumerators; the switch has no default so that
    // compilers can warn about an unhandled one.
    return QR_ECLEVEL_M;
}

// Lets unique_ptr release the symbol through the library's own function on every return path.
struct FreeSymbol {
    void operator()(QRcode* symbol) const { QRcode_free(symbol); }
};

} // namespace

Result<std::string> png(std::string_view text, const Options& options) {
    // 8-bit mode keeps the exact bytes (a NUL included), which the string entry points of
    // libqrencode would not.
    errno = 0;
    // Version 0 leaves the library to choose the smallest symbol that holds the data at the given
    // level.
    std::unique_ptr<QRcode, FreeSymbol> symbol(QRcode_encodeData(
        static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
        level_of(options.correction)));
    if (!symbol) {
        return Failure::internal("QR code of " + std::to_string(text.size()) +
                                 " bytes: " + std::strerror(errno));
    }

    const int modules = symbol->width;
    const int pixels = options.pixels;
    // Whole pixels per module, rounded down: a 21-module symbol in 300 pixels gives 300 / 29 = 10.
    // A size of zero or less gives 0 and is refused below, before it is used as a buffer size.
    const int scale = pixels > 0 ? pixels / (modules + 2 * kQuietModules) : 0;
    if (scale == 0) {
        return Failure::internal("QR code of " + std::to_string(modules) +
                                 " modules does not fit in " + std::to_string(pixels) + " pixels");
    }
    // Splits the leftover pixels evenly, which widens the quiet zone: (300 - 21 * 10) / 2 = 45
    // pixels, more than the 40 that four modules need.
    const int offset = (pixels - modules * scale) / 2;

    // One byte per pixel as colour-map indices: 0 is white, 1 is black. libpng packs the
    // two-entry map into a 1-bit palette image.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(pixels) * pixels, 0);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The lowest bit of a module's byte is its colour, 1 for dark; the other bits describe
            // its role in the symbol and must be masked off.
            if ((symbol->data[y * modules + x] & 1) == 0) continue;
            for (int dy = 0; dy < scale; ++dy) {
                auto* row =
                    image.data() + static_cast<std::size_t>(offset + y * scale + dy) * pixels;
                std::memset(row + offset + x * scale, 1, static_cast<std::size_t>(scale));
            }
        }
    }

    static constexpr std::uint8_t kColourMap[] = {255, 255, 255, 0, 0, 0};
    png_image description{};
    description.version = PNG_IMAGE_VERSION;
    description.width = static_cast<png_uint_32>(pixels);
    description.height = static_cast<png_uint_32>(pixels);
    description.format = PNG_FORMAT_RGB_COLORMAP;
    description.colormap_entries = 2;

    // An upper bound for the encoded image. The write takes size as the capacity and sets it to
    // the bytes written, so the string is trimmed afterwards.
    std::string encoded(PNG_IMAGE_PNG_SIZE_MAX(description), '\0');
    png_alloc_size_t size = encoded.size();
    const bool written = png_image_write_to_memory(&description, encoded.data(), &size, 0,
                                                   image.data(), pixels, kColourMap) != 0;
    const std::string message = description.message;
    png_image_free(&description);
    if (!written) return Failure::internal("QR code image: " + message);
    encoded.resize(size);
    return encoded;
}

Result<std::string> png_data_url(std::string_view text, const Options& options) {
    auto image = png(text, options);
    if (!image) return image.error();
    return "data:image/png;base64," + crypto::base64_encode(*image);
}

} // namespace bilumo::framework::qr
