#pragma once
// Runs of 4-bit digits fill each byte high half first: place 1 is bits 7-4 of
// the first byte, place 2 bits 3-0, place 3 bits 7-4 of the next byte...

namespace pagerprog {

constexpr int nibble_address(int first_byte, int place) { return first_byte + (place - 1) / 2; }
constexpr int nibble_low_bit(int place) { return (place % 2 == 1) ? 4 : 0; }

}  // namespace pagerprog
