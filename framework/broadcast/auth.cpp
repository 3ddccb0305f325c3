/*
 * Checks the names used in channel subscriptions and produces and verifies their HMAC signatures.
 * Signing and verifying share channel_signature, so both sides build the signed text in one place.
 * That function validates nothing; sign_private checks the socket id and channel name first and
 * then wraps the signature in a JSON body.
 */
#include "framework/broadcast/auth.hpp"

#include "framework/crypto/crypto.hpp"

namespace bilumo::framework::broadcast {

namespace {

bool is_digits(std::string_view text) noexcept {
    // Without this test an empty run would pass, as the loop would find nothing to object to, and
    // "1234." would count as an id.
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool is_channel_char(char c) noexcept {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // A colon is not in the set, so a valid channel name cannot blur the colon-separated fields of
    // the signed text.
    return std::string_view("-_=@,.;").find(c) != std::string_view::npos;
}

} // namespace

bool is_valid_socket_id(std::string_view socket_id) noexcept {
    // Twenty digits cover any 64-bit number; longer runs are junk, not ids.
    constexpr std::size_t kMaxDigits = 20;
    // Splits at the first dot; in "12.34.56" the second part is "34.56", which fails the digit
    // check.
    const auto dot = socket_id.find('.');
    if (dot == std::string_view::npos) return false;
    const auto first = socket_id.substr(0, dot);
    const auto second = socket_id.substr(dot + 1);
    return first.size() <= kMaxDigits && second.size() <= kMaxDigits && is_digits(first) &&
           is_digits(second);
}

bool is_valid_channel_name(std::string_view channel) noexcept {
    if (channel.empty() || channel.size() > kMaxChannelNameLength) return false;
    for (char c : channel) {
        if (!is_channel_char(c)) return false;
    }
    return true;
}

bool is_private_channel(std::string_view channel) noexcept {
    return channel.starts_with("private-");
}

bool is_presence_channel(std::string_view channel) noexcept {
    return channel.starts_with("presence-");
}

std::string channel_signature(std::string_view socket_id, std::string_view channel,
                              std::string_view key, std::string_view secret,
                              std::string_view channel_data) {
    std::string to_sign;
    // The 2 leaves room for both possible colons.
    to_sign.reserve(socket_id.size() + channel.size() + channel_data.size() + 2);
    to_sign.append(socket_id).append(":").append(channel);
    // Without channel data the second colon is left out too, so a private channel signs just
    // "1234.1234:private-foobar".
    if (!channel_data.empty()) to_sign.append(":").append(channel_data);
    std::string auth(key);
    auth += ':';
    auth += crypto::hmac_sha256_hex(secret, to_sign);
    return auth;
}

bool verify_channel_signature(std::string_view auth, std::string_view socket_id,
                              std::string_view channel, std::string_view key,
                              std::string_view secret, std::string_view channel_data) {
    // The expected text includes the key, so a correct digest behind a different key is rejected
    // as well.
    const auto expected = channel_signature(socket_id, channel, key, secret, channel_data);
    return crypto::equal_constant_time(auth, expected);
}

Result<std::string> sign_private(std::string_view socket_id, std::string_view channel,
                                 std::string_view key, std::string_view secret) {
    // The socket id is checked first, so a request with both fields wrong is answered for
    // socket_id.
    if (!is_valid_socket_id(socket_id)) return Failure::refused("socket_id", "invalid");
    // A presence channel is refused here even when its name is well formed, because its signature
    // also covers channel data, which this function does not take.
    if (!is_valid_channel_name(channel) || !is_private_channel(channel)) {
        return Failure::refused("channel_name", "invalid");
    }
    // Key and hex digits need no JSON escaping, but the key is configuration: keep it safe anyway.
    std::string body = R"({"auth":")";
    for (char c : channel_signature(socket_id, channel, key, secret)) {
        if (c == '"' || c == '\\') body += '\\';
        body += c;
    }
    body += "\"}";
    return body;
}

} // namespace bilumo::framework::broadcast
