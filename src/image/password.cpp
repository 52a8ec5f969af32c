#include "image/password.h"

#include "image/messages.h"
#include "image/nibbles.h"
#include "image/number_text.h"

namespace pagerprog {

std::string password_text(const PagerImage& image) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += std::to_string(image[kPasswordFirstByte + i]);
    return text;
}

EntryResult enter_password(PagerImage& image, std::string_view text) {
    if (text.empty()) return EntryResult::ignored();
    const auto number = parse_number(text);
    if (!number) return EntryResult::refused(msg::kNotDecimalNumeric);
    if (*number < 0 || *number > 9999 || text.size() > 4) return EntryResult::refused(msg::kPasswordRange);
    // Digit-by-digit storage is only defined for plain digits; a sign, a point
    // or an exponent that passed the number test is refused like any non-number.
    const std::string_view digits = trim_blanks(text);
    if (!is_decimal_digits(digits)) return EntryResult::refused(msg::kNotDecimalNumeric);
    for (int i = 0; i < 4; ++i) {
        const int from_end = 3 - i;  // byte 0x07 takes the last digit
        const std::size_t n = digits.size();
        image[kPasswordFirstByte + i] =
            static_cast<std::uint8_t>(from_end < static_cast<int>(n) ? digits[n - 1 - static_cast<std::size_t>(from_end)] - '0' : 0);
    }
    return EntryResult::accepted();
}

std::string lock_code_text(const PagerImage& image) {
    std::string text;
    for (int place = 1; place <= 4; ++place) {
        const int v = image.get_bits(nibble_address(kLockFirstByte, place), nibble_low_bit(place), 4);
        if (v != kLockEmptyPlace) text += std::to_string(v);
    }
    return text;
}

EntryResult enter_lock_code(PagerImage& image, std::string_view text) {
    if (text.size() >= 5) return EntryResult::refused(msg::kLockTooLong);
    for (char c : text)
        if (c < '0' || c > '9') return EntryResult::refused(msg::kLockNotDigit);
    for (int place = 1; place <= 4; ++place) {
        const std::size_t i = static_cast<std::size_t>(place - 1);
        const int v = i < text.size() ? text[i] - '0' : kLockEmptyPlace;
        image.set_bits(nibble_address(kLockFirstByte, place), nibble_low_bit(place), static_cast<std::uint8_t>(v), 4);
    }
    return EntryResult::accepted();
}

}  // namespace pagerprog
