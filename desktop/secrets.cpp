/*
 * Loads the two generated secrets from a JSON file and fills in whichever is missing. Reading
 * never fails the call: problems there just leave members empty, and an empty member is what
 * triggers generation and a rewrite.
 */
#include "desktop/secrets.hpp"

#include "desktop/files.hpp"
#include "framework/crypto/crypto.hpp"

#include <boost/json.hpp>

namespace bilumo::desktop {

namespace crypto = framework::crypto;

std::string new_app_key() {
    // 32 bytes encode to 44 Base64 characters, so with the 7 of the prefix a key has 51.
    return "base64:" + crypto::base64_encode(crypto::random_bytes(32));
}

std::string new_broadcast_secret() {
    return crypto::random_base32(26);
}

namespace {

std::string string_member(const boost::json::object& object, std::string_view name) {
    auto it = object.find(name);
    // A member of another type, such as a number, counts as missing and is generated anew.
    if (it == object.end() || !it->value().is_string()) return {};
    return std::string(it->value().as_string());
}

// JSON text escaping for the two values; both are plain ASCII but a hand-edited file may not be.
std::string json_text(const std::string& text) {
    return boost::json::serialize(boost::json::value(text));
}

} // namespace

Result<Secrets> load_or_create_secrets(const std::filesystem::path& file) {
    Secrets secrets;
    if (auto text = read_file(file)) {
        boost::system::error_code error;
        boost::json::value parsed = boost::json::parse(*text, error);
        if (!error && parsed.is_object()) {
            secrets.app_key = string_member(parsed.as_object(), "app_key");
            secrets.broadcast_secret = string_member(parsed.as_object(), "broadcast_secret");
        }
    }
    // Returning before the write leaves a complete file untouched, including its formatting and
    // mode.
    if (!secrets.app_key.empty() && !secrets.broadcast_secret.empty()) return secrets;

    if (secrets.app_key.empty()) secrets.app_key = new_app_key();
    if (secrets.broadcast_secret.empty()) secrets.broadcast_secret = new_broadcast_secret();
    std::string text = "{\n  \"app_key\": " + json_text(secrets.app_key) +
                       ",\n  \"broadcast_secret\": " + json_text(secrets.broadcast_secret) +
                       "\n}\n";
    // Values that could not be stored are not handed out, since the next start would generate
    // different ones.
    if (auto written = write_file(file, text, 0600); !written) return written.error();
    return secrets;
}

} // namespace bilumo::desktop
