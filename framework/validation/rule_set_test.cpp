/*
 * Exercises rule sets from JSON text to final messages, with forms for registration, item
 * variants, id lists and orders. Most tests compare the complete error object as text, so a
 * missing, extra or reordered message shows up. Registration input goes through the preparing
 * steps first, while the other forms are validated as parsed. The last tests read values back from
 * a validated input.
 */
#include "framework/validation/rule_set.hpp"

#include "framework/validation/prepare.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace bilumo::framework::validation {
namespace {

boost::json::object parse(std::string_view json) {
    return boost::json::parse(json).as_object();
}

// The errors of a failed validation as JSON text, so a test sees fields, order and messages at
// once.
std::string errors_of(const Validation& result) {
    // A serialized object starts with a brace, so this word cannot be mistaken for a list of
    // errors.
    if (result) return "passed";
    return boost::json::serialize(result.error().fields);
}

// The registration form: codes where the form has them, standard sentences elsewhere, and a
// uniqueness check against addresses already stored (lower-case, as the store keeps them).
RuleSet registration(const std::set<std::string>& taken) {
    // `required` leads each list because the other rules let a missing value pass; without it an
    // empty name would be accepted. For the password it shares its code with `min_chars`, so
    // absent and too short look the same to the user.
    return RuleSet()
        .field("business_name", {required("NAME_REQUIRED"), string(), max_chars(80)})
        .field("name", {required("NAME_REQUIRED"), string(), max_chars(60)})
        .field("email", {required("INVALID_EMAIL"), email("INVALID_EMAIL"),
                         satisfies(
                             [&taken](const boost::json::value& v) {
                                 // Reading the value as a string relies on the `email` rule before
                                 // it: a number fails there and the predicate is not reached. The
                                 // set is captured by reference and must outlive the rule set.
                                 return !taken.contains(std::string(v.as_string()));
                             },
                             "EMAIL_TAKEN")})
        .field("password", {required("PASSWORD_TOO_SHORT"), string(),
                            min_chars(8, "PASSWORD_TOO_SHORT"), max_bytes(72)});
}

// Trimming leaves "password" alone by the default of `trim_all`. Both steps must precede
// `validate`, because the uniqueness check compares exact text.
Validation register_with(boost::json::object input, const std::set<std::string>& taken = {}) {
    trim_all(input);
    lower_case_at(input, "email");
    return validate(std::move(input), registration(taken));
}

TEST(RuleSet, ReportsEachFailingFieldOnceInRuleOrder) {
    // Members arrive in another order than the rules list them; the errors follow the rules.
    auto result = register_with(
        parse(R"({"password":"1234567","email":"ana@","name":"Ana","business_name":"  "})"));
    // The two spaces of business_name are trimmed to nothing, "ana@" has no domain, and "1234567"
    // has 7 characters where 8 are needed. "name" passes and is not listed.
    EXPECT_EQ(errors_of(result), R"({"business_name":"NAME_REQUIRED","email":"INVALID_EMAIL",)"
                                 R"("password":"PASSWORD_TOO_SHORT"})");
}

TEST(RuleSet, FirstFailingRuleOfAFieldWins) {
    struct Case {
        std::string business_name;
        std::string message;
    };
    // Each case gets one rule further: the empty text stops at `required`, the number 12 is
    // present but no string, and 81 letters are a string one character over the limit of 80.
    for (const Case& c : {
             Case{R"("")", "NAME_REQUIRED"},
             Case{"12", "The business name field must be a string."},
             Case{"\"" + std::string(81, 'x') + "\"",
                  "The business name field must not be greater than 80 characters."},
         }) {
        auto result =
            register_with(parse(R"({"business_name":)" + c.business_name +
                                R"(,"name":"Ana","email":"a@b.id","password":"rahasia123"})"));
        // Ends the test here if validation passed, since the next line looks up a message that
        // would not be there.
        ASSERT_FALSE(result) << c.business_name;
        EXPECT_EQ(result.error().fields.at("business_name").as_string(), c.message);
    }
    // A password of 80 ASCII letters passes the minimum and is refused only by the byte limit.
    auto result = register_with(parse(R"({"business_name":"Warung","name":"Ana","email":"a@b.id",)"
                                      R"("password":")" +
                                      std::string(80, 'p') + R"("})"));
    EXPECT_EQ(errors_of(result),
              R"({"password":"The password field must not be greater than 72 bytes."})");
}

