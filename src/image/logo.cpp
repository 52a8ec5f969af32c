#include "image/logo.h"

#include <array>

#include "image/messages.h"
#include "image/nibbles.h"

namespace pagerprog {

namespace {
constexpr std::array<char, 16> kShown = {'0', '1', '2', '3', '4', '5', '6', '7',
                                         '8', '9', ' ', 'U', ' ', '-', ']', '['};
}  // namespace

std::string trans(int code) { return std::string(1, kShown.at(static_cast<std::size_t>(code & 15))); }

int trans1(char character) {
    if (character >= '0' && character <= '9') return character - '0';
    switch (character) {
        case 'U': return 11;
        case ' ': return kLogoBlankCode;
        case '-': return 13;
        case ']': return 14;
        case '[': return 15;
        default: return -1;
    }
}

std::string logo_text(const PagerImage& image) {
    std::string text;
    for (int j = 1; j <= kLogoLength; ++j)
        text += trans(image.get_bits(nibble_address(kLogoFirstByte, j), nibble_low_bit(j), 4));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

EntryResult enter_logo(PagerImage& image, std::string_view text) {
    if (text.size() > static_cast<std::size_t>(kLogoLength)) return EntryResult::refused(msg::kLogoTooLong);
    for (char c : text)
        if (trans1(c) < 0) return EntryResult::refused(msg::kLogoInvalidChar);
    for (int j = 1; j <= kLogoLength; ++j) {
        const std::size_t i = static_cast<std::size_t>(j - 1);
        const int code = i < text.size() ? trans1(text[i]) : kLogoBlankCode;
        image.set_bits(nibble_address(kLogoFirstByte, j), nibble_low_bit(j), static_cast<std::uint8_t>(code), 4);
    }
    return EntryResult::accepted();
}

}  // namespace pagerprog
