#include "app/support/errors/params.hpp"

#include "app/support/errors/codes.hpp"

#include <boost/url/url.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace bilumo::app::support::errors {
namespace {

TEST(WithParams, PercentEncodesEachValueAsAQueryValue) {
    struct Case {
        std::string value;
        std::string encoded;
    };
    for (const Case& c : {
             Case{"Es Teh", "Es%20Teh"},
             Case{"a&b=c", "a%26b%3Dc"},
             Case{"Kopi+", "Kopi%2B"},
             Case{"100%", "100%25"},
             Case{"M\xC3\xBCsli", "M%C3%BCsli"}, // ü as its UTF-8 bytes
             Case{"Teh|Roti", "Teh%7CRoti"},
             Case{"A-Z_a.z~09", "A-Z_a.z~09"}, // unreserved characters stay
             Case{"", ""},
         }) {
        EXPECT_EQ(with_params(kItemSoldOut, {{"itemName", c.value}}),
                  "ITEM_SOLD_OUT|itemName=" + c.encoded);
    }
}

// The client splits at the first "|" and reads the rest as query parameters, where a bare "+" would
// be a space; decoding the same way gives every name back unchanged.
TEST(WithParams, DecodesBackAsQueryParameters) {
    for (const std::string name : {"Teh & Roti", "Kopi+", "Level Pedas", "100% Arabika", "a=b&c",
                                   "\xF0\x9F\x8D\xB5 Matcha", "x|y"}) {
        const std::string coded = with_params(kModifierSelection, {{"group", name}, {"n", "2"}});
        const auto bar = coded.find('|');
        ASSERT_EQ(coded.substr(0, bar), "MODIFIER_SELECTION");
        // Boost.URL's decoded parameters read "+" as a space, as the browser's URLSearchParams
        // does.
        boost::urls::url url;
        url.set_encoded_query(std::string_view(coded).substr(bar + 1));
        const auto query = url.params();
        ASSERT_EQ(query.size(), 2u) << coded;
        auto params = query.begin();
        EXPECT_EQ((*params).key, "group");
        EXPECT_EQ((*params).value, name) << coded;
        ++params;
        EXPECT_EQ((*params).value, "2");
    }
}

TEST(WithParams, LeavesACodeWithoutParametersAlone) {
    EXPECT_EQ(with_params(kPriceChanged, {}), "PRICE_CHANGED");
}

TEST(Codes, AreUpperSnakeCaseAndListedOnce) {
    std::set<std::string_view> seen;
    auto check = [&](std::string_view code) {
        EXPECT_FALSE(code.empty());
        EXPECT_EQ(code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_"), std::string_view::npos)
            << code;
        EXPECT_TRUE(seen.insert(code).second) << code << " listed twice";
    };
    for (auto code : kCodesWithText) check(code);
    for (auto code : kCodesWithoutText) check(code);
}

} // namespace
} // namespace bilumo::app::support::errors
