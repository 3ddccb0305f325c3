/*
 * Translates between the wire format and the server's own types. Incoming, check_handshake judges
 * the request target and parse_client_message reduces JSON text to a ClientMessage; outgoing, the
 * frame builders assemble JSON by hand. Text supplied by callers goes through one quoting helper,
 * so it cannot break the surrounding JSON. The functions share no mutable state and depend only on
 * their arguments.
 */
#include "framework/broadcast/protocol.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <boost/url/parse.hpp>

#include <charconv>

namespace bilumo::framework::broadcast {

namespace {

namespace json = boost::json;

constexpr int kProtocolVersion = 7;

// Returns the text escaped and with its surrounding quotes, so callers must not add their own.
std::string quoted(std::string_view text) {
    return json::serialize(json::string_view(text.data(), text.size()));
}

// A missing member and one that is not a string both read as empty; callers cannot tell them apart
// from an empty string.
std::string string_member(const json::object& object, std::string_view name) {
    const auto* member = object.if_contains(json::string_view(name.data(), name.size()));
    if (member == nullptr || !member->is_string()) return {};
    const auto& text = member->get_string();
    return {text.data(), text.size()};
}

} // namespace

// Checks run in the order path, key, protocol, and the first failure decides the code. A wrong key
// is thus reported even when the protocol is missing too.
std::optional<HandshakeRefusal> check_handshake(std::string_view target, std::string_view key) {
    auto url = boost::urls::parse_origin_form(target);
    if (!url) return HandshakeRefusal{close_code::kPathNotFound, "Path not found"};

    constexpr std::string_view kPrefix = "/app/";
    const std::string_view path = url->encoded_path();
    const std::string_view requested_key =
        path.starts_with(kPrefix) ? path.substr(kPrefix.size()) : std::string_view();
    // Covers a foreign prefix, a bare "/app/" and extra segments such as "/app/a/b".
    if (requested_key.empty() || requested_key.find('/') != std::string_view::npos) {
        return HandshakeRefusal{close_code::kPathNotFound, "Path not found"};
    }
    if (requested_key != key) {
        return HandshakeRefusal{close_code::kApplicationDoesNotExist, "Application does not exist"};
    }

    const auto params = url->params();
    const auto found = params.find("protocol");
    if (found == params.end()) {
        return HandshakeRefusal{close_code::kNoProtocol, "No protocol version supplied"};
    }
    const std::string version = (*found).value;
    int number = 0;
    const auto* end = version.data() + version.size();
    const auto [stop, error] = std::from_chars(version.data(), end, number);
    // Comparing stop with end rejects trailing text: "7x" parses as 7 but stops early. An empty
    // value or a number too large for int also ends here, while "8" passes and is refused below as
    // unsupported.
    if (version.empty() || error != std::errc() || stop != end) {
        return HandshakeRefusal{close_code::kInvalidVersion, "Invalid version string format"};
    }
    if (number != kProtocolVersion) {
        return HandshakeRefusal{close_code::kUnsupportedProtocol, "Unsupported protocol version"};
    }
    return std::nullopt;
}

ClientMessage parse_client_message(std::string_view text) {
    ClientMessage message;
    boost::system::error_code error;
    const auto parsed = json::parse(json::string_view(text.data(), text.size()), error);
    // Early returns leave kind at its default, invalid.
    if (error || !parsed.is_object()) return message;
    const auto& object = parsed.get_object();
    const auto* event = object.if_contains("event");
    if (event == nullptr || !event->is_string()) return message;
    message.event = std::string(event->get_string());
    message.channel = string_member(object, "channel");

    // pusher-js sends data as an object; other clients send the same object as JSON text.
    json::value data_text_parsed;
    // Points into either parsed or data_text_parsed, so both must stay alive and unchanged while
    // it is used.
    const json::object* data = nullptr;
    if (const auto* member = object.if_contains("data")) {
        if (member->is_object()) {
            data = &member->get_object();
        } else if (member->is_string()) {
            // Text that fails to parse leaves data null but does not make the whole message
            // invalid.
            data_text_parsed = json::parse(member->get_string(), error);
            if (!error && data_text_parsed.is_object()) data = &data_text_parsed.get_object();
        }
    }

    // A view into message.event, which must not be modified while the comparisons below run.
    const std::string_view name = message.event;
    if (name == "pusher:ping") {
        message.kind = ClientMessage::Kind::ping;
    } else if (name == "pusher:pong") {
        message.kind = ClientMessage::Kind::pong;
    } else if (name == "pusher:subscribe" || name == "pusher:unsubscribe") {
        message.kind = name == "pusher:subscribe" ? ClientMessage::Kind::subscribe
                                                  : ClientMessage::Kind::unsubscribe;
        if (data != nullptr) {
            // For these two events the channel inside data replaces the top-level one read
            // earlier.
            message.channel = string_member(*data, "channel");
            message.auth = string_member(*data, "auth");
            message.channel_data = string_member(*data, "channel_data");
        } else {
            // Without usable data the top-level channel must not stand in for it, so the request
            // goes on with an empty name.
            message.channel.clear();
        }
    } else if (name.starts_with("client-")) {
        message.kind = ClientMessage::Kind::client_event;
    } else {
        message.kind = ClientMessage::Kind::other;
    }
    return message;
}

std::string connection_established_frame(std::string_view socket_id, int activity_timeout_seconds) {
    // data is JSON text inside a string, as every client library expects for this message.
    const std::string data = "{\"socket_id\":" + quoted(socket_id) +
                             ",\"activity_timeout\":" + std::to_string(activity_timeout_seconds) +
                             "}";
    // Quoting the finished object a second time turns {"socket_id":"1.2"} into
    // "{\"socket_id\":\"1.2\"}".
    return R"({"event":"pusher:connection_established","data":)" + quoted(data) + "}";
}

std::string error_frame(int code, std::string_view message) {
    const std::string code_text = code == 0 ? "null" : std::to_string(code);
    return R"({"event":"pusher:error","data":{"code":)" + code_text +
           ",\"message\":" + quoted(message) + "}}";
}

std::string ping_frame() {
    return R"({"event":"pusher:ping","data":{}})";
}

std::string pong_frame() {
    return R"({"event":"pusher:pong","data":{}})";
}

std::string subscription_succeeded_frame(std::string_view channel) {
    return R"({"event":"pusher_internal:subscription_succeeded","channel":)" + quoted(channel) +
           R"(,"data":"{}"})";
}

// Here data is a nested object, unlike the string used in the success and event frames.
std::string subscription_error_frame(std::string_view channel, std::string_view type,
                                     std::string_view error, int status) {
    return R"({"event":"pusher:subscription_error","channel":)" + quoted(channel) +
           ",\"data\":{\"type\":" + quoted(type) + ",\"error\":" + quoted(error) +
           ",\"status\":" + std::to_string(status) + "}}";
}

std::string event_frame(std::string_view event, std::string_view channel, std::string_view data) {
    std::string frame;
    // Fixed text and the six quotes take 35 bytes, within the 40. Doubling data leaves room for a
    // backslash before every character; longer escapes merely make the string grow.
    frame.reserve(event.size() + channel.size() + data.size() * 2 + 40);
    frame += "{\"event\":";
    frame += quoted(event);
    frame += ",\"channel\":";
    frame += quoted(channel);
    frame += ",\"data\":";
    frame += quoted(data);
    frame += '}';
    return frame;
}

} // namespace bilumo::framework::broadcast
