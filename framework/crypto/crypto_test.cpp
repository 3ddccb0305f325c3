/*
 * Checks the digests against published answers, base64 in both directions and on malformed text,
 * and the comparison on equal and unequal input. Random output can't be compared with a fixed
 * value, so those tests look at its length, its alphabet and whether it repeats.
 */
#include "framework/crypto/crypto.hpp"

#include <gtest/gtest.h>

#include <regex>

#include <set>

namespace bilumo::framework::crypto {
namespace {

TEST(Crypto, DigestsMatchKnownAnswers) {
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    // RFC 4231 test case 2.
    EXPECT_EQ(hmac_sha256_hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Crypto, Base64RoundTripsAndRefusesMalformedText) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The last case is built with an explicit length because it begins with a zero byte. Its bytes
    // 00 FF 10 give the indexes 0, 15, 60 and 16, which is "AP8Q".
    for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                          Case{std::string("\0\xff\x10", 3), "AP8Q"}}) {
        EXPECT_EQ(base64_encode(c.bytes), c.text);
        std::string decoded;
        ASSERT_TRUE(base64_decode(c.text, decoded)) << c.text;
        EXPECT_EQ(decoded, c.bytes);
    }
    std::string out;
    // Three characters are refused by the length check alone, before any of them is looked at.
    EXPECT_FALSE(base64_decode("abc", out));
    // Padding anywhere but at the very end, or more than two of it, is malformed.
    for (const char* text : {"ab!d", "Zg=a", "=AAA", "Zg==Zg==", "Z===", "A==="}) {
        EXPECT_FALSE(base64_decode(text, out)) << text;
        EXPECT_TRUE(out.empty());
    }
}

TEST(Crypto, ConstantTimeCompare) {
    EXPECT_TRUE(equal_constant_time("abc", "abc"));
    EXPECT_FALSE(equal_constant_time("abc", "abd"));
    EXPECT_FALSE(equal_constant_time("abc", "abcd"));
    EXPECT_TRUE(equal_constant_time("", ""));
}

TEST(Crypto, RandomBase32UsesTheAlphabetAndDiffers) {
    std::set<std::string> seen;
    // Each text carries 26 * 5 = 130 random bits, so a repeat among twenty would mean a broken
    // source, not bad luck.
    for (int i = 0; i < 20; ++i) {
        std::string text = random_base32(26);
        ASSERT_EQ(text.size(), 26u);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"), std::string::npos)
            << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(random_bytes(32).size(), 32u);
}

TEST(RandomAlphanumeric, UsesOnlyLettersAndDigits) {
    // Long enough to need many bytes, some of which are dropped, and the length must still come
    // out exact.
    const std::string text = random_alphanumeric(2000);
    ASSERT_EQ(text.size(), 2000u);
    EXPECT_TRUE(std::regex_match(text, std::regex("[A-Za-z0-9]+")));
    // Every kind appears in a text this long; a broken mapping tends to lose one.
    EXPECT_TRUE(std::regex_search(text, std::regex("[A-Z]")));
    EXPECT_TRUE(std::regex_search(text, std::regex("[a-z]")));
    EXPECT_TRUE(std::regex_search(text, std::regex("[0-9]")));
}

} // namespace
} // namespace bilumo::framework::crypto
