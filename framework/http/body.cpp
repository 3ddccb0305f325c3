/*
 * Turns a request body into one Input of JSON fields and uploaded files, whichever format the
 * client sent. parse_body checks the size, picks a parser from the media type and reports problems
 * as refused failures whose code selects the HTTP status. Form names with brackets are expanded
 * into nested arrays and objects by form_insert, which walks down one key at a time. request_input
 * runs the parse once per context and keeps the result, good or bad, for later callers.
 */
#include "framework/http/body.hpp"

#include "framework/http/headers.hpp"
#include "framework/http/multipart.hpp"
#include "framework/http/percent.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <cctype>
#include <optional>

namespace bilumo::framework::http {

namespace json = boost::json;

namespace {

// Carries neither of the two codes body_failure_status singles out, so these failures become
// status 400.
Failure malformed(std::string detail) {
    return {Failure::Kind::refused, {}, std::string(kMalformedBody), std::move(detail)};
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string result(text);
    // The cast to unsigned char is required: std::tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// A bracket key that addresses an array element: "0", "12"; not "01" or "-1". Nine digits keep the
// value far from overflow; a bigger index is no array index a client sends.
std::optional<std::size_t> array_index(std::string_view key) {
    if (key.empty() || key.size() > 9) return std::nullopt;
    if (key.size() > 1 && key.front() == '0') return std::nullopt;
    std::size_t index = 0;
    for (const char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    return index;
}

// Keeps the existing elements under their positions as names: ["x","y"] becomes {"0":"x","1":"y"}.
// The array is moved out first because emplace_object destroys what the slot held.
void array_to_object(json::value& slot) {
    json::array elements = std::move(slot.as_array());
    json::object& object = slot.emplace_object();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        object.emplace(std::to_string(i), std::move(elements[i]));
    }
}

// The slot `key` names inside `container`, turning the container into the kind the key needs.
json::value& descend(json::value& container, std::string_view key) {
    if (key.empty()) { // "[]": the next element
        // A scalar already in place is replaced, so "a=1&a[]=2" ends as {"a":["2"]}.
        if (!container.is_array() && !container.is_object()) container.emplace_array();
        if (container.is_array()) {
            auto& array = container.as_array();
            array.emplace_back(nullptr);
            return array.back();
        }
        auto& object = container.as_object();
        // Counting starts at the member count and skips taken names: {"2":…,"x":…} has two
        // members, "2" is taken, so the new one is "3".
        std::size_t next = object.size();
        while (object.contains(std::to_string(next))) ++next;
        return object[std::to_string(next)];
    }
    if (const auto index = array_index(key)) {
        if (!container.is_array() && !container.is_object()) container.emplace_array();
        if (container.is_array()) {
            auto& array = container.as_array();
            if (*index < array.size()) return array[*index];
            // An array grows by one position at a time. An index beyond the end turns it into an
            // object instead, so "a[999999999]=x" stores one member rather than filling a huge
            // array.
            if (*index == array.size()) {
                array.emplace_back(nullptr);
                return array.back();
            }
            array_to_object(container);
        }
        return container.as_object()[key];
    }
    if (container.is_array()) {
        // A named key cannot live in an array: "a[]=1&a[k]=2" becomes {"a":{"0":"1","k":"2"}}.
        array_to_object(container);
    } else if (!container.is_object()) {
        container.emplace_object();
    }
    return container.as_object()[key];
}

std::optional<std::string> form_decode(std::string_view text) {
    if (text.find('+') == std::string_view::npos) return percent_decode(text);
    std::string spaced(text);
    // Plus signs become spaces before the escapes are decoded, so an escaped plus survives:
    // "a+b%2Bc" gives "a b+c".
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    return percent_decode(spaced);
}

bool is_json_type(std::string_view type) {
    // Expects lower case, as media_type returns it. Suffix types such as
    // "application/problem+json" count as JSON, while a bare "+json" does not.
    return type == "application/json" ||
           (type.size() > 5 && type.substr(type.size() - 5) == "+json");
}

// What request_input keeps in the context.
struct ParsedInput {
    Result<Input> value;
};

} // namespace

int body_failure_status(const Failure& failure) noexcept {
    if (failure.code == kBodyTooLarge) return 413;
    if (failure.code == kUnsupportedMediaType) return 415;
    return 400;
}

// Returns the first upload with that field name, or null. The pointer refers into files and is
// good only while that container is unchanged.
const UploadedFile* Input::file(std::string_view field) const {
    for (const auto& upload : files) {
        if (upload.field == field) return &upload;
    }
    return nullptr;
}

// Traced for "user[tags][]" with "x": the keys are "tags" and "", so the slot moves from
// fields["user"] to its member "tags" to a new array element, giving {"user":{"tags":["x"]}}.
Result<void> form_insert(json::object& fields, std::string_view name, std::string value,
                         std::size_t max_depth) {
    const auto open = name.find('[');
    const auto base = name.substr(0, open);
    // A name with nothing before its bracket, such as "[x]" or "", is skipped without an error.
    if (base.empty()) return ok();

    std::vector<std::string_view> keys;
    std::string_view whole_name = name;
    if (open != std::string_view::npos) {
        std::size_t at = open;
        while (at < name.size() && name[at] == '[') {
            const auto close = name.find(']', at);
            // An unclosed bracket ends the scan but keeps earlier pairs: "a[b][c" is treated as
            // "a[b]".
            if (close == std::string_view::npos) break;
            keys.push_back(name.substr(at + 1, close - at - 1));
            at = close + 1;
        }
        // "a[b" has no bracket pair at all: the whole text is the name. Text after the last
        // pair ("a[b]c") is dropped, as browsers' servers have always done.
        if (!keys.empty()) whole_name = base;
    }
    // Depth counts bracket pairs, and the check comes before fields is touched, so a refused name
    // leaves it unchanged.
    if (keys.size() > max_depth)
        return malformed("field name nests too deep: " + std::string(name));

    json::value* slot = &fields[whole_name];
    // Only the newest slot is held, because growing a container may move its elements.
    for (const auto key : keys) slot = &descend(*slot, key);
    *slot = json::string(value);
    return ok();
}

Result<json::object> parse_form(std::string_view text, std::size_t max_depth) {
    json::object fields;
    while (!text.empty()) {
        const auto end = text.find('&');
        const auto pair = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (pair.empty()) continue;

        const auto equals = pair.find('=');
        // Decoding follows the split, so escaped "&" and "=" stay part of the text. It precedes
        // form_insert, so "a%5B%5D" works like "a[]". A name without "=" gets an empty string.
        auto name = form_decode(pair.substr(0, equals));
        auto value = form_decode(equals == std::string_view::npos ? std::string_view{}
                                                                  : pair.substr(equals + 1));
        if (!name || !value) return malformed("malformed escape in form data");
        auto inserted = form_insert(fields, *name, std::move(*value), max_depth);
        if (!inserted) return inserted.error();
    }
    return fields;
}

Result<json::object> parse_json_object(std::string_view text) {
    text = trim(text);
    if (text.empty()) return json::object{};
    boost::system::error_code error;
    // With an error_code, malformed text is reported through error instead of an exception.
    json::value parsed = json::parse(text, error);
    if (error) return malformed("malformed JSON: " + error.message());
    if (!parsed.is_object()) return malformed("the JSON body is not an object");
    return std::move(parsed.as_object());
}

std::string media_type(std::string_view content_type) {
    return lower(trim(content_type.substr(0, content_type.find(';'))));
}

// Quoted values may contain ";" without ending the parameter. For the quoted text "a\"b",
// backslash_escapes gives a"b; without it the backslash is kept and the next quote ends the value,
// giving a\. The first parameter with a matching name wins.
std::optional<std::string> media_type_parameter(std::string_view content_type,
                                                std::string_view name, bool backslash_escapes) {
    auto at = content_type.find(';');
    while (at != std::string_view::npos) {
        ++at;
        const auto name_end = content_type.find_first_of("=;", at);
        if (name_end == std::string_view::npos) return std::nullopt;
        const auto key = trim(content_type.substr(at, name_end - at));
        at = name_end;
        // The position stays on this ";", and the increment at the top of the loop steps past it.
        if (content_type[at] == ';') continue; // a parameter without a value
        ++at;
        while (at < content_type.size() && is_space(content_type[at])) ++at;

        std::string value;
        if (at < content_type.size() && content_type[at] == '"') {
            for (++at; at < content_type.size() && content_type[at] != '"'; ++at) {
                if (backslash_escapes && content_type[at] == '\\' && at + 1 < content_type.size())
                    ++at;
                value += content_type[at];
            }
            // Skips anything between the closing quote and the next parameter.
            at = content_type.find(';', at);
        } else {
            const auto end = content_type.find(';', at);
            value = std::string(trim(content_type.substr(at, end - at)));
            at = end;
        }
        // Compared only after the value is read, since the scan has to get past the value either
        // way.
        if (equals_ignoring_case(key, name)) return value;
    }
    return std::nullopt;
}

Result<Input> parse_body(const Request& request, const BodyLimits& limits) {
    // An empty body is accepted whatever its Content-Type, even with none.
    if (request.body.empty()) return Input{};
    // Comes before the type check, so an oversized body of an unsupported type gives 413, not 415.
    // A body of exactly the limit passes.
    if (request.body.size() > limits.max_total_bytes) {
        return Failure{Failure::Kind::refused,
                       {},
                       std::string(kBodyTooLarge),
                       "body of " + std::to_string(request.body.size()) + " bytes"};
    }
    const auto content_type = request.header("Content-Type").value_or("");
    const auto type = media_type(content_type);

    if (is_json_type(type)) {
        auto fields = parse_json_object(request.body);
        if (!fields) return fields.error();
        return Input{std::move(*fields), {}};
    }
    if (type == "application/x-www-form-urlencoded") {
        auto fields = parse_form(request.body, limits.max_depth);
        if (!fields) return fields.error();
        return Input{std::move(*fields), {}};
    }
    if (type == "multipart/form-data") {
        return parse_multipart(request.body,
                               media_type_parameter(content_type, "boundary").value_or(""), limits);
    }
    return Failure{Failure::Kind::refused,
                   {},
                   std::string(kUnsupportedMediaType),
                   "body of type \"" + std::string(content_type) + "\""};
}

// Failures are stored too, so a bad body is parsed once and each later call gets the same failure.
// BodyLimits must be in the context before the first call; limits set afterwards have no effect.
const Result<Input>& request_input(Context& context) {
    if (const auto* parsed = context.get<ParsedInput>()) return parsed->value;
    const auto* limits = context.get<BodyLimits>();
    return context.set(ParsedInput{parse_body(context.request(), limits ? *limits : BodyLimits{})})
        .value;
}

} // namespace bilumo::framework::http
