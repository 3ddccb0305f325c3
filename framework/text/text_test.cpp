#include "framework/text/text.hpp"

#include <gtest/gtest.h>

namespace bilumo::framework::text {
namespace {

TEST(Text, CaseFoldMatchesAcrossLetterCase) {
    EXPECT_EQ(case_fold("GoFood"), case_fold("gofood"));
    EXPECT_EQ(case_fold("ÉCLAIR"), case_fold("éclair"));
    EXPECT_NE(case_fold("GoFood"), case_fold("GoFoods"));
}

TEST(Text, TrimRemovesUnicodeSpaceAtBothEndsOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"  Es Teh  ", "Es Teh"},
        {"\t\nKopi\r\n", "Kopi"},
        {"\u00a0Nasi\u3000", "Nasi"},  // no-break and ideographic spaces
        {"   ", ""},
        {"", ""},
        {"a  b", "a  b"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(trim(input), expected) << input;
}

TEST(Text, LowerAndCountByCodePoint) {
    EXPECT_EQ(to_lower("Budi@Example.COM"), "budi@example.com");
    EXPECT_EQ(to_lower("ÄÖÜ"), "äöü");
    EXPECT_EQ(character_count("é"), 1u);
    EXPECT_EQ(character_count("kopi ☕"), 6u);
    EXPECT_EQ(character_count("\xff\xfe"), 2u);  // invalid bytes count one each, never crash
}

} // namespace
} // namespace bilumo::framework::text
