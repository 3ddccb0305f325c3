// The texts staff type for customers and drivers: phone numbers, plates, free text. Each
// normaliser takes any bytes; a valid phone number has the one stored form, and normalising a
// normalised text changes nothing.
#include "app/support/delivery/plate.hpp"
#include "app/support/delivery/text.hpp"
#include "app/support/phone/phone.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace delivery = bilumo::app::support::delivery;
namespace phone = bilumo::app::support::phone;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto number = phone::normalize(text);
    if (number.valid) {
        if (!number.number.starts_with("62") || number.number.size() < 10 ||
            number.number.size() > 15) {
            __builtin_trap();
        }
        if (phone::normalize(number.number).number != number.number) __builtin_trap();
    }
    (void)phone::normalize_optional(std::string(text));
    const auto plate = delivery::normalize_plate(text);
    if (delivery::normalize_plate(plate) != plate) __builtin_trap();
    const auto cleaned = delivery::clean_text(text);
    if (delivery::clean_text(cleaned) != cleaned) __builtin_trap();
    return 0;
}
