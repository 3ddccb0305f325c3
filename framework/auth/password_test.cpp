/*
 * Checks the bcrypt functions against real libxcrypt computations: hashes from hash_password,
 * hashes made directly with crypt_rn under each accepted prefix, and one fixed hash all go through
 * verify_password. Other cases feed in passwords, costs and stored texts at or just past the
 * accepted bounds. Each test makes the hashes it needs, so no test depends on another having run.
 */
#include "framework/auth/password.hpp"
#include "framework/crypto/crypto.hpp"

#include <crypt.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace bilumo::framework::auth {
namespace {

// The lowest cost hash_password accepts; each step up doubles bcrypt's work, and these tests run
// many computations.
constexpr int kTestCost = 4;

// A hash made by libxcrypt itself under another prefix, as other programs store them.
std::string libxcrypt_hash(const char* prefix, const std::string& password) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // The salt comes from our own random source: libxcrypt's fallback reads /dev/urandom, which
    // Windows does not have.
    const std::string salt = crypto::random_bytes(16);
    EXPECT_NE(crypt_gensalt_rn(prefix, kTestCost, salt.data(), static_cast<int>(salt.size()),
                               setting, sizeof setting),
              nullptr);
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char* hash = crypt_rn(password.c_str(), setting, data.get(), sizeof(crypt_data));
    EXPECT_NE(hash, nullptr);
    // A null result becomes an empty string, so the caller's prefix check fails instead of a
    // string being built from null.
    return hash ? std::string(hash) : std::string();
}

TEST(Password, HashesAreBcryptWithThe2yPrefixAndTheGivenCost) {
    auto first = hash_password("rahasia123", kTestCost);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->substr(0, 7), "$2y$04$");
    EXPECT_EQ(first->size(), 60U);
    EXPECT_TRUE(is_bcrypt_hash(*first));
    auto second = hash_password("rahasia123", kTestCost);
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second); // salted
    EXPECT_TRUE(verify_password("rahasia123", *first));
    EXPECT_FALSE(verify_password("rahasia124", *first));
    EXPECT_FALSE(verify_password("", *first));
}

TEST(Password, VerifiesHashesOfEveryAcceptedPrefix) {
    for (const char* prefix : {"$2y$", "$2b$", "$2a$"}) {
        const std::string hash = libxcrypt_hash(prefix, "kopi susu");
        ASSERT_EQ(hash.substr(0, 4), prefix);
        // The stored hash itself serves as the setting, so the recomputed text carries the same
        // prefix and the two can be compared whole.
        EXPECT_TRUE(verify_password("kopi susu", hash)) << prefix;
        EXPECT_FALSE(verify_password("kopi susu!", hash)) << prefix;
    }
    // Written by another bcrypt implementation (PHP's documentation example).
    EXPECT_TRUE(verify_password("rasmuslerdorf",
                                "$2y$10$.vGA1O9wmRjrwAVXD98HNOgsNpDczlqm3Jq7KnEd1rVAGv3Fykk1a"));
}

TEST(Password, PasswordsBcryptWouldCutAreRefused) {
    const std::string longest(kMaxPasswordBytes, 'a');
    ASSERT_TRUE(hash_password(longest, kTestCost));

    auto too_long = hash_password(longest + "a", kTestCost);
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().kind, Failure::Kind::refused);
    EXPECT_EQ(too_long.error().code, kPasswordTooLong);
    // Multi-byte characters count as bytes: 37 two-byte letters are 74 bytes.
    std::string accented;
    for (int i = 0; i < 37; ++i) accented += "\xc3\xa9";
    EXPECT_FALSE(hash_password(accented, kTestCost));

    // The explicit length 7 keeps the NUL and the bytes after it; built from the bare literal, the
    // string would end at "abc" and be accepted.
    EXPECT_FALSE(hash_password(std::string("abc\0def", 7), kTestCost));
    EXPECT_FALSE(hash_password("fine", 3));
    EXPECT_FALSE(hash_password("fine", 32));

    // bcrypt reads 72 bytes at most, so a longer password would match the hash of its beginning.
    auto hash = hash_password(longest, kTestCost);
    ASSERT_TRUE(hash);
    EXPECT_FALSE(verify_password(longest + "extra", *hash));
    // Likewise a NUL would end the password early.
    auto short_hash = hash_password("abc", kTestCost);
    ASSERT_TRUE(short_hash);
    EXPECT_FALSE(verify_password(std::string("abc\0def", 7), *short_hash));
}

TEST(Password, VerifyRefusesWhatIsNoBcryptHash) {
    const std::string good = *hash_password("secret", kTestCost);
    // A good hash has 60 characters. The "$1$" text is 3 + 57 = 60 long and fails on its prefix;
    // the one-digit cost gives 6 + 53 = 59 and fails on length; the run of "!" has the right
    // length but leaves the alphabet.
    for (const std::string& stored :
         {std::string(), std::string("secret"), good.substr(0, 59), good + "x",
          "$2x$" + good.substr(4), "$1$" + good.substr(3), "$2y$4$" + good.substr(7),
          good.substr(0, 7) + std::string(53, '!')}) {
        EXPECT_FALSE(verify_password("secret", stored)) << stored;
        EXPECT_FALSE(verify_password_or_spend("secret", stored, kTestCost)) << stored;
    }
}

TEST(Password, VerifyOrSpendAnswersLikeVerifyForRealHashes) {
    const std::string hash = *hash_password("secret", kTestCost);
    EXPECT_TRUE(verify_password_or_spend("secret", hash, kTestCost));
    EXPECT_FALSE(verify_password_or_spend("wrong", hash, kTestCost));
    // With no stored hash, one computation is spent on a new salt and its result dropped, so an
    // empty password does not match an empty stored text.
    EXPECT_FALSE(verify_password_or_spend("", "", kTestCost));
}

} // namespace
} // namespace bilumo::framework::auth