TEST(RuleSet, EmailIsLowerCasedBeforeTheRules) {
    const std::set<std::string> taken = {"ana@warung.id"};
    auto refused = register_with(parse(R"({"business_name":"Warung","name":"Ana",)"
                                       R"("email":" ANA@Warung.ID ","password":"rahasia123"})"),
                                 taken);
    EXPECT_EQ(errors_of(refused), R"({"email":"EMAIL_TAKEN"})");

    auto accepted =
        register_with(parse(R"({"business_name":" Warung Bu Sri ","name":"Ana",)"
                            R"("email":"\u00c9lise@Warung.ID","password":" rahasia "})"));
    ASSERT_TRUE(accepted) << errors_of(accepted);
    // The capital É (U+00C9) must become é (U+00E9), the bytes C3 A9 in UTF-8, so lower-casing has
    // to reach beyond ASCII. The second escape ends at "l", which is not a hexadecimal digit.
    EXPECT_EQ(accepted->string("email"), "\xC3\xA9lise@warung.id");
    EXPECT_EQ(accepted->string("business_name"), "Warung Bu Sri");
    // The two spaces also count towards the length: with them the password has 9 characters,
    // without them 7, which would fail the minimum of 8.
    EXPECT_EQ(accepted->string("password"), " rahasia "); // passwords are taken as typed
}

