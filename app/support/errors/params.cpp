/*
 * Builds a refusal message by joining a code to its parameters. Names and values are encoded, so
 * "|", "=" and "&" appear unencoded after the code only as separators.
 */
#include "app/support/errors/params.hpp"

namespace bilumo::app::support::errors {
namespace {

bool is_unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Works byte by byte, so a character outside ASCII yields several escapes: ü, the bytes C3 BC,
// becomes "%C3%BC".
void append_encoded(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        if (is_unreserved(c)) {
            out.push_back(c);
        } else {
            // Where char is signed, a byte above 0x7F would be negative and index outside kHex;
            // the cast keeps both halves within 0 to 15.
            const auto byte = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
}

} // namespace

// The code itself is copied unencoded.
std::string with_params(std::string_view code, std::initializer_list<Param> params) {
    std::string out(code);
    // "|" comes before the first parameter and "&" before each later one; with no parameters
    // neither is written.
    char separator = '|';
    for (const auto& [name, value] : params) {
        out.push_back(separator);
        append_encoded(out, name);
        out.push_back('=');
        append_encoded(out, value);
        separator = '&';
    }
    return out;
}

} // namespace bilumo::app::support::errors
