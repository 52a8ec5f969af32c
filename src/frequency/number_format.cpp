#include "frequency/number_format.h"

#include <cstdio>

namespace pagerprog {

namespace {

// printf's %g already rounds to the digit count and drops trailing zeros and
// the point; only the exponent letter differs ("1.5E+15", never "1.5e+15").
std::string significant_digits(double value, int digits) {
    if (value == 0.0) return "0";  // also turns -0 into "0"
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    std::string result(text);
    for (char& c : result)
        if (c == 'e') c = 'E';
    return result;
}

}  // namespace

std::string hex_text(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

std::string dec_single(float value) { return significant_digits(value, 7); }

std::string dec_double(double value) { return significant_digits(value, 15); }

}  // namespace pagerprog
