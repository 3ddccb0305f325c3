/*
 * Exercises the header container and has_token with mixed-case names, repeated fields and
 * comma-separated lists. The tests fix the order of fields as well as their values.
 */
#include "framework/http/headers.hpp"

#include <gtest/gtest.h>

namespace bilumo::framework::http {
namespace {

TEST(HeadersTest, LookupIgnoresCaseAndKeepsRepeatsInOrder) {
    Headers headers;
    headers.add("Set-Cookie", "a=1");
    headers.add("Content-Type", "text/html");
    headers.add("set-cookie", "b=2");

    // The query matches neither stored spelling, and the first field added must win.
    EXPECT_EQ(headers.get("SET-COOKIE"), "a=1");
    EXPECT_EQ(headers.get_all("Set-Cookie"), (std::vector<std::string_view>{"a=1", "b=2"}));
    EXPECT_EQ(headers.get("X-Missing"), std::nullopt);
    EXPECT_EQ(headers.size(), 3U);
}

TEST(HeadersTest, SetReplacesEveryFieldOfTheNameInPlace) {
    Headers headers;
    headers.add("Vary", "Accept");
    headers.add("X-Inertia", "true");
    headers.add("vary", "Cookie");
    // Two "Vary" fields with another between them: the set must reuse the first and drop the last,
    // taking the size from 3 to 2.
    headers.set("VARY", "X-Inertia");

    ASSERT_EQ(headers.size(), 2U);
    // The stored spelling "Vary" survives although set was called with "VARY".
    EXPECT_EQ(headers.begin()->name, "Vary");
    EXPECT_EQ(headers.begin()->value, "X-Inertia");
    EXPECT_EQ(headers.remove("x-inertia"), 1U);
    EXPECT_EQ(headers.remove("x-inertia"), 0U);
    // With no such field yet, set has to append one.
    headers.set("Location", "/home");
    EXPECT_EQ(headers.get("location"), "/home");
}

TEST(HeadersTest, HasTokenReadsCommaSeparatedLists) {
    struct Case {
        std::string_view list;
        std::string_view token;
        bool expected;
    };
    // "closed" must not match "close", which shows that whole items are compared and not prefixes.
    const Case cases[] = {
        {"close", "close", true},
        {"keep-alive, Upgrade", "upgrade", true},
        {" Upgrade ,keep-alive", "upgrade", true},
        {"closed", "close", false},
        {"", "close", false},
        {"no-cache, no-store", "no-store", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(has_token(c.list, c.token), c.expected) << '"' << c.list << "\" / " << c.token;
    }
}

} // namespace
} // namespace bilumo::framework::http
