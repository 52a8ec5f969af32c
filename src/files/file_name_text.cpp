/*
 * Converts file-name bytes to UTF-16 text and back so that the round trip gives the same bytes.
 * text_of_name_bytes decodes each valid UTF-8 sequence and escapes every other byte b as U+DC00 +
 * b. name_bytes_of_text turns surrogate pairs back into UTF-8 and escaped units back into their
 * bytes.
 */
#include "files/file_name_text.h"

#include <cstdint>

namespace pagerprog {

namespace {

// Only bytes 0x80..0xFF are ever escaped, since any byte below 0x80 decodes alone, so escapes run
// from U+DC80 to U+DCFF.
constexpr char16_t kEscapedByteBase = 0xDC00;  // byte b >= 0x80 is kept as U+DC00 + b
constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
bool is_surrogate(char32_t code_point) { return code_point >= 0xD800 && code_point <= 0xDFFF; }

struct Decoded {
    char32_t code_point = 0;
    std::size_t length = 0;  // 0: the byte at the start is no part of valid UTF-8
};

// The UTF-8 sequence starting at `at`; overlong forms, encoded surrogates and
// code points past U+10FFFF are no valid UTF-8 (RFC 3629).
Decoded utf8_sequence_at(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t smallest = 0;
    // Leads 0xC0 and 0xC1 could only start overlong forms, and 0xF5..0xFF only code points past
    // U+10FFFF, so they take the last branch. For example, 0xC3 0xA9 gives (0x03 << 6) | 0x29 =
    // U+00E9.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code_point = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code_point = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code_point = lead & 0x07, smallest = 0x10000;
    } else {
        return {};
    }
    // A sequence cut short by the end of the name is invalid, so its bytes are escaped one by one.
    if (bytes.size() - at < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[at + i]);
        if (!is_continuation(next)) return {};
        code_point = (code_point << 6) | (next & 0x3F);
    }
    // E0 80 80 decodes to 0, which is below 0x800, and ED A0 80 decodes to the surrogate U+D800;
    // both are refused.
    if (code_point < smallest || code_point > 0x10FFFF || is_surrogate(code_point)) return {};
    return {code_point, length};
}

void append_utf16(std::u16string& text, char32_t code_point) {
    if (code_point < 0x10000) {
        text.push_back(static_cast<char16_t>(code_point));
        return;
    }
    // For U+1F600, above is 0xF600, which gives 0xD800 + 0x3D = 0xD83D and then 0xDC00 + 0x200 =
    // 0xDE00.
    const char32_t above = code_point - 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (above >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (above & 0x3FF)));
}

void append_utf8(std::string& bytes, char32_t code_point) {
    if (code_point < 0x80) {
        bytes.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        bytes.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        bytes.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        bytes.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        bytes.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        bytes.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        bytes.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool is_escaped_byte(char16_t unit) { return unit >= kEscapedByteBase + 0x80 && unit <= kEscapedByteBase + 0xFF; }

}  // namespace

std::u16string text_of_name_bytes(std::string_view bytes) {
    std::u16string text;
    // Each byte yields at most one unit, and a four-byte sequence yields only two, so this reserve
    // always suffices.
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Decoded decoded = utf8_sequence_at(bytes, at);
        if (decoded.length == 0) {
            text.push_back(static_cast<char16_t>(kEscapedByteBase + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        append_utf16(text, decoded.code_point);
        at += decoded.length;
    }
    return text;
}

std::string name_bytes_of_text(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        // text_of_name_bytes emits a high surrogate only as the first half of a pair, so an
        // escaped unit is never taken as a pair's second half.
        if (is_high_surrogate(unit) && at + 1 < text.size() && is_low_surrogate(text[at + 1])) {
            append_utf8(bytes, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[at + 1]) - 0xDC00));
            ++at;
        } else if (is_escaped_byte(unit)) {
            bytes.push_back(static_cast<char>(unit - kEscapedByteBase));
        } else {
            // A surrogate that reaches here is lone and is no escape (U+D800..U+DBFF or
            // U+DC00..U+DC7F); UTF-8 cannot hold it, so it is written as U+FFFD.
            append_utf8(bytes, is_surrogate(unit) ? kReplacement : char32_t(unit));
        }
    }
    return bytes;
}

}  // namespace pagerprog
