/*
 * Runs the Events API from both ends: signed_target and trigger_body build requests as a publisher
 * would, answer_events_api judges them, and the tests compare the status and the events that come
 * back. The body and batch tests go through post(), which signs whatever it is given, so a refusal
 * there comes from the content and not from the signature. The tamper test damages a signed target
 * by hand instead. Clock values are passed in as fixed seconds, and the limits are the defaults of
 * EventLimits, so the boundary numbers below have to move with those defaults.
 */
#include "framework/broadcast/events_api.hpp"

#include "framework/crypto/crypto.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bilumo::framework::broadcast {
namespace {

// The count given here reappears unchanged as auth_timestamp in a signed target, which the
// known-answer test relies on.
time::TimePoint at(long long seconds) {
    return time::TimePoint(std::chrono::seconds(seconds));
}

// The protocol's documented example request.
const Application kExampleApp{"3", "271c8979086df088d0c2", "7ad3773142a6692b25b8"};
// Part of the signed text, so the expected signature holds for this second only.
constexpr long long kExampleTime = 1353088179;
// Must stay byte for byte as it is, since even an added space changes body_md5 and with it the
// signature. The data member is JSON inside a JSON string, hence the escaped quotes.
constexpr std::string_view kExampleBody =
    R"({"name":"foo","channels":["project-3"],"data":"{\"some\":\"data\"}"})";
constexpr std::string_view kExampleSignature =
    "da454824c97ba181a32ccc17a72625ba02771f50b50e1e7430e47a1f3f457e6c";

// Id and key are the same text, so a test that alters one of them in a target has to match on
// "/apps/" or "auth_key=" as well to hit the right place.
const Application kApp{"bilumo", "bilumo", "s3cret"};
// An arbitrary fixed present; request ages are written as offsets from it.
constexpr long long kNow = 1'800'000'000;

// Signs for the same path and body that it then submits. With both times left at kNow the request
// has age zero, well inside the timestamp window.
ApiAnswer post(std::string_view path, std::string_view body, long long signed_at = kNow,
               long long now = kNow) {
    return answer_events_api(
        kApp, {}, "POST", signed_target("POST", path, body, kApp.key, kApp.secret, at(signed_at)),
        body, at(now));
}

TEST(EventsApiSignature, MatchesTheKnownAnswer) {
    // Checked by itself first, so a wrong digest shows up apart from a mistake in building or
    // signing the target.
    EXPECT_EQ(crypto::md5_hex(kExampleBody), "ec365a775a4cd0599faeb73354201b6f");
    const auto target = signed_target("POST", "/apps/3/events", kExampleBody, kExampleApp.key,
                                      kExampleApp.secret, at(kExampleTime));
    // Compares the whole string, which pins the parameter order and the spelling as well as the
    // signature value.
    EXPECT_EQ(target, "/apps/3/events?auth_key=271c8979086df088d0c2&auth_timestamp=1353088179"
                      "&auth_version=1.0&body_md5=ec365a775a4cd0599faeb73354201b6f"
                      "&auth_signature=" +
                          std::string(kExampleSignature));

    // The verifier accepts the documented request as a publisher would send it.
    const auto answer =
        answer_events_api(kExampleApp, {}, "POST", target, kExampleBody, at(kExampleTime));
    EXPECT_EQ(answer.status, 200) << answer.body;
    ASSERT_EQ(answer.events.size(), 1u);
    EXPECT_EQ(answer.events[0].name, "foo");
    // One level of JSON decoding has been undone: the escaped quotes of the body are plain quotes
    // here.
    EXPECT_EQ(answer.events[0].data, R"({"some":"data"})");
    EXPECT_EQ(answer.events[0].channels, std::vector<std::string>{"project-3"});
}

