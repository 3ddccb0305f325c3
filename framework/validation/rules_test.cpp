/*
 * Checks single validation rules by sending small JSON inputs through validate and comparing the
 * exact message that comes back. A test hands a table of cases to run, which turns the "-" marker
 * into an absent member and calls message_for; that wraps the value in a one-field object and
 * returns the field's message, or nothing on success. OtherRulesLetMissingValuesThrough skips the
 * table and calls message_for itself. No state passes from one case to the next.
 */
#include "framework/validation/rule_set.hpp"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bilumo::framework::validation {
namespace {

constexpr const char* kAbsent = nullptr;

// The message one rule gives for one value of the field `business_name`, or nothing when it passes.
// `json` is the value as JSON text; kAbsent leaves the member out.
std::optional<std::string> message_for(const Rule& rule, const char* json) {
    // With kAbsent the object stays empty, while the JSON text null gives a member that is present
    // and holds null.
    boost::json::object input;
    if (json != kAbsent) input["business_name"] = boost::json::parse(json);
    auto result = validate(std::move(input), RuleSet().field("business_name", {rule}));
    if (result) return std::nullopt;
    const auto& fields = result.error().fields;
    EXPECT_EQ(fields.size(), 1u);
    return std::string(fields.at("business_name").as_string());
}

// Zero times gives an empty text. A list takes one piece fewer than its length: repeated("1,", 19)
// plus "1]" makes 20 elements without a trailing comma.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// Nothing is escaped, so the text must hold no quote, backslash or control character.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// One row of a table; a message of std::nullopt means that the rule must pass.
struct Case {
    const char* label;
    Rule rule;
    std::string json; // "-" for an absent member
    std::optional<std::string> message;
};

// The underscore of business_name reads as a space in the standard sentences.
const std::string kRequired = "The business name field is required.";

// A failing row is reported and the rows after it still run. "-" can serve as the marker because
// it is not valid JSON on its own.
void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const char* json = c.json == "-" ? kAbsent : c.json.c_str();
        EXPECT_EQ(message_for(c.rule, json), c.message) << c.label << " with " << c.json;
    }
}

// The white space row parses to a space, a tab and a no-break space, so blank is not limited to
// ASCII. The coded row shows that a code replaces the whole sentence.
TEST(Rules, RequiredRefusesMissingBlankAndEmptyList) {
    run({
        {"absent", required(), "-", kRequired},
        {"null", required(), "null", kRequired},
        {"empty", required(), R"("")", kRequired},
        {"white space only", required(), "\" \\t\\u00a0\"", kRequired},
        {"empty list", required(), "[]", kRequired},
        {"text", required(), R"("Warung")", std::nullopt},
        {"zero", required(), "0", std::nullopt},
        {"false", required(), "false", std::nullopt},
        {"coded", required("NAME_REQUIRED"), "-", "NAME_REQUIRED"},
    });
}

// The empty string would fail if it were measured: it has 0 characters against min_chars(3) and is
// not in one_of({"id"}). Its pass therefore comes from being treated as missing.
TEST(Rules, OtherRulesLetMissingValuesThrough) {
    for (const char* json : {kAbsent, "null", R"("")", R"("   ")"}) {
        for (const Rule& rule : {string(), integer(), email(), min_chars(3), one_of({"id"}),
                                 between(1, 9), digits_between(4, 6), boolean()}) {
            EXPECT_EQ(message_for(rule, json), std::nullopt) << (json ? json : "absent");
        }
    }
}

