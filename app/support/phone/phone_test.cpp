#include "app/support/phone/phone.hpp"

#include "framework/validation/rules.hpp"

#include <gtest/gtest.h>

#include <boost/json/value.hpp>

#include <string_view>
#include <vector>

namespace bilumo::app::support::phone {
namespace {

struct Case {
    std::string_view text;
    std::string_view number; // the normalised number when valid
    bool valid;
};

TEST(Normalize, BringsIndonesianNumbersToTheSixtyTwoForm) {
    const std::vector<Case> cases = {
        {"0812-3456-7890", "6281234567890", true},
        {"+62 812 3456 7890", "6281234567890", true},
        {"0062 812 3456 7890", "6281234567890", true},
        {"(0812) 3456.7890", "6281234567890", true},
        {"62-812-3456-7890", "6281234567890", true},
        {"812345678", "62812345678", true},
        {"0211234567", "62211234567", true},          // a landline is a number too
        {"6221123456", "6221123456", true},           // 10 digits, the fewest
        {"622112345", "", false},                     // 9
        {"621234567890123", "621234567890123", true}, // 15 digits, the most
        {"6212345678901234", "", false},              // 16
        {"620812345678", "", false},                  // 0 after the country code
        {"12345", "", false},
        {"6281234", "", false},
        {"+1 202 555 0143", "", false},
        {"", "", false},
        {"no digits", "", false},
        // After the international prefix goes, a trunk "0" still turns into "62".
        {"000812345678", "62812345678", true},
        {"0000812345678", "", false},
        {"wa: 0812 3456 789", "628123456789", true},
        // Only ASCII digits count: an Arabic-Indic digit is dropped like any other character.
        {"0812345678\xd9\xa1", "62812345678", true},
    };
    for (const auto& c : cases) {
        const auto normalized = normalize(c.text);
        EXPECT_EQ(normalized.valid, c.valid) << '"' << c.text << '"';
        if (c.valid) {
            EXPECT_EQ(normalized.number, c.number) << '"' << c.text << '"';
        }
    }
}

TEST(NormalizeOptional, KeepsOnlyValidNumbers) {
    EXPECT_EQ(normalize_optional(std::nullopt), std::nullopt);
    EXPECT_EQ(normalize_optional(std::string()), std::nullopt);
    EXPECT_EQ(normalize_optional(std::string("12345")), std::nullopt);
    EXPECT_EQ(normalize_optional(std::string("0812-3456-7890")), "6281234567890");
}

TEST(IndonesianPhone, LetsEmptyThroughAndRefusesInvalidNumbers) {
    const auto rule = indonesian_phone();
    auto failure_of = [&](const boost::json::value& value) {
        return framework::validation::failure(rule, "whatsapp", &value);
    };
    EXPECT_EQ(failure_of(boost::json::value("")), std::nullopt);
    EXPECT_EQ(failure_of(boost::json::value("0812-3456-7890")), std::nullopt);
    EXPECT_EQ(failure_of(boost::json::value("12345")), "INVALID_PHONE");
    // A number sent as a JSON number is not a phone text.
    EXPECT_EQ(failure_of(boost::json::value(81234567890)), "INVALID_PHONE");
    EXPECT_EQ(framework::validation::failure(rule, "whatsapp", nullptr), std::nullopt);
}

} // namespace
} // namespace bilumo::app::support::phone
