/*
 * Runs the preparing steps on parsed JSON and compares the whole result as serialized text. A step
 * that touches a member it was not pointed at, or changes the member order, therefore fails a test
 * as well.
 */
#include "framework/validation/prepare.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

namespace bilumo::framework::validation {
namespace {

boost::json::object parse(std::string_view json) {
    return boost::json::parse(json).as_object();
}

TEST(Prepare, TrimAllReachesNestedStringsButKeepsPasswords) {
    // The no-break space U+00A0 and the ideographic space U+3000 have to go too, so trimming is
    // expected to know Unicode white space and not just ASCII blanks.
    auto input = parse(R"({"name":" Kopi\u00a0","password":" rahasia ","price":" 12 ",
        "variants":[{"name":"\u3000Kecil "},{"name":7}],"tags":[" a "],"note":null})");
    trim_all(input);
    EXPECT_EQ(boost::json::serialize(input),
              R"({"name":"Kopi","password":" rahasia ","price":"12","variants":[{"name":"Kecil"},)"
              R"({"name":7}],"tags":["a"],"note":null})");
}

TEST(Prepare, FieldStepsFollowPathsAndWildcards) {
    auto input =
        parse(R"({"email":"Ana@Warung.ID","name":"  ","staff":[{"email":"B@X.ID"},{"email":null}],
        "delivery":{"ref":" GF 1 "},"phone":"","pin":""})");
    lower_case_at(input, "email");
    lower_case_at(input, "staff.*.email");
    trim_at(input, "delivery.ref");
    trim_at(input, "name");
    // Works only after the trim above: "name" arrives as two spaces and is not empty until then.
    // "pin" is empty as well but stays "", since no step names it.
    null_if_empty_at(input, "name");
    null_if_empty_at(input, "phone");
    // Paths that lead nowhere change nothing.
    lower_case_at(input, "missing.*.email");
    trim_at(input, "email.deeper");
    trim_at(input, "staff.9.email");
    EXPECT_EQ(boost::json::serialize(input),
              R"({"email":"ana@warung.id","name":null,"staff":[{"email":"b@x.id"},{"email":null}],)"
              R"("delivery":{"ref":"GF 1"},"phone":null,"pin":""})");
}

} // namespace
} // namespace bilumo::framework::validation
