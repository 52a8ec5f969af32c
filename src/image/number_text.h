#pragma once
// Reading typed text as a number the way the entry boxes always have: blanks
// around it, an optional sign, digits with an optional decimal point and an
// optional exponent. Anything else (letters, a lone sign, "&H" forms, thousands
// separators) is not a number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pagerprog {

std::optional<double> parse_number(std::string_view text);

// Nearest integer, ties to the even one; nullopt when it does not fit 32 bits.
std::optional<std::int32_t> round_half_even_i32(double value);

std::string_view trim_blanks(std::string_view text);
bool is_decimal_digits(std::string_view text);

}  // namespace pagerprog
