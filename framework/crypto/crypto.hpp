#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bilumo::framework::crypto {

// Digests as lower-case hexadecimal text.
[[nodiscard]] std::string sha256_hex(std::string_view data);
[[nodiscard]] std::string md5_hex(std::string_view data);
[[nodiscard]] std::string hmac_sha256_hex(std::string_view key, std::string_view data);

// Raw digests.
[[nodiscard]] std::string sha256(std::string_view data);
[[nodiscard]] std::string hmac_sha256(std::string_view key, std::string_view data);

// Bytes from the operating system's cryptographic source. Aborts the process if the source fails:
// a secret made from anything weaker must never be handed out.
[[nodiscard]] std::string random_bytes(std::size_t count);

// Comparison whose time depends only on the lengths, for signatures and tokens.
[[nodiscard]] bool equal_constant_time(std::string_view a, std::string_view b);

[[nodiscard]] std::string to_hex(std::string_view bytes);
[[nodiscard]] std::string base64_encode(std::string_view bytes);
// Standard alphabet with padding; false (and `out` empty) on malformed input.
[[nodiscard]] bool base64_decode(std::string_view text, std::string& out);
// `length` characters drawn uniformly from the 62 ASCII letters and digits, from random_bytes:
// session ids, remember and receipt tokens, stored file names.
[[nodiscard]] std::string random_alphanumeric(std::size_t length);
// `characters` random characters of the RFC 4648 base32 alphabet (five random bits each).
[[nodiscard]] std::string random_base32(std::size_t characters);

} // namespace bilumo::framework::crypto
