#pragma once
// The pager's password (four decimal digits, one per byte at 0x04-0x07), its
// lock code (four 4-bit places in 0x18-0x19, 10 = empty place) and the
// password-modification and battery-saving flag bytes.

#include <string>
#include <string_view>

#include "image/entry.h"
#include "image/pager_image.h"

namespace pagerprog {

constexpr int kPasswordFirstByte = 0x04;
constexpr int kLockFirstByte = 0x18;
constexpr int kLockEmptyPlace = 10;
constexpr int kPasswordModificationByte = 0x1C;
constexpr int kBatterySavingByte = 0x1D;

// The password box text: each byte in decimal, no padding ("0012").
std::string password_text(const PagerImage& image);
// Key-release check of the password box: an accepted entry is stored
// right-aligned, digit by digit.
EntryResult enter_password(PagerImage& image, std::string_view text);

// The lock code text: the places that are not empty, in order.
std::string lock_code_text(const PagerImage& image);
// Key-release check of the lock code box: digits stored left-aligned, the rest
// of the four places empty (an empty box stores 0xAA 0xAA).
EntryResult enter_lock_code(PagerImage& image, std::string_view text);

// Bytes that hold 14 when their check box is ticked and 0 when clear, and
// read as ticked whenever they are not 0.
constexpr int kFlagByteOn = 14;
inline bool flag_byte_ticked(const PagerImage& image, int address) { return image[address] != 0; }
inline void store_flag_byte(PagerImage& image, int address, bool ticked) {
    image[address] = ticked ? kFlagByteOn : 0;
}

}  // namespace pagerprog
