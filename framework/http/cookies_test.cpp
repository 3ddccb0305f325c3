/*
 * Checks cookie reading and writing through the public functions, mostly with tables of cases
 * whose failure messages print the input or the reason. Parsing and serializing are first compared
 * with exact expected results, then joined in a round trip. The refusal table runs through both
 * serialize_set_cookie and add_cookie, to show that a rejected cookie leaves the response without
 * a header.
 */
#include "framework/http/cookies.hpp"

#include <gtest/gtest.h>

namespace bilumo::framework::http {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

TEST(CookiesTest, ParsesCookieHeaders) {
    struct Case {
        const char* header;
        Cookies expected;
    };
    // The less obvious rows: a trailing ";" leaves a blank piece without "=", which is skipped; an
    // unbalanced quote stays in the value; "100%" has an incomplete escape and is kept as sent;
    // and "+" is not turned into a space.
    const Case cases[] = {
        {"", {}},
        {"a=1", {{"a", "1"}}},
        {"a=1; b=2", {{"a", "1"}, {"b", "2"}}},
        {"  a = 1 ;b=2;  ", {{"a", "1"}, {"b", "2"}}},
        {"a=\"quoted\"; b=\"\"", {{"a", "quoted"}, {"b", ""}}},
        {"a=\"unbalanced", {{"a", "\"unbalanced"}}},
        {"a=1; a=2", {{"a", "1"}}},
        {"a=; b", {{"a", ""}}},
        {"=orphan; c=3", {{"c", "3"}}},
        {"token=x=y==", {{"token", "x=y=="}}},
        {"json=%7B%22a%22%3A1%7D", {{"json", "{\"a\":1}"}}},
        {"odd=100%; plus=a+b", {{"odd", "100%"}, {"plus", "a+b"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_cookies(c.header), c.expected) << c.header;
}

TEST(CookiesTest, ReadsEveryCookieFieldOfARequest) {
    Request request;
    request.headers.add("Cookie", "session=first; theme=dark");
    // The lower-case field name checks that both fields are found whatever their case. Its
    // "session" must lose to the one in the earlier field, while "lang" must still be added.
    request.headers.add("cookie", "session=second; lang=id");

    EXPECT_EQ(request_cookies(request),
              (Cookies{{"session", "first"}, {"theme", "dark"}, {"lang", "id"}}));
    EXPECT_EQ(request_cookie(request, "lang"), "id");
    EXPECT_EQ(request_cookie(request, "missing"), std::nullopt);
}

TEST(CookiesTest, SerializesSetCookie) {
    // Fixed so that the Expires text can be compared exactly; the same moment is the usual example
    // date of the HTTP standards.
    const auto at = system_clock::time_point{seconds{784111777}}; // 1994-11-06 08:49:37 UTC
    // Starts from a minimal valid cookie and lets each case change only what it is about, so the
    // remaining fields show their defaults.
    const auto make = [](auto change) {
        SetCookie cookie;
        cookie.name = "n";
        cookie.value = "v";
        change(cookie);
        return cookie;
    };
    struct Case {
        SetCookie cookie;
        const char* expected;
    };
    // Expected strings are compared whole, so they also pin the order of the attributes: Expires,
    // Max-Age, Domain, Path, Secure, HttpOnly, SameSite. A cleared path and an unset SameSite must
    // vanish entirely, and the row with mixed bytes shows two escapes for the two UTF-8 bytes of
    // one letter.
    const Case cases[] = {
        {make([](SetCookie&) {}), "n=v; Path=/; HttpOnly; SameSite=Lax"},
        {make([&](SetCookie& c) {
             c.name = "XSRF-TOKEN";
             c.http_only = false;
             c.secure = true;
             c.max_age = 7200;
             c.expires = at;
             c.domain = "pos.example";
             c.path = "/app";
             c.same_site = SameSite::strict;
         }),
         "XSRF-TOKEN=v; Expires=Sun, 06 Nov 1994 08:49:37 GMT; Max-Age=7200; "
         "Domain=pos.example; Path=/app; Secure; SameSite=Strict"},
        {make([](SetCookie& c) {
             c.same_site = SameSite::none;
             c.secure = true;
         }),
         "n=v; Path=/; Secure; HttpOnly; SameSite=None"},
        {make([](SetCookie& c) {
             c.same_site = SameSite::unset;
             c.http_only = false;
             c.path.clear();
         }),
         "n=v"},
        {make([](SetCookie& c) { c.max_age = -1; }),
         "n=v; Max-Age=0; Path=/; HttpOnly; SameSite=Lax"},
        {make([](SetCookie& c) { c.value = "a b;c,d\"e\\f%g\x01\xc3\xa9"; }),
         "n=a%20b%3Bc%2Cd%22e%5Cf%25g%01%C3%A9; Path=/; HttpOnly; SameSite=Lax"},
        {expired_cookie("session"),
         "session=; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=0; Path=/; HttpOnly; "
         "SameSite=Lax"},
    };
    for (const auto& c : cases) {
        const auto line = serialize_set_cookie(c.cookie);
        // ASSERT rather than EXPECT, because the next line dereferences the result and a failed
        // one holds no line.
        ASSERT_TRUE(line) << c.expected << ": " << line.error().message();
        EXPECT_EQ(*line, c.expected);
    }
}

TEST(CookiesTest, EncodedValuesReadBackAsSet) {
    SetCookie cookie;
    cookie.name = "data";
    // Holds each kind of trouble at once: spaces, separators, quotes, a bare '%' and a three-byte
    // UTF-8 character.
    cookie.value = "a b; c=\"d\", 100% \xe2\x9c\x93";
    const auto line = serialize_set_cookie(cookie).value();
    // Cuts the attributes off, leaving what a browser would send back. The first ';' is sure to be
    // the end of the pair, since one inside the value has been written as %3B.
    const auto pair = line.substr(0, line.find(';'));
    EXPECT_EQ(parse_cookies(pair).at("data"), cookie.value);
}

TEST(CookiesTest, RefusesCookiesThatWouldBeInvalid) {
    const auto make = [](auto change) {
        SetCookie cookie;
        cookie.name = "n";
        cookie.value = "v";
        change(cookie);
        return cookie;
    };
    struct Case {
        const char* what;
        SetCookie cookie;
    };
    // Apart from the SameSite row, each case breaks exactly one of name, path or domain. The path
    // rows show the harm being prevented: ';' would add a Domain attribute and CRLF a whole new
    // header line.
    const Case cases[] = {
        {"empty name", make([](SetCookie& c) { c.name.clear(); })},
        {"space in name", make([](SetCookie& c) { c.name = "my cookie"; })},
        {"'=' in name", make([](SetCookie& c) { c.name = "a=b"; })},
        {"';' in name", make([](SetCookie& c) { c.name = "a;b"; })},
        {"control in name", make([](SetCookie& c) { c.name = "a\nb"; })},
        {"';' in path", make([](SetCookie& c) { c.path = "/a; Domain=evil"; })},
        {"control in path", make([](SetCookie& c) { c.path = "/a\r\nX: y"; })},
        {"space in domain", make([](SetCookie& c) { c.domain = "a .example"; })},
        {"';' in domain", make([](SetCookie& c) { c.domain = "a.example;Secure"; })},
        {"SameSite=None without Secure", make([](SetCookie& c) { c.same_site = SameSite::none; })},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(serialize_set_cookie(c.cookie)) << c.what;
        // A fresh response for each case, so the emptiness check below speaks for this cookie
        // alone.
        Response response;
        EXPECT_FALSE(add_cookie(response, c.cookie)) << c.what;
        EXPECT_TRUE(response.headers.empty()) << c.what;
    }
}

// Guards the use of add in add_cookie: if it replaced fields of the same name, only the second
// cookie would be left.
TEST(CookiesTest, AddCookieKeepsEveryField) {
    Response response;
    SetCookie session;
    session.name = "session";
    session.value = "abc";
    ASSERT_TRUE(add_cookie(response, session));
    ASSERT_TRUE(add_cookie(response, expired_cookie("remember")));
    const auto fields = response.headers.get_all("Set-Cookie");
    ASSERT_EQ(fields.size(), 2U);
    // Compares only the start, up to and including the first ';', so the test doesn't depend on
    // the attributes. "session=abc;" is 12 characters long.
    EXPECT_EQ(fields[0].substr(0, 12), "session=abc;");
    EXPECT_EQ(fields[1].substr(0, 10), "remember=;");
}

} // namespace
} // namespace bilumo::framework::http
