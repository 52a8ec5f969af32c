#pragma once
// The program's own refusal texts for the image fields, shown exactly as the
// technicians know them (spelling included).

#include <string_view>

namespace pagerprog::msg {

inline constexpr std::string_view kCapcodeNotNumeric = "Please insert a numeric!";
inline constexpr std::string_view kCapcodeRange = "Please insert a number between 9 to 2097151";
inline constexpr std::string_view kLogoTooLong = "Please do not input over 12 char";
inline constexpr std::string_view kLogoInvalidChar = "Please insert a valid char!";
// Said of the password and of the frequency alike.
inline constexpr std::string_view kNotDecimalNumeric = "Please insert a decimal numeric!";
inline constexpr std::string_view kPasswordRange = "Please insert a number between 0000 to 9999";
inline constexpr std::string_view kLockTooLong = "Please do not input over 4 char";
inline constexpr std::string_view kLockNotDigit = "Please insert a decimal digit!";
inline constexpr std::string_view kCodeNotHex = "Please insert a heximal numeric!";
inline constexpr std::string_view kCodeTooLong = "Please do not input over 2 Hex digit";

}  // namespace pagerprog::msg
