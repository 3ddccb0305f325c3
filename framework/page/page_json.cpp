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
    if (for_script) table['/'] = table['<'] = table[0xE2] = true;
    return table;
}
constexpr std::array<bool, 256> kJsonStops = stops(false);
constexpr std::array<bool, 256> kScriptStops = stops(true);

// The longest text one escaped byte can become ("\u00XX").
constexpr std::size_t kLongestEscape = 6;

} // namespace

JsonWriter::JsonWriter(Escaping escaping, std::size_t expected_size)
    : for_script_(escaping == Escaping::script_element) {
    out_.resize(expected_size < 64 ? 64 : expected_size);
    at_ = out_.data();
    end_ = out_.data() + out_.size();
}

// Capacity is claimed ahead in one check, so the writes after it need none.
void JsonWriter::reserve(std::size_t more) {
    if (static_cast<std::size_t>(end_ - at_) >= more) return;
    const auto used = static_cast<std::size_t>(at_ - out_.data());
    out_.resize(std::max(out_.size() * 2, used + more));
    at_ = out_.data() + used;
    end_ = out_.data() + out_.size();
}

void JsonWriter::put(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
}

std::string JsonWriter::take() {
    out_.resize(static_cast<std::size_t>(at_ - out_.data()));
    at_ = end_ = nullptr;
    return std::move(out_);
}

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
    empty_.push_back(true);
}

void JsonWriter::key(std::string_view key) {
    separate();
    string(key);
    reserve(1);
    put(':');
    after_key_ = true;
}

void JsonWriter::end_object() {
    empty_.pop_back();
    reserve(1);
    put('}');
}

void JsonWriter::value(const boost::json::value& value) {
    separate();
    any(value);
}

void JsonWriter::text(std::string_view text) {
    separate();
    string(text);
}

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

template <class Integer> void JsonWriter::integer(Integer n) {
    reserve(24); // every 64-bit integer fits
    at_ = std::to_chars(at_, end_, n).ptr;
}

void JsonWriter::floating(double d) {
    reserve(32);
    const auto result = std::to_chars(at_, end_, d);
    if (!std::isfinite(d) || result.ec != std::errc()) {
        put("null");
        return;
    }
    at_ = result.ptr;
}

// Plain characters are copied in runs; only the ones that need an escape stop the copy.
void JsonWriter::string(std::string_view text) {
    reserve(2 + text.size() * kLongestEscape);
    put('"');
    const auto& stops = for_script_ ? kScriptStops : kJsonStops;
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t run = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = data[i];
        if (!stops[c]) continue;
        // U+2028 and U+2029 (E2 80 A8/A9) end a line in script text; other E2 sequences are
        // plain.
        const bool line_end =
            c == 0xE2 && i + 2 < size && data[i + 1] == 0x80 && (data[i + 2] & 0xFE) == 0xA8;
        if (c == 0xE2 && !line_end) continue;
        put(text.substr(run, i - run));
        if (line_end) {
            put(data[i + 2] == 0xA8 ? std::string_view("\\u2028") : std::string_view("\\u2029"));
            i += 2;
        } else {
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
        }
        run = i + 1;
    }
    put(text.substr(run));
    put('"');
}

std::string write_json(const boost::json::value& value, Escaping escaping) {
    JsonWriter writer(escaping);
    writer.value(value);
    return writer.take();
}

} // namespace bilumo::framework::page
