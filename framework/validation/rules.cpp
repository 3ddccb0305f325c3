/*
 * Builds rules and decides whether a value breaks one. The factory functions fill a `Rule` through
 * `make`; `failure` has `standard_failure` test the value and word a sentence, then puts the
 * rule's own code in its place if there is one. Apart from `required`, rules let a missing value
 * pass, so a field is optional unless that rule is listed. The conversions `as_integer`,
 * `as_boolean` and `is_missing` fix what counts as a number, a truth value or an absence, and a
 * change to them shifts several rules at once.
 */
#include "framework/validation/rules.hpp"

#include "framework/text/text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace bilumo::framework::validation {
namespace {

// A bound that is not given stays 0, which does not mean "no limit": each kind must read only the
// bounds its factory sets.
Rule make(Rule::Kind kind, std::string_view code, std::int64_t low = 0, std::int64_t high = 0) {
    Rule rule;
    rule.kind = kind;
    rule.low = low;
    rule.high = high;
    rule.code = std::string(code);
    return rule;
}

// Brings sizes to the signed type of `low` and `high`, so comparisons do not mix signedness. A
// size above the largest int64 is capped there instead of turning negative.
std::int64_t clamp_size(std::size_t size) {
    constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(size, kMax));
}

// Accepts an optional sign and ASCII digits, nothing else: "+15" gives 15, "-3" gives -3 and "007"
// gives 7, while "", "-", "1.5" and " 4" give nothing. The plus is removed first because
// `from_chars` does not take one.
std::optional<std::int64_t> integer_from_text(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Digits that do not fit, such as "9223372036854775808", end here and count as no integer.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return number;
}

