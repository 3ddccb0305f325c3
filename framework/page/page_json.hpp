#pragma once

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bilumo::framework::page {

enum class Escaping {
    json,          // the body of a JSON response
    script_element // raw text inside <script type="application/json">
};

// JSON text of a page object. A double is written as the shortest number that reads back the same
// ("1.5", "2"; Boost.JSON's own serializer writes "1.5E0"), a NaN or infinity as null, as
// JSON.stringify does.
//
// For a script element, every "/" becomes "\/" and every "<" becomes "\u003c" so no text can end
// the element or open a comment, and U+2028/U+2029 are escaped as well; all of these are JSON
// escapes, so JSON.parse reads the text back unchanged. HTML entities are never used.
[[nodiscard]] std::string write_json(const boost::json::value& value, Escaping escaping);

// Writes JSON text piece by piece with the rules of write_json, so an object can be put together
// from values that were never moved into one tree (a page's props each keep their own storage).
// Members and elements get their commas by themselves; the text is in `text()` once every object
// is ended.
class JsonWriter {
  public:
    explicit JsonWriter(Escaping escaping, std::size_t expected_size = 4096);

    void value(const boost::json::value& value);
    // Scalars, without making a JSON value of them first.
    void text(std::string_view text);
    void number(std::int64_t number);
    void boolean(bool value);
    void null();
    void begin_object();
    // The key of the next member of the object being written; its value follows.
    void key(std::string_view key);
    void end_object();
    void begin_array();
    void end_array();
    // JSON text written by another writer with the same escaping, as one value.
    void raw(std::string_view json);

    [[nodiscard]] std::string take();

  private:
    void separate();
    void reserve(std::size_t more);
    void put(char c) { *at_++ = c; }
    void put(std::string_view text);
    void any(const boost::json::value& value);
    void string(std::string_view text);
    template <class Integer> void integer(Integer n);
    void floating(double d);

    std::string out_;
    char* at_ = nullptr;
    char* end_ = nullptr;
    bool for_script_;
    // One entry per open object or array: whether it has no member or element yet.
    std::vector<bool> empty_;
    bool after_key_ = false;
};

} // namespace bilumo::framework::page