// Each case changes one thing about a request that is otherwise good, and the first case shows
// that the untouched request passes.
TEST(EventsApiSignature, RefusesEveryTamperedRequest) {
    const std::string body = R"({"name":"OrderPlaced","data":"{}","channels":["private-a"]})";
    const std::string good =
        signed_target("POST", "/apps/bilumo/events", body, kApp.key, kApp.secret, at(kNow));
    // Replaces the first match only. A pattern that is not found leaves the text as it was, so a
    // misspelt one makes its case fail with 200 instead of passing unnoticed.
    auto replace = [](std::string text, std::string_view from, std::string_view to) {
        const auto where = text.find(from);
        return where == std::string::npos ? text : text.replace(where, from.size(), to);
    };
    // 15 is the length of "auth_signature=", so this is the index of the first signature digit.
    const auto signature_at = good.find("auth_signature=") + 15;
    std::string flipped = good;
    // Picks '1' for '0' and '0' for anything else, so the digit surely differs while the signature
    // keeps its length and stays hexadecimal.
    flipped[signature_at] = flipped[signature_at] == '0' ? '1' : '0';

    // `now` is the server's clock; the target stays signed for kNow.
    struct Case {
        const char* what;
        std::string method;
        std::string target;
        std::string body;
        long long now;
        int status;
    };
    // The expected statuses also pin the order of checks. PUT gives 401 and not 405 because the
    // signature is judged before the method, and "/up" gives 404 without any query because the
    // application is looked up first. With the 600 second window, a difference of 600 still passes
    // and 601 fails in either direction.
    const Case cases[] = {
        {"the request as signed", "POST", good, body, kNow, 200},
        {"body changed after signing", "POST", good, replace(body, "{}", "{\"x\":1}"), kNow, 401},
        {"wrong body_md5 in the query", "POST", replace(good, "body_md5=", "body_md5=0"), body,
         kNow, 401},
        {"one signature digit changed", "POST", flipped, body, kNow, 401},
        {"signature missing", "POST", good.substr(0, good.find("&auth_signature")), body, kNow,
         401},
        {"another key", "POST", replace(good, "auth_key=bilumo", "auth_key=other"), body, kNow,
         401},
        {"auth_version other than 1.0", "POST",
         replace(good, "auth_version=1.0", "auth_version=2.0"), body, kNow, 401},
        {"parameter repeated", "POST", good + "&auth_key=bilumo", body, kNow, 401},
        {"signed for another method", "PUT", good, body, kNow, 401},
        {"timestamp 600 s old", "POST", good, body, kNow + 600, 200},
        {"timestamp 601 s old", "POST", good, body, kNow + 601, 401},
        {"timestamp 601 s ahead", "POST", good, body, kNow - 601, 401},
        {"unknown application", "POST", replace(good, "/apps/bilumo/", "/apps/other/"), body, kNow,
         404},
        {"not the API at all", "POST", "/up", "", kNow, 404},
    };
    for (const auto& c : cases) {
        const auto answer = answer_events_api(kApp, {}, c.method, c.target, c.body, at(c.now));
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        // A refusal must not hand over events that a caller could deliver by mistake.
        if (c.status != 200) {
            EXPECT_TRUE(answer.events.empty()) << c.what;
        }
    }
}

// A caller without a valid signature gets 401 even for a path that does not exist, so it cannot
// find out which endpoints there are.
TEST(EventsApiSignature, AnswersOtherPathsAndMethodsOnlyWhenSigned) {
    EXPECT_EQ(post("/apps/bilumo/channels", "{}").status, 404);
    const auto get = answer_events_api(
        kApp, {}, "GET",
        signed_target("GET", "/apps/bilumo/events", "", kApp.key, kApp.secret, at(kNow)), "",
        at(kNow));
    EXPECT_EQ(get.status, 405);
    const auto unsigned_post =
        answer_events_api(kApp, {}, "POST", "/apps/bilumo/channels", "{}", at(kNow));
    EXPECT_EQ(unsigned_post.status, 401);
}