bool has_space_or_control(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where `char` is signed, the bytes of non-ASCII letters are negative and would pass for
        // control characters; the cast keeps an address with "é" acceptable.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

// Frames the end of a sentence: "is required." for the field "ids" gives "The ids field is
// required." It only views the name, so the string it is made from must outlive it.
struct Sentence {
    std::string_view field;

    std::string operator()(std::string_view rest) const {
        return "The " + std::string(field) + " field " + std::string(rest);
    }
};

// The standard sentence of a failed rule, or nothing when it passes.
std::optional<std::string> standard_failure(const Rule& rule, std::string_view path,
                                            const boost::json::value* value, bool duplicate) {
    const std::string field = display_name(path);
    const Sentence the{field};
    using Kind = Rule::Kind;

    // Has to come before the general test for missing values below, which lets them pass. Only
    // this rule treats an empty array as missing; for `min_items`, [] is a value with no items.
    if (rule.kind == Kind::required) {
        const bool empty_list = value != nullptr && value->is_array() && value->as_array().empty();
        if (is_missing(value) || empty_list) return the("is required.");
        return std::nullopt;
    }
    // From here on `value` is not null, so the cases below may dereference it.
    if (is_missing(value)) return std::nullopt;

    const boost::json::string* text = value->if_string();
    // A lambda, so the conversion runs only for the kinds that need a number.
    const auto number = [&] { return as_integer(*value); };
    switch (rule.kind) {
    case Kind::required:
        return std::nullopt;
    case Kind::string:
        if (text == nullptr) return the("must be a string.");
        return std::nullopt;
    case Kind::integer:
        if (!number()) return the("must be an integer.");
        return std::nullopt;
    case Kind::boolean:
        if (!as_boolean(*value)) return the("must be true or false.");
        return std::nullopt;
    case Kind::array:
        if (!value->is_array()) return the("must be an array.");
        return std::nullopt;
    case Kind::email:
        if (text == nullptr || !is_email(*text)) return the("must be a valid email address.");
        return std::nullopt;
    case Kind::max_chars:
        if (text == nullptr) return the("must be a string.");
        if (clamp_size(text::char_count(*text)) > rule.high) {
            return the("must not be greater than " + std::to_string(rule.high) + " characters.");
        }
        return std::nullopt;
    case Kind::min_chars:
        if (text == nullptr) return the("must be a string.");
        if (clamp_size(text::char_count(*text)) < rule.low) {
            return the("must be at least " + std::to_string(rule.low) + " characters.");
        }
        return std::nullopt;
    case Kind::max_bytes:
        if (text == nullptr) return the("must be a string.");
        // Counts bytes where `max_chars` counts characters: "é" takes two in UTF-8. A limit in
        // bytes can therefore refuse a text that is short enough in characters.
        if (clamp_size(text->size()) > rule.high) {
            return the("must not be greater than " + std::to_string(rule.high) + " bytes.");
        }
        return std::nullopt;
    case Kind::min_value:
    case Kind::max_value:
    case Kind::between: {
        const auto n = number();
        if (!n) return the("must be an integer.");
        // `min_value` leaves `high` at 0 and `max_value` leaves `low` at 0. Testing both sides for
        // them would make min_value(1) refuse 7, as 7 is above 0. With between(1, 999), 0 is told
        // the minimum and 1000 the maximum; both limits are allowed values.
        const bool check_low = rule.kind != Kind::max_value;
        const bool check_high = rule.kind != Kind::min_value;
        if (check_low && *n < rule.low)
            return the("must be at least " + std::to_string(rule.low) + ".");
        if (check_high && *n > rule.high) {
            return the("must not be greater than " + std::to_string(rule.high) + ".");
        }
        return std::nullopt;
    }
    case Kind::one_of:
        // The comparison is exact, including case, and a value that is not text fails even if its
        // digits match an allowed entry.
        if (text == nullptr || std::find(rule.allowed.begin(), rule.allowed.end(),
                                         std::string_view(*text)) == rule.allowed.end()) {
            return "The selected " + field + " is invalid.";
        }
        return std::nullopt;
    case Kind::distinct:
        // One value cannot show whether it has a twin; the caller compares the siblings and passes
        // the answer in.
        if (duplicate) return the("has a duplicate value.");
        return std::nullopt;
    case Kind::max_items:
        if (!value->is_array()) return the("must be an array.");
        if (clamp_size(value->as_array().size()) > rule.high) {
            return the("must not have more than " + std::to_string(rule.high) + " items.");
        }
        return std::nullopt;
    case Kind::min_items:
        if (!value->is_array()) return the("must be an array.");
        if (clamp_size(value->as_array().size()) < rule.low) {
            return the("must have at least " + std::to_string(rule.low) + " items.");
        }
        return std::nullopt;
    case Kind::digits_between: {
        const bool digits_only =
            text != nullptr &&
            std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; });
        // Each accepted character is one byte, so the size is the number of digits and leading
        // zeros count: "0012" has 4. A JSON number fails, as only text is accepted.
        const auto length = text == nullptr ? 0 : clamp_size(text->size());
        if (!digits_only || length < rule.low || length > rule.high) {
            return the("must be between " + std::to_string(rule.low) + " and " +
                       std::to_string(rule.high) + " digits.");
        }
        return std::nullopt;
    }
    case Kind::satisfies:
        // An empty function counts as a failure, since calling it would throw. No standard
        // sentence exists for a custom check, so the rule's own message is returned.
        if (!rule.predicate || !rule.predicate(*value)) return rule.code;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

Rule required(std::string_view code) {
    return make(Rule::Kind::required, code);
}
Rule string(std::string_view code) {
    return make(Rule::Kind::string, code);
}
Rule integer(std::string_view code) {
    return make(Rule::Kind::integer, code);
}
Rule boolean(std::string_view code) {
    return make(Rule::Kind::boolean, code);
}
Rule array(std::string_view code) {
    return make(Rule::Kind::array, code);
}
Rule email(std::string_view code) {
    return make(Rule::Kind::email, code);
}

Rule max_chars(std::size_t max, std::string_view code) {
    return make(Rule::Kind::max_chars, code, 0, clamp_size(max));
}
Rule min_chars(std::size_t min, std::string_view code) {
    return make(Rule::Kind::min_chars, code, clamp_size(min));
}
Rule max_bytes(std::size_t max, std::string_view code) {
    return make(Rule::Kind::max_bytes, code, 0, clamp_size(max));
}
Rule min_value(std::int64_t min, std::string_view code) {
    return make(Rule::Kind::min_value, code, min);
}
Rule max_value(std::int64_t max, std::string_view code) {
    return make(Rule::Kind::max_value, code, 0, max);
}
Rule between(std::int64_t min, std::int64_t max, std::string_view code) {
    return make(Rule::Kind::between, code, min, max);
}
Rule one_of(std::vector<std::string> allowed, std::string_view code) {
    Rule rule = make(Rule::Kind::one_of, code);
    rule.allowed = std::move(allowed);
    return rule;
}
Rule distinct(std::string_view code) {
    return make(Rule::Kind::distinct, code);
}
Rule max_items(std::size_t max, std::string_view code) {
    return make(Rule::Kind::max_items, code, 0, clamp_size(max));
}
Rule min_items(std::size_t min, std::string_view code) {
    return make(Rule::Kind::min_items, code, clamp_size(min));
}
Rule digits_between(std::size_t min, std::size_t max, std::string_view code) {
    return make(Rule::Kind::digits_between, code, clamp_size(min), clamp_size(max));
}
// The message is stored as the rule's code, the place from which `standard_failure` takes it.
Rule satisfies(std::function<bool(const boost::json::value&)> predicate, std::string_view message) {
    Rule rule = make(Rule::Kind::satisfies, message);
    rule.predicate = std::move(predicate);
    return rule;
}

std::optional<std::int64_t> as_integer(const boost::json::value& value) {
    switch (value.kind()) {
    case boost::json::kind::int64:
        return value.get_int64();
    case boost::json::kind::uint64:
        // A larger number would turn negative in the cast below.
        if (value.get_uint64() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(value.get_uint64());
    case boost::json::kind::double_: {
        // Only whole numbers a double holds exactly (up to 2^53).
        const double number = value.get_double();
        constexpr double kExact = 9007199254740992.0;
        // 3.0 is taken as 3, 1.5 is refused. The size limit also keeps the cast below defined, as
        // converting a double outside the int64 range is not.
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > kExact) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    case boost::json::kind::string:
        return integer_from_text(value.get_string());
    default:
        return std::nullopt;
    }
}

std::optional<bool> as_boolean(const boost::json::value& value) {
    if (value.is_bool()) return value.get_bool();
    if (value.is_int64() || value.is_uint64()) {
        const auto number = as_integer(value);
        // An empty optional equals neither 0 nor 1, so a number too large for `as_integer` falls
        // through and is never dereferenced.
        if (number == 0 || number == 1) return *number == 1;
        return std::nullopt;
    }
    if (value.is_string()) {
        // Only these exact texts count; "true" or " 1" is no truth value.
        if (value.get_string() == "1") return true;
        if (value.get_string() == "0") return false;
    }
    return std::nullopt;
}

bool is_email(std::string_view text) {
    const auto at = text.find('@');
    // Requires exactly one "@": the second search starts right after the first hit.
    if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    const std::string_view local = text.substr(0, at);
    const std::string_view domain = text.substr(at + 1);
    if (local.empty() || domain.empty() || has_space_or_control(text)) return false;
    if (domain.find('.') == std::string_view::npos || domain.front() == '.' ||
        domain.back() == '.') {
        return false;
    }
    // The byte test above covers ASCII blanks and controls; this one is for white space written in
    // several bytes. An address of 255 characters is still accepted.
    return !text::has_white_space(text) && text::char_count(text) <= 255;
}

// Absent, null and blank text are the same to the rules, while 0, false, {} and [] are values. The
// trim matters for fields kept as typed: a password of spaces alone is missing.
bool is_missing(const boost::json::value* value) {
    if (value == nullptr || value->is_null()) return true;
    const boost::json::string* text = value->if_string();
    return text != nullptr && text::trim(*text).empty();
}

// Only underscores change, so "business_name" reads "business name" and "delivery.driver_plate"
// reads "delivery.driver plate", with the dots kept.
std::string display_name(std::string_view path) {
    std::string name(path);
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

std::optional<std::string> failure(const Rule& rule, std::string_view path,
                                   const boost::json::value* value, bool duplicate) {
    auto message = standard_failure(rule, path, value, duplicate);
    // The code replaces whichever sentence the rule produced, so integer("ITEM_UNAVAILABLE") never
    // shows the standard wording. An empty code means that the sentence is wanted.
    if (message && !rule.code.empty()) return rule.code;
    return message;
}

} // namespace bilumo::framework::validation
