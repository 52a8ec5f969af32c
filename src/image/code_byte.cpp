#include "image/code_byte.h"

#include <cstdio>

#include "image/messages.h"

namespace pagerprog {

namespace {
int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::string code_byte_text(const PagerImage& image, int address) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", image[address]);
    return text;
}

EntryResult enter_code_byte(PagerImage& image, int address, std::string_view text) {
    if (text.empty()) return EntryResult::ignored();
    if (text.size() >= 3) return EntryResult::refused(msg::kCodeTooLong);
    int value = 0;
    for (char c : text) {
        const int digit = hex_digit_value(c);
        if (digit < 0) return EntryResult::refused(msg::kCodeNotHex);
        value = value * 16 + digit;
    }
    image[address] = static_cast<std::uint8_t>(value);
    return EntryResult::accepted();
}

}  // namespace pagerprog
