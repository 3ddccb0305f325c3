/*
 * Answers signed HTTP requests that publish events, and builds such requests for a client. On the
 * receiving side answer_events_api matches the path, authenticates the query and body, and only
 * then parses JSON into events, which it returns in the answer. On the sending side signed_target
 * and trigger_body make the matching target and body. Both sides use string_to_sign, so a change
 * there alters what is signed and what is accepted together. The current time is passed in, and no
 * state is kept between calls.
 */
#include "framework/broadcast/events_api.hpp"

#include "framework/broadcast/auth.hpp"
#include "framework/crypto/crypto.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <boost/url/parse.hpp>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <utility>

namespace bilumo::framework::broadcast {

namespace {

namespace json = boost::json;

// Serializing the message adds its quotes and escapes, so refuse(404, "Not found") gives
// {"error":"Not found","code":404}.
ApiAnswer refuse(int status, std::string_view message) {
    ApiAnswer answer;
    answer.status = status;
    answer.body =
        "{\"error\":" + json::serialize(json::string_view(message.data(), message.size())) +
        ",\"code\":" + std::to_string(status) + "}";
    return answer;
}

// Changes ASCII letters only and does not depend on the locale, so the result is the same on every
// machine.
std::string lower_case(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// METHOD\nPATH\nk=v&k=v with the keys sorted and the values as they are, unescaped.
std::string string_to_sign(std::string_view method, std::string_view path,
                           const std::map<std::string, std::string>& params) {
    std::string text(method);
    text.append("\n").append(path).append("\n");
    bool first = true;
    // The map iterates in key order, which gives the sorting the signature needs. A POST could
    // give "POST\n/apps/3/events\nauth_key=k&auth_timestamp=100&auth_version=1.0".
    for (const auto& [name, value] : params) {
        if (!first) text += '&';
        first = false;
        text.append(name).append("=").append(value);
    }
    return text;
}

std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // The unsigned type matters: with a signed char, a byte above 127 would be negative and the
    // shift below would give a bad index. The two bytes C3 A9 become "%C3%A9", and a space becomes
    // "%20".
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
                                c == '~';
        if (unreserved) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

std::optional<long long> parse_integer(std::string_view text) {
    long long number = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // The whole text must be a number: "12x", an empty text and a value too large for long long
    // all give nothing. A leading minus is accepted, a leading plus is not.
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return number;
}

// Nothing when the request is authentic; otherwise the reason for the 401.
std::optional<std::string_view> authentication_failure(const Application& application,
                                                       const EventLimits& limits,
                                                       std::string_view method,
                                                       const boost::urls::url_view& url,
                                                       std::string_view body, time::TimePoint now) {
    std::map<std::string, std::string> params;
    std::string signature;
    bool has_signature = false;
    for (const auto& param : url.params()) {
        // The view yields decoded names and values, and the signature is computed over these.
        // Lower-casing makes "Auth_Key" and "auth_key" one name, so sending both counts as a
        // duplicate.
        std::string name = lower_case(param.key);
        // The signature is kept out of params because it cannot be part of the text it signs.
        if (name == "auth_signature") {
            if (has_signature) return "Duplicate auth_signature";
            has_signature = true;
            signature = param.value;
            continue;
        }
        // A repeated parameter could be read two ways; the signature must cover exactly one.
        if (!params.emplace(std::move(name), param.value).second) return "Duplicate parameter";
    }
    if (!has_signature) return "Missing auth_signature";

    const auto key = params.find("auth_key");
    if (key == params.end() || key->second != application.key) return "Invalid auth_key";
    const auto version = params.find("auth_version");
    if (version == params.end() || version->second != "1.0") return "Invalid auth_version";
    const auto timestamp = params.find("auth_timestamp");
    const auto seconds =
        timestamp == params.end() ? std::nullopt : parse_integer(timestamp->second);
    // A missing timestamp and one that is not a number get the same answer.
    if (!seconds) return "Invalid auth_timestamp";
    // The window applies both ways: with a window of 600, timestamps from 600 before now to 600
    // after it pass, ends included.
    const long long drift = now.time_since_epoch().count() - *seconds;
    if (drift > limits.timestamp_window.count() || -drift > limits.timestamp_window.count()) {
        return "Timestamp expired";
    }

    // The signature must cover the digest of the body actually received, whatever the query says.
    if (!body.empty()) {
        auto digest = crypto::md5_hex(body);
        const auto given = params.find("body_md5");
        if (given != params.end() && given->second != digest) return "Invalid body_md5";
        // Puts the computed digest into the signed text even if the query had no body_md5, so a
        // body that was changed or not covered fails the signature check. For an empty body this
        // block is skipped, and a body_md5 in the query is signed like any other parameter.
        params["body_md5"] = std::move(digest);
    }
    // The path is signed as it arrived, still percent-encoded, unlike the parameter values.
    const auto expected = crypto::hmac_sha256_hex(
        application.secret, string_to_sign(method, url.encoded_path(), params));
    if (!crypto::equal_constant_time(signature, expected)) return "Invalid signature";
    return std::nullopt;
}

// Null means the member is absent; a member holding JSON null gives a valid pointer, so callers
// test for that separately.
const json::value* member(const json::object& object, std::string_view name) {
    return object.if_contains(json::string_view(name.data(), name.size()));
}

// Reads one event object: a batch item has one "channel", a trigger "channels" or "channel".
// Returns the event, or the refusal to answer.
std::pair<Event, std::optional<ApiAnswer>> read_event(const json::object& object,
                                                      const EventLimits& limits, bool batch_item) {
    Event event;
    const auto* name = member(object, "name");
    if (name == nullptr || !name->is_string()) return {event, refuse(400, "name must be a string")};
    event.name = std::string(name->get_string());

    const auto* data = member(object, "data");
    if (data == nullptr || !data->is_string()) return {event, refuse(400, "data must be a string")};
    event.data = std::string(data->get_string());

    // In a batch item "channels" is ignored. In a trigger it wins over "channel" when both are
    // present. With neither, the list stays empty and check_event answers "no channel given".
    const auto* channels = batch_item ? nullptr : member(object, "channels");
    const auto* channel = member(object, "channel");
    if (channels != nullptr) {
        if (!channels->is_array()) return {event, refuse(400, "channels must be an array")};
        for (const auto& item : channels->get_array()) {
            if (!item.is_string()) return {event, refuse(400, "channels must hold strings")};
            event.channels.emplace_back(item.get_string());
        }
    } else if (channel != nullptr) {
        if (!channel->is_string()) return {event, refuse(400, "channel must be a string")};
        event.channels.emplace_back(channel->get_string());
    }

    // A JSON null counts as no socket id.
    if (const auto* socket_id = member(object, "socket_id"); socket_id && !socket_id->is_null()) {
        if (!socket_id->is_string()) return {event, refuse(400, "socket_id must be a string")};
        event.exclude_socket_id = std::string(socket_id->get_string());
        // An empty string has to be caught here, because check_event takes an empty
        // exclude_socket_id to mean that none was given.
        if (event.exclude_socket_id.empty()) return {event, refuse(400, "invalid socket_id")};
    }
    // The limits are applied after the types have been checked. On any refusal the event in the
    // pair may be only partly filled, and callers drop it.
    if (auto refusal = check_event(event, limits)) {
        return {event, refuse(refusal->status, refusal->message)};
    }
    return {std::move(event), std::nullopt};
}

} // namespace

// Reports the first broken rule in the order below. Oversized data gets 413, everything else 400.
// Sizes equal to a limit are accepted.
std::optional<EventRefusal> check_event(const Event& event, const EventLimits& limits) {
    if (event.name.empty()) return EventRefusal{400, "name must not be empty"};
    if (event.name.size() > limits.max_event_name_length)
        return EventRefusal{400, "name is too long"};
    if (event.data.size() > limits.max_data_bytes) {
        return EventRefusal{413, "The event data is larger than the limit"};
    }
    if (event.channels.empty()) return EventRefusal{400, "no channel given"};
    if (event.channels.size() > limits.max_channels) return EventRefusal{400, "too many channels"};
    // One bad name refuses the whole event; it is not sent to the remaining channels.
    for (const auto& channel : event.channels) {
        if (!is_valid_channel_name(channel)) return EventRefusal{400, "invalid channel name"};
    }
    if (!event.exclude_socket_id.empty() && !is_valid_socket_id(event.exclude_socket_id)) {
        return EventRefusal{400, "invalid socket_id"};
    }
    return std::nullopt;
}

// The order of the checks decides what a caller learns: without a valid signature, an unknown
// endpoint or a wrong method under the application's path still gets 401, and the body is not
// parsed.
ApiAnswer answer_events_api(const Application& application, const EventLimits& limits,
                            std::string_view method, std::string_view target, std::string_view body,
                            time::TimePoint now) {
    // The parsed URL and the path taken from it are views into target, so they are valid only
    // while its text is.
    auto url = boost::urls::parse_origin_form(target);
    if (!url) return refuse(404, "Not found");

    const std::string_view path = url->encoded_path();
    // The closing slash makes the id match as a whole: for application 3, "/apps/30/events" does
    // not start with "/apps/3/".
    const std::string prefix = "/apps/" + application.id + "/";
    if (!path.starts_with("/apps/")) return refuse(404, "Not found");
    if (!path.starts_with(prefix)) return refuse(404, "Unknown application");

    if (auto failure = authentication_failure(application, limits, method, *url, body, now)) {
        return refuse(401, *failure);
    }

    const std::string_view endpoint = path.substr(prefix.size());
    if (endpoint != "events" && endpoint != "batch_events") return refuse(404, "Not found");
    if (method != "POST") return refuse(405, "Method not allowed");

    boost::system::error_code error;
    // Passing an error code makes a syntax error come back as a value instead of an exception.
    const auto parsed = json::parse(json::string_view(body.data(), body.size()), error);
    if (error || !parsed.is_object()) return refuse(400, "The body must be a JSON object");
    const auto& object = parsed.get_object();

    ApiAnswer answer;
    if (endpoint == "events") {
        auto [event, refusal] = read_event(object, limits, false);
        // refusal is a binding into the returned pair, so the explicit move is needed to avoid
        // copying the answer.
        if (refusal) return std::move(*refusal);
        answer.events.push_back(std::move(event));
        return answer;
    }

    const auto* batch = member(object, "batch");
    if (batch == nullptr || !batch->is_array()) return refuse(400, "batch must be an array");
    // An empty batch is refused rather than accepted as a request that does nothing.
    if (batch->get_array().empty()) return refuse(400, "batch is empty");
    if (batch->get_array().size() > limits.max_batch_events) {
        return refuse(400, "batch holds too many events");
    }
    // A batch is accepted whole or not at all: events gather in the local answer, and a refusal of
    // a later item discards those already read.
    for (const auto& item : batch->get_array()) {
        if (!item.is_object()) return refuse(400, "batch items must be objects");
        auto [event, refusal] = read_event(item.get_object(), limits, true);
        if (refusal) return std::move(*refusal);
        answer.events.push_back(std::move(event));
    }
    return answer;
}

std::string signed_target(std::string_view method, std::string_view path, std::string_view body,
                          std::string_view key, std::string_view secret,
                          time::TimePoint timestamp) {
    // The names are lower case and written here unescaped, as the receiving side will see them
    // after decoding.
    std::map<std::string, std::string> params{
        {"auth_key", std::string(key)},
        {"auth_timestamp", std::to_string(timestamp.time_since_epoch().count())},
        {"auth_version", "1.0"},
    };
    if (!body.empty()) params["body_md5"] = crypto::md5_hex(body);
    // The path is signed and sent exactly as given, so it must already be percent-encoded. The
    // body must be the same bytes that are sent later, since its digest is covered.
    const auto signature = crypto::hmac_sha256_hex(secret, string_to_sign(method, path, params));

    std::string target(path);
    char separator = '?';
    for (const auto& [name, value] : params) {
        // Values are signed raw but escaped in the query; the receiver decodes them again and
        // arrives at the same signed text.
        target.append(1, separator).append(name).append("=").append(percent_encode(value));
        separator = '&';
    }
    // Hex digits need no escaping. The fixed "&" works because params always holds at least the
    // three entries above.
    target.append("&auth_signature=").append(signature);
    return target;
}

// Writes what read_event accepts for a trigger, using the "channels" array even for a single
// channel. Nothing is validated here; check_event does that.
std::string trigger_body(const Event& event) {
    json::object object;
    object["name"] = event.name;
    object["data"] = event.data;
    json::array channels;
    for (const auto& channel : event.channels) channels.emplace_back(channel);
    object["channels"] = std::move(channels);
    // Left out when empty, because read_event refuses an empty socket_id.
    if (!event.exclude_socket_id.empty()) object["socket_id"] = event.exclude_socket_id;
    return json::serialize(object);
}

} // namespace bilumo::framework::broadcast
