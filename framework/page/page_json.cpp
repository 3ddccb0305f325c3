/*
 * Turns Boost.JSON values, or pieces handed over one by one, into JSON text in one growing buffer.
 * Calls that start a key or a value first settle the comma in `separate`, then claim room with
 * `reserve` and write with `put`. Whole trees go through `any`, which recurses and places its own
 * commas. Strings are scanned a word at a time for bytes that need an escape, and the escaping
 * chosen at construction decides which bytes those are. `take` hands the text over and ends the
 * use of the buffer.
 */
#include "framework/page/page_json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace bilumo::framework::page {
namespace {

// The bytes that stop a run of plain characters in a string.
constexpr std::array<bool, 256> stops(bool for_script) {
    std::array<bool, 256> table{};
    for (std::size_t c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = table['\\'] = true;
    // 0xE2 is the first UTF-8 byte of U+2028 and U+2029 but of many other characters too, so a
    // stop on it is checked again in `string`.
    if (for_script) table['/'] = table['<'] = table[0xE2] = true;
    return table;
}
constexpr std::array<bool, 256> kJsonStops = stops(false);
constexpr std::array<bool, 256> kScriptStops = stops(true);

// The longest text one escaped byte can become ("\u00XX").
constexpr std::size_t kLongestEscape = 6;

// Copies a few bytes without a call into the library: most strings of a page are short.
inline void copy_bytes(char* to, const char* from, std::size_t size) {
    if (size >= 16) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        std::memcpy(to, from, 8);
        // The two copies overlap so that sizes 8 to 15 need no loop: for 11 bytes they write bytes
        // 0-7 and 3-10.
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else {
        for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
    }
}

// Whether eight bytes may hold one that stops a plain run, eight at a time: a control byte, a
// quote or a backslash (and "/", "<", 0xE2 for script text). It can answer yes for a word without
// one, never no for a word with one.
inline bool may_stop(std::uint64_t word, bool for_script) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    // Taking 0x20 from a smaller byte sets its high bit, and `~word` drops bytes that had that bit
    // before. The borrow can spill into the next higher byte, so a space there is reported too;
    // that is where a false yes comes from. The xor turns a byte equal to the wanted character
    // into zero.
    std::uint64_t found = ((word - kOnes * 0x20) & ~word & kHighs) |
                          has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\'));
    if (for_script) {
        found |= has_zero(word ^ (kOnes * '/')) | has_zero(word ^ (kOnes * '<')) |
                 has_zero(word ^ (kOnes * 0xE2));
    }
    return found != 0;
}

// The index of the first byte from `from` on that stops a plain run; `size` when there is none.
inline std::size_t next_stop(const unsigned char* data, std::size_t from, std::size_t size,
                             const std::array<bool, 256>& stops, bool for_script) {
    std::size_t i = from;
    while (i + 8 <= size) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, 8);
        if (may_stop(word, for_script)) {
            // The table decides byte by byte. After a false alarm the loop ends with `i` at the
            // next word, so the scan still moves forward.
            for (std::size_t end = i + 8; i < end; ++i) {
                if (stops[data[i]]) return i;
            }
        } else {
            i += 8;
        }
    }
    // Fewer than eight bytes are left here; loading a whole word would read past the end.
    for (; i < size; ++i) {
        if (stops[data[i]]) return i;
    }
    return size;
}

} // namespace

JsonWriter::JsonWriter(Escaping escaping, std::size_t expected_size)
    : for_script_(escaping == Escaping::script_element) {
    // The size of `out_` is the room available, not the length of the text; the length is the
    // distance from its start to `at_`.
    out_.resize(expected_size < 64 ? 64 : expected_size);
    at_ = out_.data();
    end_ = out_.data() + out_.size();
}

// Capacity is claimed ahead in one check, so the writes after it need none.
void JsonWriter::reserve(std::size_t more) {
    if (static_cast<std::size_t>(end_ - at_) >= more) return;
    // The offset is kept because the resize may move the storage, after which both pointers must
    // be set anew. With 10 of 64 bytes used and 122 wanted, the new size is the larger of 128 and
    // 132.
    const auto used = static_cast<std::size_t>(at_ - out_.data());
    out_.resize(std::max(out_.size() * 2, used + more));
    at_ = out_.data() + used;
    end_ = out_.data() + out_.size();
}

// Does not check for room: the caller has reserved at least `text.size()` bytes.
void JsonWriter::put(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
}

std::string JsonWriter::take() {
    // Cuts off the unused tail of the buffer, which would otherwise follow the text.
    out_.resize(static_cast<std::size_t>(at_ - out_.data()));
    at_ = end_ = nullptr;
    return std::move(out_);
}

// Called before each key and each value. In {"a":1,"b":2} the key "a" finds an empty object and
// only clears its mark, 1 follows its key and gets nothing, and "b" gets the comma. At the top
// level there is no entry, so no comma either.
void JsonWriter::separate() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!empty_.empty()) {
        if (!empty_.back()) {
            reserve(1);
            put(',');
        }
        empty_.back() = false;
    }
}

void JsonWriter::begin_object() {
    separate();
    reserve(1);
    put('{');
    // Pushed after `separate`, which has to update the entry of the enclosing container, not of
    // this new one.
    empty_.push_back(true);
}

void JsonWriter::key(std::string_view key) {
    separate();
    string(key);
    reserve(1);
    put(':');
    // Makes the next `separate` skip the comma, since the value belongs to the member just
    // counted.
    after_key_ = true;
}

