/*
 * Checks split_target and percent_decode against tables of inputs and expected results, then
 * decoded_path on a Request whose path is set by hand.
 */
#include "framework/http/request.hpp"

#include "framework/http/percent.hpp"

#include <gtest/gtest.h>

namespace bilumo::framework::http {
namespace {

TEST(RequestTest, SplitTargetSeparatesPathAndQuery) {
    struct Case {
        std::string_view target;
        std::string_view path;
        std::string_view query;
    };
    // Only the first "?" separates, so "/a?b?c" keeps "b?c" as its query, and neither part is
    // decoded: "%2F" stays as sent.
    const Case cases[] = {
        {"/", "/", ""},
        {"/orders?status=new&page=2", "/orders", "status=new&page=2"},
        {"/a?", "/a", ""},
        {"/a?b?c", "/a", "b?c"},
        {"/a#frag", "/a", ""},
        {"/a%20b?x=%2F", "/a%20b", "x=%2F"},
        {"http://localhost:8787/up?x=1", "/up", "x=1"},
        {"http://localhost:8787", "/", ""},
        {"http://localhost:8787?x=1", "/", "x=1"},
        {"*", "*", ""},
    };
    for (const auto& c : cases) {
        const auto split = split_target(c.target);
        EXPECT_EQ(split.path, c.path) << c.target;
        EXPECT_EQ(split.query, c.query) << c.target;
    }
}

TEST(RequestTest, PercentDecodeRefusesMalformedEscapes) {
    struct Case {
        std::string_view text;
        std::optional<std::string> decoded;
    };
    // An expected nullopt means refusal, which differs from an empty string. The NUL row builds
    // its string by count because a literal would end at the NUL.
    const Case cases[] = {
        {"plain", "plain"},
        {"a%20b", "a b"},
        {"a+b", "a+b"},
        {"%2e%2E", ".."},
        {"%2F", "/"},
        {"%00", std::string(1, '\0')},
        {"%e2%82%ac", "\xe2\x82\xac"},
        {"%", std::nullopt},
        {"%2", std::nullopt},
        {"%zz", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_decode(c.text), c.decoded) << c.text;

    Request request;
    request.path = "/storage/a%20b.png";
    EXPECT_EQ(request.decoded_path(), "/storage/a b.png");
    // "%g0" is no valid escape, since g is not a hex digit.
    request.path = "/bad%g0";
    EXPECT_EQ(request.decoded_path(), std::nullopt);
}

} // namespace
} // namespace bilumo::framework::http
