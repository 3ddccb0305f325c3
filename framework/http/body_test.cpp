/*
 * Runs tables of request bodies and header values through the body parsers and compares each
 * outcome with expected JSON or an expected refusal. Expected JSON is parsed first, so key order
 * does not matter, while the text "1" and the number 1 differ. Some tests call a single parser;
 * others go through parse_body, which picks one by type, or request_input, which keeps the result
 * in the context.
 */
#include "framework/http/body.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bilumo::framework::http {
namespace {

namespace json = boost::json;

// Throws on text that is not a JSON object, so a mistyped expectation fails its test.
json::object object_of(std::string_view text) {
    return json::parse(text).as_object();
}

TEST(BodyTest, JsonBodiesMustBeObjects) {
    struct Case {
        const char* body;
        const char* expected; // nullptr: refused
    };
    // A body of blanks counts as empty and gives {}, but null is a value of its own and is
    // refused.
    const Case cases[] = {
        {R"({"name":"Es teh","price":5000,"tags":["cold"]})",
         R"({"name":"Es teh","price":5000,"tags":["cold"]})"},
        {"{}", "{}"},
        {"  \r\n", "{}"},
        {"", "{}"},
        {"[1,2]", nullptr},
        {"\"text\"", nullptr},
        {"null", nullptr},
        {"{\"a\":", nullptr},
        {"{\"a\":1} trailing", nullptr},
        {"{'a':1}", nullptr},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_json_object(c.body);
        if (c.expected == nullptr) {
            ASSERT_FALSE(parsed) << c.body;
            EXPECT_EQ(parsed.error().code, kMalformedBody);
            EXPECT_EQ(body_failure_status(parsed.error()), 400);
        } else {
            ASSERT_TRUE(parsed) << c.body << ": " << parsed.error().message();
            EXPECT_EQ(*parsed, object_of(c.expected)) << c.body;
        }
    }
}

TEST(BodyTest, FormDataNestsByBrackets) {
    struct Case {
        const char* form;
        const char* expected;
    };
    // An index equal to the array's size extends it: items[0] enters an empty array, items[1] one
    // of size 1. x[5] after one element is past the end, so that element moves to key "0" and the
    // new one gets "5". "01" stays a text key. An unclosed bracket remains part of the name, and
    // text after a closed one is dropped, as in c[d]e.
    const Case cases[] = {
        {"a=1&b[]=x&b[]=y&c[d]=z", R"({"a":"1","b":["x","y"],"c":{"d":"z"}})"},
        {"q=es+teh%21&sym=%2B%26%3D", R"({"q":"es teh!","sym":"+&="})"},
        {"na+me%5B%5D=v", R"({"na me":["v"]})"},
        {"items[0][name]=Kopi&items[0][qty]=2&items[1][name]=Teh",
         R"({"items":[{"name":"Kopi","qty":"2"},{"name":"Teh"}]})"},
        {"m[a][b][]=1&m[a][b][]=2&m[a][c]=3", R"({"m":{"a":{"b":["1","2"],"c":"3"}}})"},
        {"flag&empty=&&", R"({"flag":"","empty":""})"},
        {"a=1&a=2", R"({"a":"2"})"},
        {"a=1&a[b]=2", R"({"a":{"b":"2"}})"},
        {"a[b]=2&a=1", R"({"a":"1"})"},
        // An array that gets a key it cannot hold becomes an object keyed by index.
        {"x[0]=a&x[k]=b", R"({"x":{"0":"a","k":"b"}})"},
        {"x[]=a&x[5]=b", R"({"x":{"0":"a","5":"b"}})"},
        {"x[01]=a", R"({"x":{"01":"a"}})"},
        {"x[1]=b&x[0]=a", R"({"x":{"1":"b","0":"a"}})"},
        {"a[b=1&c[d]e=2", R"({"a[b":"1","c":{"d":"2"}})"},
        {"[a]=1&=2", "{}"},
        {"", "{}"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_form(c.form);
        ASSERT_TRUE(parsed) << c.form << ": " << parsed.error().message();
        EXPECT_EQ(*parsed, object_of(c.expected)) << c.form << " gave " << json::serialize(*parsed);
    }
}

TEST(BodyTest, RefusesMalformedFormData) {
    std::string deep = "a";
    // 33 pairs of brackets are one more than the default max_depth.
    for (int i = 0; i < 33; ++i) deep += "[]";
    // The bad escapes have digits that are not hexadecimal, none at all, or one where two are
    // needed.
    for (const std::string& form : std::vector<std::string>{"a=%zz", "a%=1", "a=%4", deep + "=1"}) {
        const auto parsed = parse_form(form);
        ASSERT_FALSE(parsed) << form;
        EXPECT_EQ(parsed.error().code, kMalformedBody) << form;
    }
}

TEST(BodyTest, ChoosesTheParserByContentType) {
    struct Case {
        const char* content_type; // nullptr: no header
        std::string body;
        int status; // 0: parsed
        const char* fields;
    };
    // The text/plain rows show that an empty body is accepted whatever its type, while a filled
    // one is refused for it.
    const Case cases[] = {
        {"application/json", R"({"a":1})", 0, R"({"a":1})"},
        {"Application/JSON; charset=utf-8", R"({"a":1})", 0, R"({"a":1})"},
        {"application/vnd.api+json", R"({"a":1})", 0, R"({"a":1})"},
        {"application/x-www-form-urlencoded; charset=UTF-8", "a=1", 0, R"({"a":"1"})"},
        {"multipart/form-data; boundary=\"x y\"",
         "--x y\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--x y--", 0,
         R"({"a":"1"})"},
        {"text/plain", "", 0, "{}"},
        {nullptr, "", 0, "{}"},
        {"text/plain", "a=1", 415, nullptr},
        {nullptr, "a=1", 415, nullptr},
        {"application/json", "[]", 400, nullptr},
        {"multipart/form-data", "--x\r\n", 400, nullptr},
        {"application/json", std::string(101, ' '), 413, nullptr},
    };
    BodyLimits limits;
    // The multipart row has 61 bytes and fits. 101 blanks are one too many; without the limit they
    // would parse as {}, so the 413 comes from the size.
    limits.max_total_bytes = 100;
    for (const auto& c : cases) {
        Request request;
        request.method = "POST";
        request.body = c.body;
        if (c.content_type != nullptr) request.headers.set("Content-Type", c.content_type);
        const auto input = parse_body(request, limits);
        const auto label = std::string(c.content_type ? c.content_type : "(none)") + " / " + c.body;
        if (c.status != 0) {
            ASSERT_FALSE(input) << label;
            EXPECT_EQ(body_failure_status(input.error()), c.status) << label;
        } else {
            ASSERT_TRUE(input) << label << ": " << input.error().message();
            EXPECT_EQ(input->fields, object_of(c.fields)) << label;
        }
    }
}

TEST(BodyTest, ReadsMediaTypeParameters) {
    struct Case {
        const char* content_type;
        const char* name;
        std::optional<std::string> expected;
    };
    // A semicolon inside quotes does not end the value. An empty value gives "", a missing
    // parameter nullopt.
    const Case cases[] = {
        {"multipart/form-data; boundary=----abc", "boundary", "----abc"},
        {"multipart/form-data;BOUNDARY=\"a;b=c\";charset=x", "boundary", "a;b=c"},
        {"multipart/form-data; charset=x; boundary=z", "boundary", "z"},
        {"multipart/form-data; flag; boundary=z", "boundary", "z"},
        {"text/plain; q=\"a\\\"b\"", "q", "a\"b"},
        {"multipart/form-data", "boundary", std::nullopt},
        {"multipart/form-data; boundary=", "boundary", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media_type_parameter(c.content_type, c.name), c.expected) << c.content_type;
    }
    // With escapes on, the backslash would be read as an escape and lost.
    EXPECT_EQ(media_type_parameter("form-data; filename=\"C:\\x.jpg\"", "filename", false),
              "C:\\x.jpg");
}

TEST(BodyTest, RequestInputIsParsedOncePerRequest) {
    Request request;
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    request.body = "a=1";
    Context context(request);
    const auto& first = request_input(context);
    // A second parse would now see a=2, so the old value and the same address prove that the first
    // result was kept.
    request.body = "a=2";
    const auto& second = request_input(context);
    EXPECT_EQ(&first, &second);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->fields, object_of(R"({"a":"1"})"));

    // The application narrows the limits for a request through the context.
    Context limited(request);
    // Needs a new context, since the first already holds a result, and must come before
    // request_input. The body "a=2" has 3 bytes against 2 allowed.
    limited.set(BodyLimits{.max_total_bytes = 2});
    const auto& refused = request_input(limited);
    ASSERT_FALSE(refused);
    EXPECT_EQ(body_failure_status(refused.error()), 413);
}

} // namespace
} // namespace bilumo::framework::http
