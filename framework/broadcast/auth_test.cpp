/*
 * Tests channel signatures, the checks on socket ids and channel names, and the authorization
 * body. Fixed expected digests pin the exact layout of the signed text, which a sign-then-verify
 * test alone could not do, since both directions share the same code. The other cases are tables
 * of inputs placed just inside and just outside each rule.
 */
#include "framework/broadcast/auth.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bilumo::framework::broadcast {
namespace {

// The protocol's documented example credentials.
constexpr std::string_view kKey = "278d425bdf160c739803";
constexpr std::string_view kSecret = "7ada5a610fc98c20e325";

TEST(ChannelSignature, MatchesTheKnownAnswers) {
    EXPECT_EQ(channel_signature("1234.1234", "private-foobar", kKey, kSecret),
              "278d425bdf160c739803:"
              "58df8b0c36d6982b82c3ecf6b4662e34fe8c25bba48f5369f135bf843651c3a4");
    // The channel data is signed as the exact text given; the same JSON with other spacing or
    // member order would give another digest.
    EXPECT_EQ(channel_signature("1234.1234", "presence-foobar", kKey, kSecret,
                                R"({"user_id":10,"user_info":{"name":"Mr. Channels"}})"),
              "278d425bdf160c739803:"
              "31935e7d86dba64c2a90aed31fdc61869f9b22ba9d8863bba239c03ca481bc80");
}

TEST(ChannelSignature, VerifiesOnlyTheExactSignature) {
    // The reference signature; most cases below change a single ingredient of it and must be
    // rejected.
    const std::string good = channel_signature("1.2", "private-a", kKey, kSecret);
    struct Case {
        const char* what;
        std::string auth;
        bool accepted;
    };
    const Case cases[] = {
        {"the signature itself", good, true},
        {"signed for another socket", channel_signature("1.3", "private-a", kKey, kSecret), false},
        {"signed for another channel", channel_signature("1.2", "private-b", kKey, kSecret), false},
        {"signed with another secret", channel_signature("1.2", "private-a", kKey, "other"), false},
        {"another key in front", channel_signature("1.2", "private-a", "other", kSecret), false},
        {"the digest without the key", good.substr(kKey.size() + 1), false},
        {"upper-case digest",
         [&] {
             std::string upper = good;
             // Upper-cases the whole text, letters in the key included. The comparison is byte for
             // byte, so hex digits in the other case do not match.
             for (auto& c : upper) c = static_cast<char>(std::toupper(c));
             return upper;
         }(),
         false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(verify_channel_signature(c.auth, "1.2", "private-a", kKey, kSecret), c.accepted)
            << c.what;
    }
}

// The accepted ids include numbers too large for 32 bits, since the digits are never converted.
// The last rejected id has 21 digits before the dot, one over the limit.
TEST(SocketId, AcceptsOnlyTwoDigitRunsJoinedByADot) {
    const std::pair<const char*, bool> cases[] = {
        {"1234.5678", true}, {"0.0", true},       {"8146297421.1093471209", true},
        {"", false},         {"1234", false},     {"1234.", false},
        {".5678", false},    {"12.34.56", false}, {"-1.2", false},
        {"1.2 ", false},     {"a.b", false},      {"123456789012345678901.1", false},
    };
    for (const auto& [id, valid] : cases) EXPECT_EQ(is_valid_socket_id(id), valid) << id;
}

// Names of 200 and 201 characters sit on either side of the limit. The accented letter fails
// because each of its two UTF-8 bytes lies outside the ASCII set.
TEST(ChannelName, AcceptsTheProtocolAlphabetUpToTheLimit) {
    const std::pair<std::string, bool> cases[] = {
        {"private-outlets.3.orders", true},
        {"a-zA-Z0-9_=@,.;", true},
        {std::string(kMaxChannelNameLength, 'a'), true},
        {std::string(kMaxChannelNameLength + 1, 'a'), false},
        {"", false},
        {"with space", false},
        {"slash/inside", false},
        {"quote\"", false},
        {"caf\xc3\xa9", false},
    };
    for (const auto& [name, valid] : cases) EXPECT_EQ(is_valid_channel_name(name), valid) << name;
}

TEST(SignPrivate, AnswersTheAuthObjectOrRefusesTheField) {
    auto body = sign_private("1234.1234", "private-foobar", kKey, kSecret);
    ASSERT_TRUE(body);
    // The literal is split in two only for line length; the body is a single string without
    // spaces.
    EXPECT_EQ(*body, R"({"auth":"278d425bdf160c739803:)"
                     R"(58df8b0c36d6982b82c3ecf6b4662e34fe8c25bba48f5369f135bf843651c3a4"})");

    // Each row has one fault, so the field named in the refusal is unambiguous. The presence
    // channel has a valid name and is refused only for its kind.
    const std::tuple<const char*, const char*, const char*> refusals[] = {
        {"12.x", "private-foobar", "socket_id"},
        {"1.2", "public-foobar", "channel_name"},
        {"1.2", "private-foo bar", "channel_name"},
        {"1.2", "presence-foobar", "channel_name"},
    };
    for (const auto& [socket, channel, field] : refusals) {
        auto refused = sign_private(socket, channel, kKey, kSecret);
        ASSERT_FALSE(refused) << socket << " " << channel;
        // Checks which field was refused, not the code.
        EXPECT_EQ(refused.error().field, field);
    }
}

} // namespace
} // namespace bilumo::framework::broadcast
