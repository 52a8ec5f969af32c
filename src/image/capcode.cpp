#include "image/capcode.h"

#include <cstdio>

#include "image/messages.h"
#include "image/number_text.h"

namespace pagerprog {

void store_capcode(PagerImage& image, int k, std::int32_t value) {
    const int b = capcode_base(k);
    std::int32_t high = value & 0xFF0000;
    shift_down(high, 16);
    std::int32_t middle = value & 0xFF00;
    shift_down(middle, 8);
    image[b] = static_cast<std::uint8_t>((image[b] & 0x80) | high);
    image[b + 1] = static_cast<std::uint8_t>(middle);
    image[b + 2] = static_cast<std::uint8_t>(value & 0xFF);
}

std::int32_t capcode_value(const PagerImage& image, int k) {
    const int b = capcode_base(k);
    std::int32_t v = image[b] & 0x7F;
    shift_up(v, 8);
    v += image[b + 1];
    shift_up(v, 8);
    v += image[b + 2];
    return v;
}

std::string capcode_text(const PagerImage& image, int k) {
    char text[16];
    std::snprintf(text, sizeof text, "%07d", static_cast<int>(capcode_value(image, k)));
    return text;
}

EntryResult enter_capcode(PagerImage& image, int k, std::string_view text) {
    if (text.empty()) return EntryResult::ignored();
    const auto number = parse_number(text);
    if (!number) return EntryResult::refused(msg::kCapcodeNotNumeric);
    // The range is judged on the number as typed, before rounding.
    if (*number < 0 || *number > kCapcodeMaxEntry) return EntryResult::refused(msg::kCapcodeRange);
    store_capcode(image, k, *round_half_even_i32(*number));
    return EntryResult::accepted();
}

std::string capcode_limit_warning(int k) {
    return "Capcode " + std::to_string(k + 1) + " > " + std::to_string(kCapcodeMaxEntry) + " so can not be increase!";
}

std::string capcode_name(int k) { return std::string(kCapcodeOrdinals.at(static_cast<std::size_t>(k))) + " capcode"; }

}  // namespace pagerprog
