#include "framework/qr/qr.hpp"

#include "framework/qr/testing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace bilumo::framework::qr {
namespace {

TEST(QrPng, ScansBackToTheExactBytesAtTheAskedSize) {
    if (!testing::zbar_available()) GTEST_SKIP() << "zbarimg is not installed";
    struct Case {
        const char* label;
        std::string text;
        int pixels;
    };
    const Case cases[] = {
        {"connect address", "http://192.168.1.23:8787", 512},
        {"lower and upper case kept", "http://Example.test/Path?Q=a", 512},
        {"UTF-8 bytes", "Kopi Senja \xe2\x98\x95 Jl. Merdeka", 512},
        // Version 40 at level M holds 2331 bytes: the densest symbol still gets whole pixels.
        {"largest symbol", std::string(2331, 'x'), 512},
        {"other size", "http://10.0.0.5:8787", 300},
    };
    for (const auto& c : cases) {
        auto image = png(c.text, {.pixels = c.pixels});
        ASSERT_TRUE(image) << c.label << ": " << image.error().message();
        EXPECT_EQ(testing::png_size(*image),
                  std::pair(std::uint32_t(c.pixels), std::uint32_t(c.pixels)))
            << c.label;
        EXPECT_EQ(testing::decode_png(*image), c.text) << c.label;
    }
}

TEST(QrPng, FailsWhenTheTextOrTheSymbolDoesNotFit) {
    EXPECT_FALSE(png(std::string(2332, 'x'))); // one byte past version 40 at level M
    EXPECT_TRUE(png(std::string(2332, 'x'), {.correction = Correction::low}));
    // Version 1 is 21 modules plus the quiet zone: 29 pixels at the least.
    EXPECT_FALSE(png("a", {.pixels = 28}));
    EXPECT_TRUE(png("a", {.pixels = 29}));
    EXPECT_FALSE(png("a", {.pixels = 0}));
}

} // namespace
} // namespace bilumo::framework::qr