// The two huge numbers fail in different ways: twenty nines overflow as digit text, while
// 18446744073709551615 fits an unsigned 64-bit integer but lies above the signed maximum,
// 9223372036854775807. The row " 12" shows that digit text is not trimmed.
TEST(Rules, TypeRules) {
    run({
        {"string", string(), R"("x")", std::nullopt},
        {"string", string(), "12", "The business name field must be a string."},
        {"string", string(), "[\"x\"]", "The business name field must be a string."},
        {"integer", integer(), "12", std::nullopt},
        {"integer", integer(), R"("12")", std::nullopt},
        {"integer", integer(), R"("-3")", std::nullopt},
        {"integer", integer(), "2.0", std::nullopt},
        {"integer", integer(), R"("1.5")", "The business name field must be an integer."},
        {"integer", integer(), "1.5", "The business name field must be an integer."},
        {"integer", integer(), R"("12a")", "The business name field must be an integer."},
        {"integer", integer(), R"(" 12")", "The business name field must be an integer."},
        {"integer", integer(), R"("99999999999999999999")",
         "The business name field must be an integer."},
        {"integer", integer(), "18446744073709551615",
         "The business name field must be an integer."},
        {"integer", integer(), "true", "The business name field must be an integer."},
        {"boolean", boolean(), "true", std::nullopt},
        {"boolean", boolean(), "0", std::nullopt},
        {"boolean", boolean(), R"("1")", std::nullopt},
        {"boolean", boolean(), R"("true")", "The business name field must be true or false."},
        {"boolean", boolean(), "2", "The business name field must be true or false."},
        {"array", array(), "[]", std::nullopt},
        {"array", array(), "{}", "The business name field must be an array."},
        {"array", array(), R"("a,b")", "The business name field must be an array."},
        {"coded", integer("INVALID_PRICE"), R"("1.5")", "INVALID_PRICE"},
    });
}

// Inputs are picked so that counting the wrong unit changes the answer. Seven two-byte letters are
// 14 bytes, which a byte count would accept for min_chars(8). For max_bytes(72), 37 of those
// letters are 74 bytes and fail, while 18 emoji are exactly 72 and pass.
TEST(Rules, LengthsCountCharactersExceptMaxBytes) {
    const std::string e_acute = "\xC3\xA9";
    const std::string tea = "\xF0\x9F\x8D\xB5";
    run({
        {"5 characters in 6 bytes", max_chars(5), quoted("h" + e_acute + "llo"), std::nullopt},
        {"5 emoji in 20 bytes", max_chars(5), quoted(repeated(tea, 5)), std::nullopt},
        {"6 characters", max_chars(5), quoted("abcdef"),
         "The business name field must not be greater than 5 characters."},
        {"6 emoji", max_chars(5), quoted(repeated(tea, 6)),
         "The business name field must not be greater than 5 characters."},
        {"number", max_chars(5), "12", "The business name field must be a string."},
        {"coded", max_chars(5, "NAME_TOO_LONG"), quoted("abcdef"), "NAME_TOO_LONG"},
        {"7 characters in 14 bytes", min_chars(8), quoted(repeated(e_acute, 7)),
         "The business name field must be at least 8 characters."},
        {"8 characters", min_chars(8), quoted(repeated(e_acute, 8)), std::nullopt},
        {"72 bytes", max_bytes(72), quoted(repeated("a", 72)), std::nullopt},
        {"73 bytes", max_bytes(72), quoted(repeated("a", 73)),
         "The business name field must not be greater than 72 bytes."},
        {"37 characters in 74 bytes", max_bytes(72), quoted(repeated(e_acute, 37)),
         "The business name field must not be greater than 72 bytes."},
        {"18 emoji in 72 bytes", max_bytes(72), quoted(repeated(tea, 18)), std::nullopt},
    });
}

