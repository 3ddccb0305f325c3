/*
 * Makes random session ids, wraps them in a signed cookie value and takes such a value apart
 * again. Signing and verifying both go through signature_of, so they hash the same message, and a
 * value signed under another key yields no id.
 */
#include "framework/session/session_id.hpp"

#include "framework/crypto/crypto.hpp"

namespace bilumo::framework::session {

namespace {

bool is_alphanumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Keeps the id's signature apart from anything else signed with the same key.
std::string signature_of(std::string_view key, std::string_view id) {
    std::string message = "session:";
    message.append(id);
    return crypto::hmac_sha256_hex(key, message);
}

} // namespace

std::string new_session_id() {
    return crypto::random_alphanumeric(kSessionIdLength);
}

bool is_session_id(std::string_view text) {
    if (text.size() != kSessionIdLength) return false;
    for (char c : text) {
        if (!is_alphanumeric(c)) return false;
    }
    return true;
}

std::string signed_session_id(std::string_view key, std::string_view id) {
    std::string value(id);
    value.push_back('.');
    value.append(signature_of(key, id));
    return value;
}

std::optional<std::string> verified_session_id(std::string_view key,
                                               std::string_view cookie_value) {
    // The first dot is the right place to split because a valid id holds only letters and digits.
    // A further dot ends up in the signature part, where the comparison fails.
    const auto dot = cookie_value.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view id = cookie_value.substr(0, dot);
    if (!is_session_id(id)) return std::nullopt;
    if (!crypto::equal_constant_time(cookie_value.substr(dot + 1), signature_of(key, id))) {
        return std::nullopt;
    }
    return std::string(id);
}

} // namespace bilumo::framework::session
