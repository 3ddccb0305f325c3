#include "framework/page/page_json.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace bilumo::framework::page {
namespace {

TEST(PageJsonTest, ScriptTextCannotCloseTheElementAndParsesBack) {
    struct Case {
        std::string text;
        std::string expected; // the JSON string literal inside a script element
    };
    const Case cases[] = {
        {"</script><script>alert(1)</script>",
         R"("\u003c\/script>\u003cscript>alert(1)\u003c\/script>")"},
        {"<!-- x -->", R"("\u003c!-- x -->")"},
        {"line\xE2\x80\xA8"
         "para\xE2\x80\xA9",
         R"("line\u2028para\u2029")"},
        {"quote \" back \\ tab \t nul " + std::string(1, '\0') + " bell \x07",
         R"("quote \" back \\ tab \t nul \u0000 bell \u0007")"},
        {"Rp 25.000 — kopi", "\"Rp 25.000 — kopi\""},
        {"\xE2\x80", "\"\xE2\x80\""}, // a cut sequence is copied, not read past the end
    };
    for (const auto& c : cases) {
        const auto written = write_json(boost::json::value(c.text), Escaping::script_element);
        EXPECT_EQ(written, c.expected) << c.text;
        if (c.text != "\xE2\x80") {
            EXPECT_EQ(boost::json::parse(written), boost::json::value(c.text));
        }
    }
    // A JSON body keeps "/", "<" and U+2028 as they are, and escapes the rest the same way.
    EXPECT_EQ(write_json(boost::json::value("</a>\xE2\x80\xA8"), Escaping::json),
              "\"</a>\xE2\x80\xA8\"");
    EXPECT_EQ(write_json(boost::json::value("\"\"\n\x01x"), Escaping::json), R"("\"\"\n\u0001x")");
}

// Plain runs are skipped eight bytes at a time: a byte that needs an escape must be found at any
// offset of a word and in the tail, also right after another one.
TEST(PageJsonTest, EscapesAreFoundAtEveryOffsetOfALongString) {
    const std::string specials[] = {
        "\"",  "\\", "\n",           std::string(1, '\x01'),
        "/",   "<",  "\xE2\x80\xA8", "\xE2\x82\xAC" /* a plain euro sign */,
        "\x7F"};
    for (const auto& special : specials) {
        for (std::size_t at = 0; at < 20; ++at) {
            for (const auto* twice : {"", "x"}) {
                std::string text =
                    std::string(at, 'a') + special + twice + special + std::string(19 - at, 'b');
                const boost::json::value value(text);
                // A JSON body escapes exactly what Boost.JSON escapes.
                EXPECT_EQ(write_json(value, Escaping::json), boost::json::serialize(value))
                    << at << " " << text;
                const auto script = write_json(value, Escaping::script_element);
                EXPECT_EQ(script.find('<'), std::string::npos) << text;
                for (auto slash = script.find('/'); slash != std::string::npos;
                     slash = script.find('/', slash + 1)) {
                    EXPECT_EQ(script[slash - 1], '\\') << text;
                }
                EXPECT_EQ(script.find("\xE2\x80\xA8"), std::string::npos) << text;
                EXPECT_EQ(boost::json::parse(script), value) << text;
            }
        }
    }
}

// Written piece by piece, a value gets the commas and brackets of the same value written whole.
TEST(PageJsonTest, PiecesMakeTheSameTextAsTheWholeValue) {
    JsonWriter out(Escaping::json, 1); // grows from the smallest buffer
    out.begin_array();
    out.begin_object();
    out.key("ids");
    out.begin_array();
    for (const std::int64_t id :
         {std::int64_t{-1}, std::int64_t{0}, std::int64_t{9007199254740993}})
        out.number(id);
    out.end_array();
    out.key("empty");
    out.begin_array();
    out.end_array();
    out.key("none");
    out.begin_object();
    out.end_object();
    out.key("nested");
    out.value(boost::json::value{{"a", {true, nullptr}}});
    out.end_object();
    out.text("kopi \"susu\"");
    out.boolean(false);
    out.null();
    out.raw(R"({"pre":"written"})");
    out.end_array();
    const boost::json::value whole = {{{"ids", {-1, 0, 9007199254740993}},
                                       {"empty", boost::json::array{}},
                                       {"none", boost::json::object{}},
                                       {"nested", {{"a", {true, nullptr}}}}},
                                      "kopi \"susu\"",
                                      false,
                                      nullptr,
                                      {{"pre", "written"}}};
    EXPECT_EQ(out.take(), boost::json::serialize(whole));
}

TEST(PageJsonTest, NumbersNeverUseTheExponentFormOfBoost) {
    // 2.0 must come out as "2", and the uint64 maximum shows that unsigned values do not pass
    // through a signed type or a double. The members are expected in the order written here.
    const boost::json::value value = {
        {"int", -42},
        {"big", std::numeric_limits<std::uint64_t>::max()},
        {"half", 1.5},
        {"whole", 2.0},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"list", {true, nullptr, 0.25}},
    };
    EXPECT_EQ(
        write_json(value, Escaping::json),
        R"({"int":-42,"big":18446744073709551615,"half":1.5,"whole":2,"nan":null,"list":[true,null,0.25]})");
}

} // namespace
} // namespace bilumo::framework::page
