#pragma once
// The text forms of the synthesizer display: divider words in hexadecimal and
// spacings and frequencies in decimal, as the technicians have always read them.

#include <cstdint>
#include <string>

namespace pagerprog {

// Upper-case hexadecimal without leading zeros: 0xA480 -> "A480", 0 -> "0".
std::string hex_text(std::uint32_t value);

// A single-precision value with 7 significant digits, the last one rounded to
// nearest, trailing zeros and a trailing point dropped: 6.25f -> "6.25",
// 12.5024414f -> "12.50244". Magnitudes of 10^7 and more, or below 10^-4, take
// an exponent: "1.234568E+07". Negative zero reads "0".
std::string dec_single(float value);

// The same with 15 significant digits for a double-precision value:
// 15300000.0 -> "15300000"; the exponent starts at 10^15.
std::string dec_double(double value);

}  // namespace pagerprog