// A value that is no integer gets the integer sentence, not that of a bound, so "abc" is not read
// as 0. The ceiling of 10'000'000'000 is beyond 32 bits, so bounds and values both need 64.
TEST(Rules, IntegerBounds) {
    run({
        {"inside", between(1, 999), "12", std::nullopt},
        {"digit text", between(1, 999), R"("999")", std::nullopt},
        {"low edge", between(1, 999), "1", std::nullopt},
        {"below", between(1, 999), "0", "The business name field must be at least 1."},
        {"above", between(1, 999), R"("1000")",
         "The business name field must not be greater than 999."},
        {"not a number", between(1, 999), R"("abc")",
         "The business name field must be an integer."},
        {"decimal", between(1, 999), "1.5", "The business name field must be an integer."},
        {"ceiling", between(0, 10'000'000'000, "INVALID_PRICE"), "10000000000", std::nullopt},
        {"over ceiling", between(0, 10'000'000'000, "INVALID_PRICE"), "10000000001",
         "INVALID_PRICE"},
        {"negative", between(0, 10'000'000'000, "INVALID_PRICE"), "-1", "INVALID_PRICE"},
        {"min only", min_value(1), "-5", "The business name field must be at least 1."},
        {"max only", max_value(9999), "10000",
         "The business name field must not be greater than 9999."},
    });
}

// Accented letters pass while a no-break space, also outside ASCII, is refused. A number gets the
// email sentence, not the string one.
TEST(Rules, EmailIsAPragmaticCheck) {
    const auto refused =
        std::optional<std::string>("The business name field must be a valid email address.");
    // 250 letters and the 5 characters of "@b.id" make 255; one more letter makes 256.
    const std::string long_local = repeated("a", 250);
    run({
        {"plain", email(), R"("ana@warung.id")", std::nullopt},
        {"sub-domain and plus", email(), R"("ana+pos@mail.warung.co.id")", std::nullopt},
        {"non-ASCII", email(), "\"\xC3\xA9lise@caf\xC3\xA9.id\"", std::nullopt},
        {"255 characters", email(), quoted(long_local + "@b.id"), std::nullopt},
        {"256 characters", email(), quoted(long_local + "a@b.id"), refused},
        {"no @", email(), R"("ana.warung.id")", refused},
        {"two @", email(), R"("ana@warung@id.id")", refused},
        {"empty local part", email(), R"("@warung.id")", refused},
        {"empty domain", email(), R"("ana@")", refused},
        {"domain without dot", email(), R"("ana@localhost")", refused},
        {"domain ends in dot", email(), R"("ana@warung.")", refused},
        {"domain starts with dot", email(), R"("ana@.warung.id")", refused},
        {"space", email(), R"("ana @warung.id")", refused},
        {"no-break space", email(), "\"ana\xC2\xA0@warung.id\"", refused},
        {"number", email(), "12", refused},
        {"coded", email("INVALID_EMAIL"), R"("ana")", "INVALID_EMAIL"},
    });
}

// one_of compares exactly and converts nothing, so the number 1 does not match "1". The size rules
// answer {} with the array sentence, as there are no elements to count. A PIN must be text: 1234
// as a number is refused although it has four digits.
TEST(Rules, ListsAndChoices) {
    run({
        {"allowed", one_of({"id", "en"}), R"("en")", std::nullopt},
        {"other", one_of({"id", "en"}), R"("fr")", "The selected business name is invalid."},
        {"case matters", one_of({"id", "en"}), R"("EN")", "The selected business name is invalid."},
        {"not a string", one_of({"1"}), "1", "The selected business name is invalid."},
        {"coded", one_of({"owner"}, "INVALID_ROLE"), R"("boss")", "INVALID_ROLE"},
        {"20 items", max_items(20), "[" + repeated("1,", 19) + "1]", std::nullopt},
        {"21 items", max_items(20, "TOO_MANY_VARIANTS"), "[" + repeated("1,", 20) + "1]",
         "TOO_MANY_VARIANTS"},
        {"too many", max_items(1), "[1,2]",
         "The business name field must not have more than 1 items."},
        {"too few", min_items(2), "[1]", "The business name field must have at least 2 items."},
        {"not a list", max_items(2), "{}", "The business name field must be an array."},
        {"PIN", digits_between(4, 6), R"("0123")", std::nullopt},
        {"PIN of 6", digits_between(4, 6), R"("012345")", std::nullopt},
        {"PIN of 3", digits_between(4, 6), R"("123")",
         "The business name field must be between 4 and 6 digits."},
        {"PIN of 7", digits_between(4, 6, "INVALID_PIN_FORMAT"), R"("1234567")",
         "INVALID_PIN_FORMAT"},
        {"PIN with a letter", digits_between(4, 6, "INVALID_PIN_FORMAT"), R"("12a4")",
         "INVALID_PIN_FORMAT"},
        {"PIN as number", digits_between(4, 6, "INVALID_PIN_FORMAT"), "1234", "INVALID_PIN_FORMAT"},
        {"own check passes", satisfies([](const auto& v) { return v.is_string(); }, "X"), R"("a")",
         std::nullopt},
        {"own check fails", satisfies([](const auto& v) { return v.is_string(); }, "INVALID_PHONE"),
         "12", "INVALID_PHONE"},
    });
}

} // namespace
} // namespace bilumo::framework::validation
