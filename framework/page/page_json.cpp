#include "framework/page/page_json.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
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

class Writer {
  public:
    Writer(std::string& out, Escaping escaping)
        : out_(out), for_script_(escaping == Escaping::script_element) {}

    void value(const boost::json::value& v) {
        switch (v.kind()) {
        case boost::json::kind::null:
            out_ += "null";
            break;
        case boost::json::kind::bool_:
            out_ += v.get_bool() ? "true" : "false";
            break;
        case boost::json::kind::int64:
            number(v.get_int64());
            break;
        case boost::json::kind::uint64:
            number(v.get_uint64());
            break;
        case boost::json::kind::double_:
            floating(v.get_double());
            break;
        case boost::json::kind::string:
            string(v.get_string());
            break;
        case boost::json::kind::array: {
            out_ += '[';
            bool first = true;
            for (const auto& item : v.get_array()) {
                if (!first) out_ += ',';
                first = false;
                value(item);
            }
            out_ += ']';
            break;
        }
        case boost::json::kind::object: {
            out_ += '{';
            bool first = true;
            for (const auto& member : v.get_object()) {
                if (!first) out_ += ',';
                first = false;
                string(member.key());
                out_ += ':';
                value(member.value());
            }
            out_ += '}';
            break;
        }
        }
    }

  private:
    template <class Integer> void number(Integer n) {
        std::array<char, 24> buffer{};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), n);
        out_.append(buffer.data(), result.ptr); // 24 characters hold every 64-bit integer
    }

    void floating(double d) {
        std::array<char, 32> buffer{};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), d);
        if (!std::isfinite(d) || result.ec != std::errc()) {
            out_ += "null";
            return;
        }
        out_.append(buffer.data(), result.ptr);
    }

    // Plain characters are copied in runs; only the ones that need an escape stop the copy.
    void string(std::string_view text) {
        out_ += '"';
        const auto& stops = for_script_ ? kScriptStops : kJsonStops;
        std::size_t run = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (!stops[c]) continue;
            // U+2028 and U+2029 (E2 80 A8/A9) end a line in script text; other E2 sequences
            // are plain.
            const bool line_end = c == 0xE2 && i + 2 < text.size() &&
                                  static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                                  (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                                   static_cast<unsigned char>(text[i + 2]) == 0xA9);
            if (c == 0xE2 && !line_end) continue;
            out_.append(text.data() + run, i - run);
            if (line_end) {
                out_ += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                i += 2;
            } else {
                escape(c);
            }
            run = i + 1;
        }
        out_.append(text.data() + run, text.size() - run);
        out_ += '"';
    }

    void escape(unsigned char c) {
        static constexpr char kHex[] = "0123456789abcdef";
        switch (c) {
        case '"':
            out_ += "\\\"";
            return;
        case '\\':
            out_ += "\\\\";
            return;
        case '\b':
            out_ += "\\b";
            return;
        case '\f':
            out_ += "\\f";
            return;
        case '\n':
            out_ += "\\n";
            return;
        case '\r':
            out_ += "\\r";
            return;
        case '\t':
            out_ += "\\t";
            return;
        case '/':
            out_ += "\\/";
            return;
        case '<':
            out_ += "\\u003c";
            return;
        default:
            out_ += "\\u00";
            out_ += kHex[c >> 4];
            out_ += kHex[c & 0x0F];
        }
    }

    std::string& out_;
    bool for_script_;
};

} // namespace

std::string write_json(const boost::json::value& value, Escaping escaping) {
    std::string out;
    out.reserve(4096);
    Writer(out, escaping).value(value);
    return out;
}

} // namespace bilumo::framework::page