void JsonWriter::end_object() {
    // The enclosing container was marked as non-empty when this object began, so nothing is left
    // to update there.
    empty_.pop_back();
    reserve(1);
    put('}');
}

void JsonWriter::begin_array() {
    separate();
    reserve(1);
    put('[');
    empty_.push_back(true);
}

void JsonWriter::end_array() {
    empty_.pop_back();
    reserve(1);
    put(']');
}

void JsonWriter::number(std::int64_t number) {
    separate();
    integer(number);
}

void JsonWriter::boolean(bool value) {
    separate();
    reserve(5);
    put(value ? std::string_view("true") : std::string_view("false"));
}

void JsonWriter::null() {
    separate();
    reserve(4);
    put("null");
}

void JsonWriter::raw(std::string_view json) {
    separate();
    reserve(json.size());
    put(json);
}

void JsonWriter::value(const boost::json::value& value) {
    separate();
    any(value);
}

void JsonWriter::text(std::string_view text) {
    separate();
    string(text);
}

// Leaves `separate` to `value`, which calls it once for the whole tree; nested commas come from
// the local `first` flags and `empty_` is not touched.
void JsonWriter::any(const boost::json::value& v) {
    switch (v.kind()) {
    case boost::json::kind::null:
        reserve(4);
        put("null");
        return;
    case boost::json::kind::bool_:
        reserve(5);
        put(v.get_bool() ? std::string_view("true") : std::string_view("false"));
        return;
    case boost::json::kind::int64:
        integer(v.get_int64());
        return;
    case boost::json::kind::uint64:
        integer(v.get_uint64());
        return;
    case boost::json::kind::double_:
        floating(v.get_double());
        return;
    case boost::json::kind::string:
        string(v.get_string());
        return;
    case boost::json::kind::array: {
        const auto& array = v.get_array();
        reserve(1);
        put('[');
        bool first = true;
        for (const auto& item : array) {
            if (!first) {
                reserve(1);
                put(',');
            }
            first = false;
            any(item);
        }
        reserve(1);
        put(']');
        return;
    }
    case boost::json::kind::object: {
        const auto& object = v.get_object();
        reserve(2);
        put('{');
        bool first = true;
        for (const auto& member : object) {
            if (!first) {
                reserve(1);
                put(',');
            }
            first = false;
            string(member.key());
            reserve(1);
            put(':');
            any(member.value());
        }
        reserve(1);
        put('}');
        return;
    }
    }
}

// The longest results have 20 characters, such as -9223372036854775808 and 18446744073709551615.
template <class Integer> void JsonWriter::integer(Integer n) {
    reserve(24); // every 64-bit integer fits
    at_ = std::to_chars(at_, end_, n).ptr;
}

void JsonWriter::floating(double d) {
    reserve(32);
    const auto result = std::to_chars(at_, end_, d);
    // For a NaN or infinity the conversion has already put letters into the buffer, but `at_` has
    // not moved, so "null" overwrites them.
    if (!std::isfinite(d) || result.ec != std::errc()) {
        put("null");
        return;
    }
    at_ = result.ptr;
}

// Plain characters are copied in runs; only the ones that need an escape stop the copy.
void JsonWriter::string(std::string_view text) {
    // Claims the worst case once, so nothing in the loop checks for room: a text of 4 bytes claims
    // 26, two of them for the quotes.
    reserve(2 + text.size() * kLongestEscape);
    put('"');
    const auto& stops = for_script_ ? kScriptStops : kJsonStops;
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    // Bytes before `run` are already written; those from `run` to `i` are plain and still waiting
    // to be copied.
    std::size_t run = 0;
    for (std::size_t i = next_stop(data, 0, size, stops, for_script_); i < size;
         i = next_stop(data, i, size, stops, for_script_)) {
        const unsigned char c = data[i];
        // U+2028 and U+2029 (E2 80 A8/A9) end a line in script text; other E2 sequences are
        // plain.
        if (c == 0xE2) {
            if (!(i + 2 < size && data[i + 1] == 0x80 && (data[i + 2] & 0xFE) == 0xA8)) {
                // `run` stays where it is, so this byte is copied later with the plain bytes
                // around it.
                ++i;
                continue;
            }
            copy_bytes(at_, text.data() + run, i - run);
            at_ += i - run;
            put(data[i + 2] == 0xA8 ? std::string_view("\\u2028") : std::string_view("\\u2029"));
            i += 3;
            run = i;
            continue;
        }
        copy_bytes(at_, text.data() + run, i - run);
        at_ += i - run;
        static constexpr char kHex[] = "0123456789abcdef";
        switch (c) {
        case '"':
            put("\\\"");
            break;
        case '\\':
            put("\\\\");
            break;
        case '\b':
            put("\\b");
            break;
        case '\f':
            put("\\f");
            break;
        case '\n':
            put("\\n");
            break;
        case '\r':
            put("\\r");
            break;
        case '\t':
            put("\\t");
            break;
        case '/':
            put("\\/");
            break;
        case '<':
            put("\\u003c");
            break;
        default:
            put("\\u00");
            put(kHex[c >> 4]);
            put(kHex[c & 0x0F]);
        }
        ++i;
        run = i;
    }
    // Writes what follows the last escape, or the whole text when nothing needed one.
    copy_bytes(at_, text.data() + run, size - run);
    at_ += size - run;
    put('"');
}

std::string write_json(const boost::json::value& value, Escaping escaping) {
    JsonWriter writer(escaping);
    writer.value(value);
    return writer.take();
}

} // namespace bilumo::framework::page
