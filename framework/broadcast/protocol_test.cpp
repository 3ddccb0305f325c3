/*
 * Checks the text side of the protocol with literal strings, with no socket or server involved:
 * the verdict on a handshake target, the reading of client messages and the building of server
 * frames. The first two run over tables of input and expected result. Built frames go the other
 * way: they are parsed back with Boost.JSON and compared field by field, so spacing and key order
 * are free while names, value types and nesting are pinned.
 */
#include "framework/broadcast/protocol.hpp"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

namespace bilumo::framework::broadcast {
namespace {

namespace json = boost::json;

// The order of query parameters does not matter, but their form does. protocol=8 is a number, only
// an unsupported one; 7x has trailing text and counts as an invalid version, and so does an empty
// value, while a missing parameter has a code of its own.
TEST(Handshake, RefusesWithTheCodeClientsActOn) {
    struct Case {
        const char* target;
        std::uint16_t code; // 0: accepted
    };
    // The path must be /app/ plus exactly one key. An empty key, an extra segment or a prefix
    // gives kPathNotFound; a well-formed path with another key gives kApplicationDoesNotExist.
    const Case cases[] = {
        {"/app/bilumo?protocol=7&client=js&version=8.6.0&flash=false", 0},
        {"/app/bilumo?client=js&protocol=7", 0},
        {"/app/wrong?protocol=7", close_code::kApplicationDoesNotExist},
        {"/app/bilumo?protocol=6", close_code::kUnsupportedProtocol},
        {"/app/bilumo?protocol=8", close_code::kUnsupportedProtocol},
        {"/app/bilumo?protocol=x", close_code::kInvalidVersion},
        {"/app/bilumo?protocol=7x", close_code::kInvalidVersion},
        {"/app/bilumo?protocol=", close_code::kInvalidVersion},
        {"/app/bilumo", close_code::kNoProtocol},
        {"/app/bilumo?client=js", close_code::kNoProtocol},
        {"/foo", close_code::kPathNotFound},
        {"/app/", close_code::kPathNotFound},
        {"/app/bilumo/extra?protocol=7", close_code::kPathNotFound},
        {"/live/app/bilumo?protocol=7", close_code::kPathNotFound},
    };
    for (const auto& c : cases) {
        const auto refusal = check_handshake(c.target, "bilumo");
        // No refusal is mapped to 0, so accepted and refused rows share one comparison.
        EXPECT_EQ(refusal ? refusal->code : 0, c.code) << c.target;
        if (refusal) {
            EXPECT_FALSE(refusal->message.empty()) << c.target;
        }
    }
}

TEST(ClientMessage, ReadsWhatClientsSend) {
    using Kind = ClientMessage::Kind;
    // An empty channel or auth stands for a field that is absent, of the wrong type or sent empty;
    // the parser's result does not tell these apart.
    struct Case {
        const char* text;
        Kind kind;
        const char* channel;
        const char* auth;
    };
    // Any object with a string event is at least Kind::other; broken JSON, a non-object, or a
    // missing or non-string event is Kind::invalid. A subscribe without a usable channel keeps its
    // kind and comes back with an empty channel, so whoever handles it has to check for that.
    const Case cases[] = {
        {R"({"event":"pusher:ping","data":{}})", Kind::ping, "", ""},
        {R"({"event":"pusher:pong"})", Kind::pong, "", ""},
        {R"({"event":"pusher:subscribe","data":{"auth":"","channel":"public-x"}})", Kind::subscribe,
         "public-x", ""},
        {R"({"event":"pusher:subscribe","data":{"auth":"k:ab","channel":"private-x"}})",
         Kind::subscribe, "private-x", "k:ab"},
        // data as JSON text, as some clients send it
        {R"({"event":"pusher:subscribe","data":"{\"auth\":\"k:ab\",\"channel\":\"private-x\"}"})",
         Kind::subscribe, "private-x", "k:ab"},
        // the top-level channel is not where a subscription names its channel
        {R"({"event":"pusher:subscribe","channel":"private-x"})", Kind::subscribe, "", ""},
        {R"({"event":"pusher:subscribe","data":{"channel":7}})", Kind::subscribe, "", ""},
        {R"({"event":"pusher:unsubscribe","data":{"channel":"private-x"}})", Kind::unsubscribe,
         "private-x", ""},
        {R"({"event":"client-typing","data":{"a":1},"channel":"private-x"})", Kind::client_event,
         "private-x", ""},
        {R"({"event":"pusher:signin","data":{}})", Kind::other, "", ""},
        {R"({"event":"OrderPlaced","data":"{}"})", Kind::other, "", ""},
        {R"({"data":{}})", Kind::invalid, "", ""},
        {R"({"event":5})", Kind::invalid, "", ""},
        {R"(["pusher:ping"])", Kind::invalid, "", ""},
        {R"({"event":"pusher:ping")", Kind::invalid, "", ""},
        {"", Kind::invalid, "", ""},
    };
    for (const auto& c : cases) {
        const auto message = parse_client_message(c.text);
        EXPECT_EQ(message.kind, c.kind) << c.text;
        EXPECT_EQ(message.channel, c.channel) << c.text;
        EXPECT_EQ(message.auth, c.auth) << c.text;
    }
}

TEST(ServerFrames, ConnectionEstablishedCarriesItsDataAsJsonText) {
    const auto frame = json::parse(connection_established_frame("123.456", 120)).as_object();
    // at() throws when a key is missing, which gtest reports as a failure, so the tests need no
    // separate presence checks.
    EXPECT_EQ(frame.at("event"), "pusher:connection_established");
    ASSERT_TRUE(frame.at("data").is_string()); // pusher-js and the SDKs expect a string here
    // The second parse opens the JSON text held inside the string.
    const auto data = json::parse(frame.at("data").as_string()).as_object();
    EXPECT_EQ(data.at("socket_id"), "123.456");
    EXPECT_EQ(data.at("activity_timeout"), 120);
}

TEST(ServerFrames, EventDataGoesOutVerbatim) {
    // Quotes, backslashes, control characters and non-ASCII text must come back byte for byte.
    const std::string data =
        "{\"order_id\":12,\"reason\":\"pelanggan \\\"pergi\\\"\\n\",\"x\":\"\xc3\xa9\"}";
    const auto frame =
        json::parse(event_frame("OrderCancelled", "private-outlets.3.orders", data)).as_object();
    EXPECT_EQ(frame.at("event"), "OrderCancelled");
    EXPECT_EQ(frame.at("channel"), "private-outlets.3.orders");
    EXPECT_EQ(frame.at("data").as_string(), data);

    const auto odd = std::string("line\nbreak\t\x01 \"q\" \\", 16);
    // The odd text is used as the event name too: if the name were not escaped, the frame would
    // not parse and json::parse would throw.
    EXPECT_EQ(json::parse(event_frame(odd, "c", odd)).as_object().at("data").as_string(), odd);
}

TEST(ServerFrames, ErrorsAndSubscriptionAnswersHaveTheExpectedShapes) {
    const auto fatal = json::parse(error_frame(4001, "Application does not exist")).as_object();
    // Unlike in connection_established, data is a nested object here, not JSON text.
    EXPECT_EQ(fatal.at("data").as_object().at("code"), 4001);
    const auto soft = json::parse(error_frame(0, "Invalid message format")).as_object();
    // A code of 0 means there is none to report and goes out as null, where 4001 stays a number.
    EXPECT_TRUE(soft.at("data").as_object().at("code").is_null());

    const auto succeeded = json::parse(subscription_succeeded_frame("private-x")).as_object();
    EXPECT_EQ(succeeded.at("event"), "pusher_internal:subscription_succeeded");
    EXPECT_EQ(succeeded.at("channel"), "private-x");

    const auto refused =
        json::parse(subscription_error_frame("private-x", "AuthError", "unauthorized", 401))
            .as_object();
    EXPECT_EQ(refused.at("event"), "pusher:subscription_error");
    EXPECT_EQ(refused.at("channel"), "private-x");
    // The status is a JSON number, so a quoted "401" would fail here.
    EXPECT_EQ(refused.at("data").as_object().at("status"), 401);
    EXPECT_EQ(refused.at("data").as_object().at("type"), "AuthError");
}

} // namespace
} // namespace bilumo::framework::broadcast