TEST(EventsApiBody, EnforcesTheLimits) {
    // 10240 bytes, exactly the default max_data_bytes, so it must still be accepted.
    const std::string ten_kib(10 * 1024, 'x');
    std::string hundred_channels;
    // Builds "c0","c1" up to "c99", each name quoted, with a comma before all but the first.
    for (int i = 0; i < 100; ++i)
        hundred_channels += (i ? ",\"c" : "\"c") + std::to_string(i) + "\"";
    struct Case {
        const char* what;
        std::string body;
        int status;
    };
    // Limits are tested in pairs where possible: 10240 bytes pass and one more x gives 413, 100
    // channels pass and adding c100 gives 400. Only oversized data is answered 413.
    const Case cases[] = {
        {"data of exactly 10 KiB", R"({"name":"E","data":")" + ten_kib + R"(","channel":"a"})",
         200},
        {"data one byte over 10 KiB", R"({"name":"E","data":")" + ten_kib + R"(x","channel":"a"})",
         413},
        {"100 channels", R"({"name":"E","data":"","channels":[)" + hundred_channels + "]}", 200},
        {"101 channels", R"({"name":"E","data":"","channels":[)" + hundred_channels + ",\"c100\"]}",
         400},
        {"no channel", R"({"name":"E","data":""})", 400},
        {"empty channel list", R"({"name":"E","data":"","channels":[]})", 400},
        {"invalid channel name", R"({"name":"E","data":"","channel":"a b"})", 400},
        {"channel name of 201 characters",
         R"({"name":"E","data":"","channel":")" + std::string(201, 'c') + "\"}", 400},
        {"non-string data", R"({"name":"E","data":{"a":1},"channel":"a"})", 400},
        {"no data", R"({"name":"E","channel":"a"})", 400},
        {"no name", R"({"data":"","channel":"a"})", 400},
        {"name of 201 characters",
         R"({"name":")" + std::string(201, 'n') + R"(","data":"","channel":"a"})", 400},
        {"malformed socket_id", R"({"name":"E","data":"","channel":"a","socket_id":"1.x"})", 400},
        {"well-formed socket_id", R"({"name":"E","data":"","channel":"a","socket_id":"1.2"})", 200},
        {"invalid JSON", R"({"name":"E",)", 400},
        {"JSON that is not an object", R"(["E"])", 400},
    };
    for (const auto& c : cases) {
        const auto answer = post("/apps/bilumo/events", c.body);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        // One request makes one event however many channels it names, so the case with 100
        // channels also expects 1.
        EXPECT_EQ(answer.events.size(), c.status == 200 ? 1u : 0u) << c.what;
    }
}

// Round trip: what trigger_body writes must be read back field by field. The data contains quotes,
// so escaping and unescaping have to cancel out.
TEST(EventsApiBody, ReadsTheTriggerItWasSent) {
    Event sent{"OrderPlaced",
               {"private-outlets.3.orders", "private-outlets.4.orders"},
               R"({"order_id":12,"number":105})",
               "123.456"};
    const auto answer = post("/apps/bilumo/events", trigger_body(sent));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body, "{}");
    ASSERT_EQ(answer.events.size(), 1u);
    EXPECT_EQ(answer.events[0].name, sent.name);
    EXPECT_EQ(answer.events[0].channels, sent.channels);
    EXPECT_EQ(answer.events[0].data, sent.data);
    EXPECT_EQ(answer.events[0].exclude_socket_id, sent.exclude_socket_id);
}

// A batch is all or nothing: valid items come back in request order, and one bad item leaves no
// events at all.
TEST(EventsApiBatch, DeliversInOrderOrNotAtAll) {
    const auto two = post("/apps/bilumo/batch_events",
                          R"({"batch":[{"name":"A","channel":"c","data":"1"},)"
                          R"({"name":"B","channel":"d","data":"2","socket_id":"1.2"}]})");
    ASSERT_EQ(two.status, 200) << two.body;
    ASSERT_EQ(two.events.size(), 2u);
    EXPECT_EQ(two.events[0].name, "A");
    EXPECT_EQ(two.events[1].name, "B");
    EXPECT_EQ(two.events[1].exclude_socket_id, "1.2");

    // One item more than the default max_batch_events of 10; each item is valid, so only the count
    // can be the cause of the refusal.
    std::string eleven = R"({"batch":[)";
    for (int i = 0; i < 11; ++i)
        eleven += (i ? "," : "") + std::string(R"({"name":"E","channel":"c","data":""})");
    eleven += "]}";
    struct Case {
        const char* what;
        std::string body;
        int status;
    };
    // In the second case item A is fine and B has a number as data, which shows that A is not
    // returned ahead of the check on B. Batch items take a single `channel`, unlike the
    // single-event body, which accepts `channels` too.
    const Case cases[] = {
        {"eleven items", eleven, 400},
        {"a bad second item stops the first too",
         R"({"batch":[{"name":"A","channel":"c","data":"1"},{"name":"B","channel":"c","data":2}]})",
         400},
        {"oversized data in an item",
         R"({"batch":[{"name":"A","channel":"c","data":")" + std::string(10 * 1024 + 1, 'x') +
             "\"}]}",
         413},
        {"an item naming channels instead of one channel",
         R"({"batch":[{"name":"A","channels":["c"],"data":"1"}]})", 400},
        {"empty batch", R"({"batch":[]})", 400},
        {"no batch", R"({"name":"A","channel":"c","data":"1"})", 400},
    };
    for (const auto& c : cases) {
        const auto answer = post("/apps/bilumo/batch_events", c.body);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        EXPECT_TRUE(answer.events.empty()) << c.what;
    }
}

} // namespace
} // namespace bilumo::framework::broadcast
