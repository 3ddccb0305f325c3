/*
 * Walks a tree of entries alongside a JSON object and collects at most one message per path. The
 * builder functions append entries and return the set itself, so calls chain and the order of
 * calls becomes the order of the checks. `validate` starts `check_set` with an empty prefix; that
 * function recurses into nested objects and array elements and hands their rule lists to
 * `check_rules`. One `errors` object is passed by reference through the whole walk, and whether it
 * is still empty at the end decides between the validated input and the failure.
 */
#include "framework/validation/rule_set.hpp"

#include <boost/json/serialize.hpp>

#include <map>
#include <stdexcept>

namespace bilumo::framework::validation {
namespace {

RuleSet::Entry make_entry(RuleSet::Entry::Shape shape, std::string name, std::vector<Rule> rules) {
    RuleSet::Entry entry;
    entry.shape = shape;
    entry.name = std::move(name);
    entry.rules = std::move(rules);
    return entry;
}

void record(boost::json::object& errors, const std::string& path, std::string message) {
    // A field mentioned twice keeps the message of its first failure.
    if (!errors.contains(path)) errors.emplace(path, std::move(message));
}

// Stops at the first failing rule, so the order within the list picks the message. `value` is null
// when the member is absent; `duplicate` matters only to the `distinct` rule.
void check_rules(const std::vector<Rule>& rules, const std::string& path,
                 const boost::json::value* value, bool duplicate, boost::json::object& errors) {
    for (const Rule& rule : rules) {
        if (auto message = failure(rule, path, value, duplicate)) {
            record(errors, path, std::move(*message));
            return;
        }
    }
}

// Which elements share their value with another element. Integers and digit texts compare as
// numbers, so ["3", 3] is a duplicate, as it is once the handler reads both as 3.
std::vector<bool> duplicates(const boost::json::array& elements) {
    std::vector<std::string> keys;
    keys.reserve(elements.size());
    std::map<std::string, std::size_t> counts;
    for (const auto& element : elements) {
        std::string key;
        // The empty key marks an element that takes no part in the comparison. The other branches
        // put a letter in front, so their keys are never empty.
        if (is_missing(&element)) {
            key.clear(); // missing values are skipped by the rules, so they never collide
        } else if (const auto number = as_integer(element)) {
            // The leading letter keeps kinds apart: the number 3 becomes "i3", while the text "i3"
            // becomes "si3" and does not collide with it. The integer test has to come before the
            // text test, or "3" would get the key "s3".
            key = "i" + std::to_string(*number);
        } else if (const auto* text = element.if_string()) {
            key = "s" + std::string(*text);
        } else {
            key = "j" + boost::json::serialize(element);
        }
        if (!key.empty()) ++counts[key];
        keys.push_back(std::move(key));
    }
    std::vector<bool> result(elements.size(), false);
    // A second pass is needed because the first of two twins is known as one only after the whole
    // array is counted: [3,5,3] counts i3 twice and i5 once, which gives true, false, true.
    for (std::size_t i = 0; i < keys.size(); ++i)
        result[i] = !keys[i].empty() && counts[keys[i]] > 1;
    return result;
}

void check_set(const RuleSet& rules, const boost::json::object& input, const std::string& prefix,
               boost::json::object& errors) {
    for (const RuleSet::Entry& entry : rules.entries()) {
        // The prefix already ends in a dot, so "variants.1." and "name" make "variants.1.name".
        // The lookup uses the bare name, because `input` is the nested object itself.
        const std::string path = prefix + entry.name;
        const boost::json::value* value = input.if_contains(entry.name);
        check_rules(entry.rules, path, value, false, errors);

        using Shape = RuleSet::Entry::Shape;
        // Does not depend on the outcome of the entry's own rules. A null or a value of another
        // type is not descended into.
        if (entry.shape == Shape::object && value != nullptr && value->is_object()) {
            check_set(entry.children, value->get_object(), path + ".", errors);
        }
        if (value == nullptr || !value->is_array()) continue;
        const boost::json::array& elements = value->get_array();
        if (entry.shape == Shape::each) {
            // Stands in for an element that is not an object, so that its `required` members are
            // reported as absent. It is static because `check_set` takes a reference and nothing
            // needs copying.
            static const boost::json::object kEmpty;
            for (std::size_t i = 0; i < elements.size(); ++i) {
                const auto* member = elements[i].if_object();
                check_set(entry.children, member != nullptr ? *member : kEmpty,
                          path + "." + std::to_string(i) + ".", errors);
            }
        } else if (entry.shape == Shape::each_value) {
            // Worked out once for the whole array, since a rule sees one element and not its
            // siblings.
            const std::vector<bool> twins = duplicates(elements);
            for (std::size_t i = 0; i < elements.size(); ++i) {
                check_rules(entry.element_rules, path + "." + std::to_string(i), &elements[i],
                            twins[i], errors);
            }
        }
    }
}

} // namespace

RuleSet& RuleSet::field(std::string name, std::vector<Rule> rules) {
    entries_.push_back(make_entry(Entry::Shape::plain, std::move(name), std::move(rules)));
    return *this;
}

RuleSet& RuleSet::object(std::string name, std::vector<Rule> rules, RuleSet members) {
    Entry entry = make_entry(Entry::Shape::object, std::move(name), std::move(rules));
    entry.children = std::move(members);
    entries_.push_back(std::move(entry));
    return *this;
}

RuleSet& RuleSet::each(std::string name, std::vector<Rule> rules, RuleSet element) {
    Entry entry = make_entry(Entry::Shape::each, std::move(name), std::move(rules));
    entry.children = std::move(element);
    entries_.push_back(std::move(entry));
    return *this;
}

RuleSet& RuleSet::each_value(std::string name, std::vector<Rule> rules, std::vector<Rule> element) {
    Entry entry = make_entry(Entry::Shape::each_value, std::move(name), std::move(rules));
    entry.element_rules = std::move(element);
    entries_.push_back(std::move(entry));
    return *this;
}

// Boost.System calls this, found through the namespace of `FieldErrors`, when `value()` is asked
// of a result that holds errors. That is a mistake in the calling code rather than bad input,
// hence a `logic_error` that names the place of the call.
void throw_exception_from_error(const FieldErrors& errors, const boost::source_location& location) {
    throw std::logic_error("unchecked validation failure at " + std::string(location.file_name()) +
                           ":" + std::to_string(location.line()) + ": " +
                           boost::json::serialize(errors.fields));
}

// The input is only read during the walk and moved into the result afterwards; on failure it is
// dropped and the messages alone are returned.
Validation validate(boost::json::object input, const RuleSet& rules) {
    boost::json::object errors;
    check_set(rules, input, "", errors);
    if (!errors.empty()) return FieldErrors{std::move(errors)};
    return Validated(std::move(input));
}

} // namespace bilumo::framework::validation
