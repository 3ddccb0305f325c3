#pragma once

#include "framework/result.hpp"

#include <string>
#include <string_view>

namespace bilumo::framework::qr {

// How much of the symbol may be damaged and still read (ISO/IEC 18004 levels L, M, Q, H).
enum class Correction { low, medium, quartile, high };

struct Options {
    // Width and height of the square image.
    int pixels = 512;
    Correction correction = Correction::medium;
};

// A PNG image (black on white, two colours) of the QR symbol of `text`, encoding its exact bytes.
// The symbol is centred with a quiet zone of at least four modules, every module the same whole
// number of pixels. Fails (internal) when the text is too long for a symbol or the symbol does
// not fit in the image.
[[nodiscard]] Result<std::string> png(std::string_view text, const Options& options = {});

// The same image as a data URL: "data:image/png;base64," followed by its padded Base64.
[[nodiscard]] Result<std::string> png_data_url(std::string_view text, const Options& options = {});

} // namespace bilumo::framework::qr
