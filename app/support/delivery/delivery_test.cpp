#include "app/support/delivery/plate.hpp"
#include "app/support/delivery/text.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace bilumo::app::support::delivery {
namespace {

struct Case {
    std::string_view text;
    std::string_view expected;
};

TEST(CleanText, TrimsAndCollapsesWhiteSpace) {
    const std::vector<Case> cases = {
        {"  Budi   Santoso  ", "Budi Santoso"},
        {"\tBudi\r\n\fSantoso\n", "Budi Santoso"},
        {"GF-123", "GF-123"},
        {"", ""},
        {" \t\n ", ""},
        // Only the five ASCII white space characters are collapsed; others are text.
        {"a\vb", "a\vb"},
        {"Budi\xc2\xa0Santoso", "Budi\xc2\xa0Santoso"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clean_text(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(NormalizePlate, SpacesTheUsualShapeAndKeepsTheRestCleaned) {
    const std::vector<Case> cases = {
        {"b1234xyz", "B 1234 XYZ"},
        {"ab-12-c", "AB 12 C"},
        {"dk 1", "DK 1"},
        {"B1234", "B 1234"},
        {"  b  1234   xyz ", "B 1234 XYZ"},
        {"B 1234XYZ", "B 1234 XYZ"},
        {"b.1234.xy", "B 1234 XY"},
        // Not the usual shape: cleaned and upper-cased, otherwise unchanged.
        {"B 12345", "B 12345"},
        {"abc 123", "ABC 123"},
        {"B 1234 WXYZ", "B 1234 WXYZ"},
        {"1234 B", "1234 B"},
        {"B 12 34", "B 12 34"},
        {"B", "B"},
        {"CD 12 123", "CD 12 123"},
        {"---", ""},
        {"", ""},
        // Letters outside A to Z are not plate characters.
        {"b\xc3\xa9"
         "1234",
         "B 1234"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_plate(c.text), c.expected) << '"' << c.text << '"';
    }
}

} // namespace
} // namespace bilumo::app::support::delivery
