#pragma once

#include "framework/http/context.hpp"
#include "framework/http/request.hpp"
#include "framework/result.hpp"

#include <boost/json/object.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bilumo::framework::http {

// Codes of the refusals below; body_failure_status turns them into the answer's status.
inline constexpr std::string_view kMalformedBody = "MALFORMED_BODY";                // 400
inline constexpr std::string_view kUnsupportedMediaType = "UNSUPPORTED_MEDIA_TYPE"; // 415
inline constexpr std::string_view kBodyTooLarge = "BODY_TOO_LARGE";                 // 413

// 400, 413 or 415 for a failure of this unit; 400 for any other.
[[nodiscard]] int body_failure_status(const Failure& failure) noexcept;

// One uploaded file of a multipart body. Name, file name and type are what the client sent and
// must not be trusted (the file name may hold "../" or be empty of meaning).
struct UploadedFile {
    std::string field;        // the part's name as sent: "photo", "items[0][image]"
    std::string file_name;    // the part's filename parameter
    std::string content_type; // the part's Content-Type; empty when it had none
    // The content; for a file over BodyLimits::max_file_bytes only its first kOversizedPrefix
    // bytes (enough to tell its type), the rest discarded.
    std::string bytes;
    std::size_t size = 0; // the content's size as sent
    [[nodiscard]] bool oversized() const { return size > bytes.size(); }
};

// What is kept of a file over the limit.
inline constexpr std::size_t kOversizedPrefix = 4096;

// The input fields of a body, nested by the bracket rules of form_insert, and the uploads beside
// them (an upload is never also a field).
struct Input {
    boost::json::object fields;
    std::vector<UploadedFile> files;

    // The first upload of that field name, or nullptr.
    [[nodiscard]] const UploadedFile* file(std::string_view field) const;
};

struct BodyLimits {
    std::size_t max_parts = 200; // multipart parts, fields and files
    // One uploaded file; a larger one is kept as an oversized file (its prefix and size), so the
    // handler can answer a field error rather than the whole form failing.
    std::size_t max_file_bytes = 10 * 1024 * 1024;
    // The whole body: the largest phone photos, with the form around them.
    std::size_t max_total_bytes = 50 * 1024 * 1024;
    std::size_t max_depth = 32; // brackets in one field name
};

// Puts one form value under its bracketed name, as browsers and the page client send them:
// "a" → {"a":v}, "b[]" appends to the array b, "c[d]" → {"c":{"d":v}}, "items[0][name]" → an
// array of objects. A container takes its kind from the first key it sees (numeric or "[]" →
// array, otherwise object); an array that later gets a non-numeric key or an index past its end
// becomes an object keyed by index. A later value replaces an earlier one at the same place, a
// text included. A name with an empty base ("[a]") is ignored. Refused (kMalformedBody) when the
// name nests deeper than max_depth.
[[nodiscard]] Result<void> form_insert(boost::json::object& fields, std::string_view name,
                                       std::string value, std::size_t max_depth = 32);

// "a=1&b[]=x&c[d]=z" → fields; "+" is a space, escapes are decoded, a pair without "=" has the
// value "". Used for query strings and urlencoded bodies. Refused (kMalformedBody) for a malformed
// escape or a name nesting too deep.
[[nodiscard]] Result<boost::json::object> parse_form(std::string_view text,
                                                     std::size_t max_depth = 32);

// A JSON body that must be an object; an empty body counts as {}. Refused (kMalformedBody) for
// malformed JSON or another top-level value.
[[nodiscard]] Result<boost::json::object> parse_json_object(std::string_view text);

// The input of a request body, by its Content-Type: JSON (application/json or any "+json" type),
// urlencoded or multipart/form-data. An empty body gives empty input whatever the type says.
// Refused with kUnsupportedMediaType for a body of another or no type, kBodyTooLarge past the
// limits, kMalformedBody otherwise.
[[nodiscard]] Result<Input> parse_body(const Request& request, const BodyLimits& limits = {});

// The media type of a Content-Type value, lower case and without parameters:
// "Multipart/Form-Data; boundary=x" → "multipart/form-data".
[[nodiscard]] std::string media_type(std::string_view content_type);
// A parameter of a Content-Type (or Content-Disposition) value, unquoted, by name ignoring case.
// Browsers write the quoted names of multipart parts without backslash escapes ('"' becomes
// "%22"), so a reader of those passes `backslash_escapes = false` to keep a backslash as sent.
[[nodiscard]] std::optional<std::string> media_type_parameter(std::string_view content_type,
                                                              std::string_view name,
                                                              bool backslash_escapes = true);

// The request's body input, parsed once per request and kept in the context, so the router's
// method override and the handler do not parse it twice. Uses the BodyLimits attribute of the
// context when one is set, the defaults otherwise.
[[nodiscard]] const Result<Input>& request_input(Context& context);

} // namespace bilumo::framework::http
