/*
 * Wraps OpenSSL's digests, HMAC, random source and Base64 behind functions that take views and
 * return strings. Raw digests are the base and the hexadecimal variants pass them through to_hex;
 * both random text generators draw on random_bytes. A failing primitive aborts the process instead
 * of returning a weak or empty result, whereas malformed Base64 is an ordinary false.
 */
#include "framework/crypto/crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

namespace bilumo::framework::crypto {

namespace {

// The result holds raw bytes, zeros included, so its length comes from OpenSSL and not from a
// terminator.
std::string digest(const EVP_MD* md, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out, &length, md, nullptr) != 1) {
        std::fputs("bilumo: digest failed\n", stderr);
        std::abort();
    }
    return {reinterpret_cast<const char*>(out), length};
}

} // namespace

std::string to_hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    // Reading each char as unsigned keeps the shift from giving a negative index for bytes above
    // 0x7f. Byte 0xaf becomes "af".
    for (unsigned char byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0f]);
    }
    return text;
}

std::string sha256(std::string_view data) {
    return digest(EVP_sha256(), data);
}
std::string sha256_hex(std::string_view data) {
    return to_hex(sha256(data));
}
std::string md5_hex(std::string_view data) {
    return to_hex(digest(EVP_md5(), data));
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(data.data()), data.size(), out,
             &length) == nullptr) {
        std::fputs("bilumo: hmac failed\n", stderr);
        std::abort();
    }
    return {reinterpret_cast<const char*>(out), length};
}

std::string hmac_sha256_hex(std::string_view key, std::string_view data) {
    return to_hex(hmac_sha256(key, data));
}

std::string random_bytes(std::size_t count) {
    std::string bytes(count, '\0');
    // A count of zero skips the source and gives an empty string.
    if (count > 0 &&
        RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        std::fputs("bilumo: the random source failed\n", stderr);
        std::abort();
    }
    return bytes;
}

bool equal_constant_time(std::string_view a, std::string_view b) {
    // A different length returns early, so the time taken can reveal the length but not the
    // content.
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string base64_encode(std::string_view bytes) {
    // Every started group of three bytes takes four characters: 5 bytes give 4 * (7 / 3) = 8.
    // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

bool base64_decode(std::string_view text, std::string& out) {
    // `text` must not be a view into `out`, which is emptied before anything is read.
    out.clear();
    if (text.size() % 4 != 0) return false;
    std::string bytes(3 * (text.size() / 4), '\0');
    int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (written < 0) return false;
    // EVP_DecodeBlock keeps the bytes that padding stands for; drop them.
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
    // "Zg==" decodes to 3 bytes with a padding of 2, which leaves the single byte "f".
    bytes.resize(static_cast<std::size_t>(written) - padding);
    out = std::move(bytes);
    return true;
}

std::string random_base32(std::size_t characters) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    // Each character takes five bits of a random byte: 256 is a multiple of 32, so no bias.
    std::string bytes = random_bytes(characters);
    std::string text;
    text.reserve(characters);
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
        // Asks for 8 spare bytes because about 3 in 100 are dropped; if that is still too few, the
        // outer loop draws again. Byte 65 gives 65 % 62 = 3, which is 'D'.
        for (unsigned char byte : random_bytes(length - text.size() + 8)) {
            if (byte >= kLimit) continue;
            text.push_back(kAlphabet[byte % kAlphabet.size()]);
            if (text.size() == length) break;
        }
    }
    return text;
}

} // namespace bilumo::framework::crypto
