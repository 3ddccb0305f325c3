#include "framework/text/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bilumo::framework::text {
namespace {

TEST(Text, CountsCodePointsNotBytes) {
    struct Case {
        std::string text;
        std::size_t characters;
    };
    for (const Case& c : {
             Case{"", 0}, Case{"Es Teh", 6}, Case{"\xC3\xA9", 1}, // é, precomposed: two bytes
             Case{"e\xCC\x81", 2},        // e + combining acute: two code points
             Case{"\xF0\x9F\x8D\xB5", 1}, // 🍵, four bytes
             Case{"caf\xC3\xA9 \xF0\x9F\x8D\xB5", 6},
             Case{"\xFF\xFE", 2}, // not UTF-8: each byte counts
             Case{"\xE2\x82", 2}, // truncated sequence
         }) {
        EXPECT_EQ(char_count(c.text), c.characters) << c.text;
    }
}

TEST(Text, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    for (const Case& c : {
             Case{"  Kopi Susu \t\r\n", "Kopi Susu"},
             Case{"\xC2\xA0Kopi\xC2\xA0", "Kopi"},       // no-break space
             Case{"\xE3\x80\x80Teh\xE2\x80\xAF", "Teh"}, // ideographic, narrow no-break
             Case{"\xE2\x80\xA8Teh\xE2\x80\xA9", "Teh"}, // line and paragraph separators
             Case{"Es\xC2\xA0Teh", "Es\xC2\xA0Teh"},     // inner space stays
             Case{" \t\xC2\xA0 ", ""},
             Case{"\xE2\x80\x8BTeh", "\xE2\x80\x8BTeh"}, // zero-width space is not white space
             Case{" \xFF ", "\xFF"},                     // malformed byte kept
         }) {
        EXPECT_EQ(trim(c.text), c.trimmed) << c.text;
    }
}

TEST(Text, LowerCasesAsciiAndUnicode) {
    EXPECT_EQ(to_lower("Ana@Example.COM"), "ana@example.com");
    EXPECT_EQ(to_lower("\xC3\x89LISE@CAF\xC3\x89.ID"),
              "\xC3\xA9lise@caf\xC3\xA9.id");    // ÉLISE@CAFÉ.ID
    EXPECT_EQ(to_lower("\xCE\xA9"), "\xCF\x89"); // Ω -> ω
    EXPECT_EQ(to_lower("A\xFF"
                       "B"),
              "a\xFF"
              "b");
}

TEST(Text, FindsWhiteSpaceAnywhere) {
    EXPECT_FALSE(has_white_space("ana@example.com"));
    EXPECT_TRUE(has_white_space("ana @example.com"));
    EXPECT_TRUE(has_white_space("ana\xC2\xA0@example.com"));
}

TEST(Text, CaseFoldMatchesAcrossLetterCase) {
    EXPECT_EQ(case_fold("GoFood"), case_fold("gofood"));
    EXPECT_EQ(case_fold("\xC3\x89"
                        "CLAIR"),
              case_fold("\xC3\xA9"
                        "clair")); // ÉCLAIR, éclair
    EXPECT_NE(case_fold("GoFood"), case_fold("GoFoods"));
}

} // namespace
} // namespace bilumo::framework::text
