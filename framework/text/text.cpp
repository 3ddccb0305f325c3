/*
 * Walks UTF-8 text one code point at a time and builds counting, trimming, searching and
 * lower-casing on that walk. They share decode, which moves forward by at least one byte even on
 * malformed input, so their loops end and bad bytes pass through as single units. case_fold
 * instead hands the whole text to utf8proc and falls back on to_lower when that fails.
 */
#include "framework/text/text.hpp"

#include <utf8proc.h>

#include <cstdlib>

#include <cstdint>

namespace bilumo::framework::text {
namespace {

// Decodes the code point at `at`; an invalid sequence yields -1 and a length of one byte.
struct Decoded {
    std::int32_t code_point;
    std::size_t length;
};

Decoded decode(std::string_view text, std::size_t at) {
    std::int32_t code_point = -1;
    const auto length =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                         static_cast<utf8proc_ssize_t>(text.size() - at), &code_point);
    // utf8proc reports an invalid sequence as a negative length. Used as a step, that would move
    // the caller backwards, hence the fixed length of 1.
    if (length <= 0) return {-1, 1};
    return {code_point, static_cast<std::size_t>(length)};
}

bool is_white_space(std::int32_t c) {
    // Tab to carriage return and U+0085 are in the control category, not a separator one, so the
    // category test below would miss them.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    // Malformed bytes arrive as -1 and count as text, so trim keeps them.
    if (c < 0) return false;
    const auto category = utf8proc_category(c);
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
           category == UTF8PROC_CATEGORY_ZP;
}

} // namespace

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += decode(text, at).length) ++count;
    return count;
}

std::string trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Decoded d = decode(text, begin);
        if (!is_white_space(d.code_point)) break;
        begin += d.length;
    }
    // Scan forward to find where the trailing white space starts: UTF-8 cannot be decoded backwards
    // safely when it may be malformed.
    std::size_t end = begin;
    for (std::size_t at = begin; at < text.size();) {
        const Decoded d = decode(text, at);
        at += d.length;
        if (!is_white_space(d.code_point)) end = at;
    }
    return std::string(text.substr(begin, end - begin));
}

bool has_white_space(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Decoded d = decode(text, at);
        if (is_white_space(d.code_point)) return true;
        at += d.length;
    }
    return false;
}

std::string to_lower(std::string_view text) {
    std::string lowered;
    lowered.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded d = decode(text, at);
        if (d.code_point < 0) {
            // Copies the one bad byte unchanged, matching the length of 1 that decode reports.
            lowered.push_back(text[at]);
        } else {
            // Four bytes hold the longest UTF-8 form of a code point. The lower-case form may
            // differ in length from the original, so it is appended rather than written in place.
            utf8proc_uint8_t buffer[4];
            const auto written = utf8proc_encode_char(utf8proc_tolower(d.code_point), buffer);
            lowered.append(reinterpret_cast<const char*>(buffer),
                           static_cast<std::size_t>(written));
        }
        at += d.length;
    }
    return lowered;
}

std::string case_fold(std::string_view text) {
    utf8proc_uint8_t* folded = nullptr;
    // Composing makes "e" plus a combining acute equal to the single code point "é", besides
    // folding case.
    auto options = static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
    utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &folded, options);
    // Malformed UTF-8 makes the mapping fail as a whole; lower-casing still gives a usable form
    // that keeps the bad bytes.
    if (length < 0) return to_lower(text);
    std::string result(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(length));
    // utf8proc allocates the result with malloc, so it is copied out and then released with free.
    std::free(folded);
    return result;
}

} // namespace bilumo::framework::text
