/*
 * Computes digests, keyed digests, random values and their text forms, using CNG on Windows and
 * OpenSSL elsewhere. The platform split stays inside digest, hmac_sha256 and random_bytes; the hex
 * and base64 code and the random text functions are shared. The hex digests pass the raw digest
 * through to_hex, and both random text functions draw from random_bytes. A failure in the system
 * library ends the process through fail, so callers get no error to check; only base64_decode,
 * whose input may be malformed, reports failure by its result.
 */
#include "framework/crypto/crypto.hpp"

#ifdef _WIN32
// Windows' own cryptography (CNG): the digests and the random source come from the system there.
#include <windows.h>
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace bilumo::framework::crypto {

namespace {

// Stops the process, so no caller goes on with an empty digest or predictable bytes. Since it
// doesn't return, the code after a call may assume success.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bilumo: %s failed\n", what);
    std::abort();
}

#ifdef _WIN32

// The values index the handle array in provider, so their order must match the order in which the
// handles are opened there.
enum class Algorithm { sha256, md5, hmac_sha256 };

// Opened once per process and shared: CNG algorithm handles are safe to use from any thread.
BCRYPT_ALG_HANDLE provider(Algorithm algorithm) {
    // A local static is initialised once even when several threads arrive together, so no lock is
    // needed. The HMAC entry opens SHA-256 a second time, because keyed use is a flag fixed when
    // the provider is opened. The handles stay open until the process ends.
    static const std::array<BCRYPT_ALG_HANDLE, 3> handles = [] {
        std::array<BCRYPT_ALG_HANDLE, 3> opened{};
        if (!BCRYPT_SUCCESS(
                ::BCryptOpenAlgorithmProvider(&opened[0], BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
            !BCRYPT_SUCCESS(
                ::BCryptOpenAlgorithmProvider(&opened[1], BCRYPT_MD5_ALGORITHM, nullptr, 0)) ||
            !BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&opened[2], BCRYPT_SHA256_ALGORITHM,
                                                          nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
            fail("opening the system's hash provider");
        }
        return opened;
    }();
    return handles[static_cast<std::size_t>(algorithm)];
}

// Plain digests pass an empty key. Only the HMAC provider is given the key pointer.
std::string digest(Algorithm algorithm, std::string_view key, std::string_view data) {
    BCRYPT_ALG_HANDLE handle = provider(algorithm);
    // Asking the provider for the digest's size lets one function serve them all: 32 bytes for
    // SHA-256 and HMAC-SHA-256, 16 for MD5.
    DWORD length = 0;
    ULONG got = 0;
    if (!BCRYPT_SUCCESS(::BCryptGetProperty(handle, BCRYPT_HASH_LENGTH,
                                            reinterpret_cast<PUCHAR>(&length), sizeof length, &got,
                                            0))) {
        fail("digest");
    }
    // Creating the hash with no buffer of our own makes CNG allocate its working memory, which
    // BCryptDestroyHash releases.
    BCRYPT_HASH_HANDLE hash = nullptr;
    // CNG reads the key and the data without changing them; its signature just lacks const.
    auto* key_bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(key.data()));
    if (!BCRYPT_SUCCESS(::BCryptCreateHash(
            handle, &hash, nullptr, 0, algorithm == Algorithm::hmac_sha256 ? key_bytes : nullptr,
            static_cast<ULONG>(key.size()), 0))) {
        fail("digest");
    }
    std::string out(length, '\0');
    // Large inputs go in pieces: the length argument is 32 bits wide.
    std::string_view rest = data;
    bool ok = true;
    // The test comes last so that empty data still makes one call, with length 0.
    do {
        // At most 1 GiB at a time, which fits the 32-bit length: 2.5 GiB goes in as 1, 1 and 0.5
        // GiB.
        const std::size_t piece = std::min<std::size_t>(rest.size(), 1U << 30);
        ok = BCRYPT_SUCCESS(
            ::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(rest.data())),
                             static_cast<ULONG>(piece), 0));
        rest.remove_prefix(piece);
    } while (ok && !rest.empty());
    // Finishing is skipped when a piece failed, but the hash is destroyed on either path before
    // the result is judged.
    ok = ok &&
         BCRYPT_SUCCESS(::BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(out.data()), length, 0));
    ::BCryptDestroyHash(hash);
    if (!ok) fail("digest");
    return out;
}

#else

std::string digest(const EVP_MD* md, std::string_view data) {
    // The buffer has room for the largest digest OpenSSL knows; length then says how much of it
    // was written.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out, &length, md, nullptr) != 1) fail("digest");
    // Built with an explicit length, because a raw digest may contain zero bytes.
    return {reinterpret_cast<const char*>(out), length};
}

#endif

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The reverse of kBase64: the position of a character in that table, or -1 for one outside it. '='
// also gives -1, which leaves it to the decoder to decide where padding may stand.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::string to_hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    // The loop variable must be unsigned: a plain char of 0x80 or more could be negative and index
    // before the table. 0xAF gives digits 10 and 15, "af".
    for (unsigned char byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0f]);
    }
    return text;
}

