#include "frequency/number_format.h"

#include <charconv>

namespace pagerprog {

namespace {

std::string upper_case(const char* first, const char* last) {
    std::string text(first, last);
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The general format already rounds to the digit count and drops trailing
// zeros and the point; only the exponent letter is written in upper case
// ("1.5E+15"). It never follows the process locale, which a Qt program takes
// from the environment.
std::string significant_digits(double value, int digits) {
    if (value == 0.0) return "0";  // also turns -0 into "0"
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits).ptr;
    return upper_case(text, end);
}

}  // namespace

std::string hex_text(std::uint32_t value) {
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    return upper_case(text, end);
}

std::string dec_single(float value) { return significant_digits(value, 7); }

std::string dec_double(double value) { return significant_digits(value, 15); }

}  // namespace pagerprog
