#pragma once

#include "framework/validation/rules.hpp"
#include "framework/validation/validated.hpp"

#include <boost/json/object.hpp>
#include <boost/system/result.hpp>

#include <string>
#include <vector>

namespace bilumo::framework::validation {

// The rules of a form: per field an ordered list of rules, of which the first that fails gives the
// field its one message. Fields are checked, and their errors listed, in the order they were added.
class RuleSet {
  public:
    // A plain field.
    RuleSet& field(std::string name, std::vector<Rule> rules);
    // An object field; when it is an object, `members` check its members under "name.member".
    // When it is missing, its members are not checked (their `required` rules included).
    RuleSet& object(std::string name, std::vector<Rule> rules, RuleSet members);
    // An array of objects; when it is an array, `element` checks each element under
    // "name.index.member" (an element that is not an object is checked as an empty one). The
    // elements are checked even when the array itself failed, so every faulty entry is reported.
    RuleSet& each(std::string name, std::vector<Rule> rules, RuleSet element);
    // An array of plain values; when it is an array, `element` checks each value under
    // "name.index". This is where `distinct` belongs.
    RuleSet& each_value(std::string name, std::vector<Rule> rules, std::vector<Rule> element);

    struct Entry;
    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }

  private:
    std::vector<Entry> entries_;
};

struct RuleSet::Entry {
    enum class Shape { plain, object, each, each_value };

    Shape shape = Shape::plain;
    std::string name;
    std::vector<Rule> rules;
    RuleSet children;                // object, each
    std::vector<Rule> element_rules; // each_value
};

// The failed fields of a form, in rule-set order, each with its one message (an error code or a
// standard sentence). The page layer sends `fields` as the `errors` prop.
struct FieldErrors {
    boost::json::object fields;
};

[[noreturn]] void throw_exception_from_error(const FieldErrors& errors,
                                             const boost::source_location& location);

using Validation = boost::system::result<Validated, FieldErrors>;

// Checks `input` (already prepared: trimmed, lower-cased where the form says so) against `rules`.
// Members the rules do not mention are kept and readable, but unchecked.
[[nodiscard]] Validation validate(boost::json::object input, const RuleSet& rules);

} // namespace bilumo::framework::validation