// The item editor's variants.
RuleSet item_form() {
    // "price" has no `required`, so a variant without a price passes; a price that is sent must be
    // a whole number within the range.
    return RuleSet()
        .field("name", {required("NAME_REQUIRED"), string(), max_chars(60)})
        .each("variants", {array(), max_items(2, "TOO_MANY_VARIANTS")},
              RuleSet()
                  .field("name", {required("VARIANT_NAME_REQUIRED"), string(), max_chars(30)})
                  .field("price", {between(0, 10'000'000'000, "INVALID_PRICE")}));
}

TEST(RuleSet, ChecksArraysOfObjectsElementByElement) {
    // Element 0 passes, its price being a digit text. Element 1 has a blank name, which counts as
    // missing even though this input was not trimmed, and a price below 0. Element 2 has a name of
    // 35 characters and a fractional price. Element 3 is text, checked as an empty object: its
    // name is required, its price may be absent.
    const auto body = parse(R"({"name":"Kopi","variants":[
        {"id":null,"name":"Kecil","price":"15000"},
        {"id":7,"name":"   ","price":-1},
        {"name":"Es Kopi Susu Gula Aren Ukuran Besar","price":1.5},
        "not an object"]})");
    // Too many entries, and still every faulty entry is named.
    EXPECT_EQ(
        errors_of(validate(body, item_form())),
        R"({"variants":"TOO_MANY_VARIANTS",)"
        R"("variants.1.name":"VARIANT_NAME_REQUIRED","variants.1.price":"INVALID_PRICE",)"
        R"("variants.2.name":"The variants.2.name field must not be greater than 30 characters.",)"
        R"("variants.2.price":"INVALID_PRICE","variants.3.name":"VARIANT_NAME_REQUIRED"})");
}

TEST(RuleSet, DistinctMarksEveryElementThatHasATwin) {
    // `integer` stands before `distinct`, so an element that is no integer is reported as such and
    // not as a duplicate.
    const RuleSet order =
        RuleSet().each_value("ids", {required(), array()}, {integer(), distinct()});
    struct Case {
        const char* ids;
        const char* errors;
    };
    for (const Case& c : {
             Case{"[3,5,8]", "passed"},
             Case{"[3,5,3]", R"({"ids.0":"The ids.0 field has a duplicate value.",)"
                             R"("ids.2":"The ids.2 field has a duplicate value."})"},
             // A digit text is the same id as the number it spells.
             Case{R"([3,"3"])", R"({"ids.0":"The ids.0 field has a duplicate value.",)"
                                R"("ids.1":"The ids.1 field has a duplicate value."})"},
             Case{R"([3,"x"])", R"({"ids.1":"The ids.1 field must be an integer."})"},
             Case{"[]", R"({"ids":"The ids field is required."})"},
             Case{R"("3,5")", R"({"ids":"The ids field must be an array."})"},
         }) {
        // `ids` is spliced in as raw JSON, which is why the text case carries its own quotes. That
        // case fails `array` and has no elements to check; "[]" already fails `required`.
        const std::string body = std::string(R"({"ids":)") + c.ids + "}";
        EXPECT_EQ(errors_of(validate(parse(body), order)), c.errors) << c.ids;
    }
}

// An order's optional sub-objects: their members are checked only when the object was sent.
RuleSet order_form() {
    // The empty rule lists make "delivery" and "discount" optional. The `required` on the
    // discount's type applies only once a discount object is there.
    return RuleSet()
        .field("type",
               {required(), one_of({"dine_in", "takeaway", "delivery"}, "INVALID_ORDER_TYPE")})
        .object("delivery", {},
                RuleSet().field("driver_plate", {max_chars(12, "DRIVER_PLATE_TOO_LONG")}))
        .object("discount", {},
                RuleSet().field("type",
                                {required(), one_of({"amount", "percent"}, "INVALID_DISCOUNT")}))
        .each("items", {required("EMPTY_ORDER"), max_items(100, "TOO_MANY_LINES")},
              RuleSet()
                  .field("item_id", {required("ITEM_UNAVAILABLE"), integer("ITEM_UNAVAILABLE")})
                  .field("quantity",
                         {required("INVALID_QUANTITY"), between(1, 999, "INVALID_QUANTITY")}));
}

TEST(RuleSet, NestedObjectsAreCheckedOnlyWhenSent) {
    struct Case {
        const char* body;
        const char* errors;
    };
    // A null discount counts as not sent, while {} is an object and so lacks its type. The item id
    // 0 passes, as the form sets no range for it. The plate "B 1234 ABCDEF" has 13 characters
    // against a limit of 12, and the quantity "1.5" is not a digit text.
    for (
        const Case& c : {
            Case{R"({"type":"takeaway","discount":null,"items":[{"item_id":"4","quantity":"2"}]})",
                 "passed"},
            Case{R"({"type":"takeaway","items":[{"item_id":0,"quantity":1}]})", "passed"},
            Case{R"({"type":"takeaway","discount":{},"items":[{"item_id":4,"quantity":1}]})",
                 R"({"discount.type":"The discount.type field is required."})"},
            Case{
                R"({"type":" ","delivery":{"driver_plate":"B 1234 ABCDEF"},"discount":{"type":"free"},"items":[]})",
                R"({"type":"The type field is required.","delivery.driver_plate":"DRIVER_PLATE_TOO_LONG",)"
                R"("discount.type":"INVALID_DISCOUNT","items":"EMPTY_ORDER"})"},
            Case{
                R"({"type":"delivery","items":[{"quantity":0},{"item_id":null,"quantity":"1.5"}]})",
                R"({"items.0.item_id":"ITEM_UNAVAILABLE","items.0.quantity":"INVALID_QUANTITY",)"
                R"("items.1.item_id":"ITEM_UNAVAILABLE","items.1.quantity":"INVALID_QUANTITY"})"},
        }) {
        EXPECT_EQ(errors_of(validate(parse(c.body), order_form())), c.errors) << c.body;
    }
}

TEST(RuleSet, ValidatedInputReadsTypedValues) {
    // "note", "remember" and "extra" are not in the order form; they are here to show that
    // unmentioned members pass through and can be read.
    auto result = validate(parse(R"({"type":"delivery","note":null,"remember":"1",
            "delivery":{"ref":"GF-123","driver_plate":"B 1 AB"},
            "items":[{"item_id":"4","quantity":2,"modifier_option_ids":[9,"11"]},
                     {"item_id":5,"quantity":"3","note":"tanpa es"}],
            "extra":"kept"})"),
                           order_form());
    ASSERT_TRUE(result) << errors_of(result);
    const Validated& order = *result;
    EXPECT_EQ(order.string("type"), "delivery");
    EXPECT_EQ(order.optional_string("note"), std::nullopt);
    // An absent member reads like the null one above: empty as an optional, and "" through the
    // plain `string` below.
    EXPECT_EQ(order.optional_string("table_number"), std::nullopt);
    EXPECT_EQ(order.string("table_number"), "");
    EXPECT_TRUE(order.boolean("remember"));
    EXPECT_FALSE(order.boolean("missing"));
    EXPECT_EQ(order.string("delivery.ref"), "GF-123");
    EXPECT_EQ(order.object("delivery").string("driver_plate"), "B 1 AB");
    // The quantity was sent as the text "3". The rules accept digit texts as integers, so the
    // reader has to convert them too.
    EXPECT_EQ(order.int64("items.1.quantity"), 3);
    EXPECT_FALSE(order.has("discount"));
    EXPECT_EQ(order.string("extra"), "kept");

    const auto lines = order.objects("items");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].int64("item_id"), 4);
    EXPECT_EQ(lines[0].int64_list("modifier_option_ids"), (std::vector<std::int64_t>{9, 11}));
    EXPECT_EQ(lines[0].optional_int64("variant_id"), std::nullopt);
    EXPECT_EQ(lines[1].string("note"), "tanpa es");
    EXPECT_TRUE(lines[1].array("modifier_option_ids").empty());
}

TEST(RuleSet, ElementViewsOutliveTheirParent) {
    std::vector<Validated> lines;
    {
        auto result = validate(parse(R"({"type":"takeaway","items":[{"item_id":4,"quantity":2}]})"),
                               order_form());
        ASSERT_TRUE(result);
        // The result is destroyed at the closing brace, so the element views must keep what they
        // read alive without it.
        lines = result->objects("items");
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].int64("quantity"), 2);
}

} // namespace
} // namespace bilumo::framework::validation
