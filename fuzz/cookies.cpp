// Cookie request headers as any client may send them.
#include "framework/http/cookies.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Parses the whole input as one Cookie header and traps if a name and its value together come out
// longer than the header itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view header(reinterpret_cast<const char*>(data), size);
    const auto cookies = bilumo::framework::http::parse_cookies(header);
    for (const auto& [name, value] : cookies) {
        if (name.size() + value.size() > header.size()) __builtin_trap();
    }
    return 0;
}
