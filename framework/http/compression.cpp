/*
 * Decides whether an answer may go out gzipped and, if so, changes it in place. compress_answer is
 * the entry point: it first rules out answers by status, existing encoding and content type, then
 * treats an in-memory body and a file body differently. The client's wish comes from accepts_gzip,
 * which parses the header into weights, and gzip does the packing with zlib. Vary is written
 * before the client's wish is looked at, so the plain and the packed form of one resource both
 * carry it.
 */
#include "framework/http/compression.hpp"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace bilumo::framework::http {
namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The weight of one Accept-Encoding entry ("gzip;q=0.5"); 1 without a q parameter.
double weight_of(std::string_view parameters) {
    // Each turn cuts off one parameter, so "level=1;q=0.5" skips the first and returns 0.5 from
    // the second. The first q decides.
    while (!parameters.empty()) {
        const auto semicolon = parameters.find(';');
        auto parameter = trim(parameters.substr(0, semicolon));
        parameters = semicolon == std::string_view::npos ? std::string_view{}
                                                         : parameters.substr(semicolon + 1);
        if (parameter.size() >= 2 && (parameter[0] == 'q' || parameter[0] == 'Q') &&
            parameter[1] == '=') {
            auto value = trim(parameter.substr(2));
            // "0", "0.0", "0.000" refuse; anything else that reads as a number above 0 admits.
            double weight = 0;
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), weight);
            // The whole value must be a number: "abc" fails to parse and "0.5x" stops early, and
            // both count as 0, a refusal.
            if (error != std::errc{} || end != value.data() + value.size()) return 0;
            return weight;
        }
    }
    return 1;
}

// Extends an existing value instead of replacing it: "X-Inertia" becomes "X-Inertia,
// Accept-Encoding". A value that already lists the header or "*" is left alone, so calling this
// twice adds nothing.
void add_vary(Headers& headers) {
    auto vary = headers.get("Vary");
    if (!vary) {
        headers.set("Vary", "Accept-Encoding");
    } else if (!has_token(*vary, "Accept-Encoding") && !has_token(*vary, "*")) {
        headers.set("Vary", std::string(*vary) + ", Accept-Encoding");
    }
}

} // namespace

bool accepts_gzip(std::string_view accept_encoding) {
    // Optionals keep "not mentioned" apart from "mentioned with weight 0", which the final
    // decision depends on.
    std::optional<double> gzip_weight;
    std::optional<double> any_weight;
    while (!accept_encoding.empty()) {
        const auto comma = accept_encoding.find(',');
        auto entry = trim(accept_encoding.substr(0, comma));
        accept_encoding = comma == std::string_view::npos ? std::string_view{}
                                                          : accept_encoding.substr(comma + 1);
        const auto semicolon = entry.find(';');
        auto coding = trim(entry.substr(0, semicolon));
        auto parameters =
            semicolon == std::string_view::npos ? std::string_view{} : entry.substr(semicolon + 1);
        if (equals_ignoring_case(coding, "gzip") || equals_ignoring_case(coding, "x-gzip")) {
            gzip_weight = weight_of(parameters);
        } else if (coding == "*") {
            any_weight = weight_of(parameters);
        }
    }
    // A named gzip entry beats "*" wherever it stands: "gzip;q=0, *" gives 0 and 1, and the 0
    // wins. With neither present the answer is no.
    if (gzip_weight) return *gzip_weight > 0;
    return any_weight.value_or(0) > 0;
}

bool is_compressible(std::string_view content_type) {
    auto type = trim(content_type.substr(0, content_type.find(';')));
    std::string lower(type);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // rfind with position 0 is a prefix test. In the last test, the size check keeps the
    // subtraction from wrapping and asks for something before "+json".
    return lower.rfind("text/", 0) == 0 || lower == "application/json" ||
           lower == "application/javascript" || lower == "application/manifest+json" ||
           lower == "application/xml" || lower == "image/svg+xml" ||
           (lower.size() > 5 && lower.compare(lower.size() - 5, 5, "+json") == 0);
}

std::optional<std::string> gzip(std::string_view bytes, int level) {
    z_stream stream{};
    // 15 window bits + 16 asks zlib for the gzip wrapper.
    if (deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::nullopt;
    }
    std::string out;
    // deflateBound is the worst-case size, so the single deflate call with Z_FINISH has room to
    // reach the end of the stream.
    out.resize(deflateBound(&stream, static_cast<uLong>(bytes.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const auto written = stream.total_out;
    // Runs before the status is checked, so zlib's state is released on failure as well.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    out.resize(written);
    return out;
}

void compress_answer(const Request& request, Response& response) {
    if (response.status == 204 || response.status == 304 || response.status < 200) return;
    if (response.headers.contains("Content-Encoding")) return;
    auto type = response.headers.get("Content-Type");
    if (!type || !is_compressible(*type)) return;
    const auto accept = request.headers.get("Accept-Encoding");
    const bool gzip_ok = accept && accepts_gzip(*accept);

    if (auto* text = std::get_if<std::string>(&response.body)) {
        // Exactly 1024 bytes still go out plain; 1025 is the first size that is considered.
        if (text->size() <= kCompressAbove) return;
        add_vary(response.headers);
        if (!gzip_ok) return;
        // If zlib fails or the result is not smaller, the plain text stays and no Content-Encoding
        // is set.
        if (auto packed = gzip(*text); packed && packed->size() < text->size()) {
            *text = std::move(*packed);
            response.headers.set("Content-Encoding", "gzip");
        }
        return;
    }
    if (auto* file = std::get_if<FileBody>(&response.body)) {
        // The suffix is appended, not swapped: "app.js" looks for "app.js.gz".
        auto sibling = file->path;
        sibling += ".gz";
        std::error_code error;
        // The error_code overload reports a missing sibling without throwing. Such a file has only
        // one form, so it leaves without Vary.
        const auto size = std::filesystem::file_size(sibling, error);
        if (error) return;
        add_vary(response.headers);
        if (!gzip_ok) return;
        file->path = std::move(sibling);
        // Size and path must change together, or the body would announce the length of the plain
        // file.
        file->size = size;
        response.headers.set("Content-Encoding", "gzip");
    }
}

} // namespace bilumo::framework::http
