// The first bytes of an upload, as the photo and logo routes sniff them.
#include "framework/storage/image_type.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)bilumo::framework::storage::detect_image_type(
        std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
