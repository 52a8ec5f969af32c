#include "image/number_text.h"

#include <cfenv>
#include <cmath>
#include <charconv>
#include <cstdlib>

namespace pagerprog {

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Accepts [sign] digits [. digits] [E|D [sign] digits], at least one mantissa digit.
bool has_number_shape(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t mantissa_digits = 0;
    while (i < s.size() && is_digit(s[i])) { ++i; ++mantissa_digits; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) { ++i; ++mantissa_digits; }
    }
    if (mantissa_digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < s.size() && is_digit(s[i])) { ++i; ++exponent_digits; }
        if (exponent_digits == 0) return false;
    }
    return i == s.size();
}
}  // namespace

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

bool is_decimal_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!is_digit(c)) return false;
    return true;
}

std::optional<double> parse_number(std::string_view text) {
    const std::string_view body = trim_blanks(text);
    if (!has_number_shape(body)) return std::nullopt;
    // from_chars ignores the locale (a desktop may use a decimal comma) but
    // takes no '+' sign and no 'D' exponent, so hand it the plain form.
    std::string normal(body.front() == '+' ? body.substr(1) : body);
    for (char& c : normal)
        if (c == 'd' || c == 'D') c = 'E';  // old exponent letter
    double value = 0;
    const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (error != std::errc() || end != normal.data() + normal.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int32_t> round_half_even_i32(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    // nearbyint rounds with the current mode, which is to-nearest-even unless
    // someone changed it; set it explicitly to be sure.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(saved);
    if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
    return static_cast<std::int32_t>(r);
}

}  // namespace pagerprog
