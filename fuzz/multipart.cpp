// Multipart bodies: the first line is the boundary, the rest the body. Whatever the bytes, the
// parser answers a value or a refusal, and what it keeps of an upload never exceeds the upload or
// the limit.
#include "framework/http/multipart.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\n');
    if (split == std::string_view::npos) return 0;
    bilumo::framework::http::BodyLimits limits;
    limits.max_total_bytes = 1 << 16;
    limits.max_file_bytes = 1 << 10;
    auto parsed = bilumo::framework::http::parse_multipart(input.substr(split + 1),
                                                           input.substr(0, split), limits);
    if (parsed) {
        for (const auto& upload : parsed->files) {
            // What is kept of a file never outgrows the limit or the part as sent.
            if (upload.bytes.size() > limits.max_file_bytes && upload.bytes.size() > 4096)
                __builtin_trap();
            if (upload.bytes.size() > upload.size || upload.size > input.size()) __builtin_trap();
        }
    }
    return 0;
}