// Returns the 32 raw bytes, not text; sha256_hex gives the printable form.
std::string sha256(std::string_view data) {
#ifdef _WIN32
    return digest(Algorithm::sha256, {}, data);
#else
    return digest(EVP_sha256(), data);
#endif
}
std::string sha256_hex(std::string_view data) {
    return to_hex(sha256(data));
}
std::string md5_hex(std::string_view data) {
#ifdef _WIN32
    return to_hex(digest(Algorithm::md5, {}, data));
#else
    return to_hex(digest(EVP_md5(), data));
#endif
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
#ifdef _WIN32
    return digest(Algorithm::hmac_sha256, key, data);
#else
    // HMAC writes into this buffer and reports the size; a null return means it failed.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(data.data()), data.size(), out,
             &length) == nullptr) {
        fail("hmac");
    }
    return {reinterpret_cast<const char*>(out), length};
#endif
}

std::string hmac_sha256_hex(std::string_view key, std::string_view data) {
    return to_hex(hmac_sha256(key, data));
}

std::string random_bytes(std::size_t count) {
    std::string bytes(count, '\0');
    // Nothing to fill, so the system source isn't called.
    if (count == 0) return bytes;
#ifdef _WIN32
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()),
                                          static_cast<ULONG>(count),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        fail("the random source");
    }
#else
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        fail("the random source");
    }
#endif
    return bytes;
}

bool equal_constant_time(std::string_view a, std::string_view b) {
    // Unequal lengths return at once, so the time taken can reveal the length but not the
    // contents.
    if (a.size() != b.size()) return false;
    // Every byte is looked at whatever the earlier ones were; volatile keeps the compiler from
    // stopping at the first difference.
    volatile unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // XOR is zero only for equal bytes, and OR keeps each bit once it is set. Comparing "abc"
        // with "abd" leaves 0x63 ^ 0x64 = 0x07.
        difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

std::string base64_encode(std::string_view bytes) {
    std::string text;
    // Rounds up to whole groups of three: 5 bytes need 4 * (7 / 3) = 8 characters.
    text.reserve(4 * ((bytes.size() + 2) / 3));
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form one 24-bit number that is cut into four 6-bit indexes. "foo" is
        // 0x666F6F, giving 25, 38, 61 and 47, which is "Zm9v". The casts stop a negative char from
        // spreading its sign over the upper bits.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        text.push_back(kBase64[v >> 18]);
        text.push_back(kBase64[(v >> 12) & 63]);
        text.push_back(kBase64[(v >> 6) & 63]);
        text.push_back(kBase64[v & 63]);
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        // One or two bytes remain, and the missing ones count as zero bits. A lone "f" is
        // 0x660000, giving 25 and 32, then two '=' signs: "Zg==".
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        text.push_back(kBase64[v >> 18]);
        text.push_back(kBase64[(v >> 12) & 63]);
        text.push_back(left == 2 ? kBase64[(v >> 6) & 63] : '=');
        text.push_back('=');
    }
    return text;
}

bool base64_decode(std::string_view text, std::string& out) {
    // Cleared before any check and filled only at the end, so each failure leaves it empty. For
    // the same reason text must not be a view into out.
    out.clear();
    if (text.size() % 4 != 0) return false;
    // Counts '=' in the last two places only. Whether each one is allowed there is settled in the
    // loop below.
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
    std::string bytes;
    bytes.reserve(3 * (text.size() / 4));
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[at + k];
            int value = base64_value(c);
            // '=' only as the final one or two characters.
            if (value < 0) {
                // With padding p, '=' may stand only at position 4 - p or later in the last group.
                // "Z===" counts 2, so the '=' at position 1 is refused; in "Zg=a" the count is 1,
                // so the one at position 2 is.
                if (c != '=' || !last || k < 4 - padding) return false;
                value = 0;
            }
            v = v << 6 | static_cast<unsigned>(value);
        }
        // Each group yields three bytes, less one for each padding character in the last group.
        // "Zg==" gives v = 0x660000 and only 0x66 is kept.
        bytes.push_back(static_cast<char>(v >> 16));
        if (!last || padding < 2) bytes.push_back(static_cast<char>((v >> 8) & 0xff));
        if (!last || padding < 1) bytes.push_back(static_cast<char>(v & 0xff));
    }
    out = std::move(bytes);
    return true;
}

std::string random_base32(std::size_t characters) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    // Each character takes five bits of a random byte: 256 is a multiple of 32, so no bias.
    std::string bytes = random_bytes(characters);
    std::string text;
    text.reserve(characters);
    // The low five bits give 0 to 31, a valid index into the 32 characters.
    for (unsigned char byte : bytes) text.push_back(kAlphabet[byte & 0x1f]);
    return text;
}

std::string random_alphanumeric(std::size_t length) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // 248 = 4 * 62: bytes at or above it are dropped so that every character is equally likely.
    constexpr unsigned kLimit = 248;
    std::string text;
    text.reserve(length);
    while (text.size() < length) {
        // Asks for eight bytes more than are needed, since 8 values in 256 are dropped. If too
        // many are dropped anyway, the outer loop fetches more for what is still missing.
        for (unsigned char byte : random_bytes(length - text.size() + 8)) {
            if (byte >= kLimit) continue;
            // Below the limit each remainder occurs four times: 61, 123, 185 and 247 all give '9'.
            text.push_back(kAlphabet[byte % kAlphabet.size()]);
            // Stops at the exact length, leaving the surplus bytes unused.
            if (text.size() == length) break;
        }
    }
    return text;
}

} // namespace bilumo::framework::crypto
