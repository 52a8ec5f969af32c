#pragma once
// The 32-bit codewords of the radio-paging code (ITU-R M.584, code No. 1):
// 21 information bits (bit 31 the flag, 0 address and 1 message), ten check
// bits of the BCH(31,21) code and an even parity bit in bit 0. Every codeword
// goes on air most significant bit first.

#include <cstdint>

#include "image/capcode.h"

namespace pagerprog::paging {

inline constexpr std::uint32_t kSyncCodeword = 0x7CD215D8;
inline constexpr std::uint32_t kIdleCodeword = 0x7A89C197;

// Addresses are 21 bits: 18 in the address codeword, the lowest 3 in the
// frame that carries it.
inline constexpr std::uint32_t kMaxAddress = kCapcodeMaxEntry;
inline constexpr int kFramesPerBatch = 8;
inline constexpr int kCodewordsPerBatch = 2 * kFramesPerBatch;  // after the sync codeword
inline constexpr int kMessageBits = 20;
inline constexpr int kMaxFunction = 3;

// The frame (0 to 7) in which an address is paged.
constexpr int frame_of(std::uint32_t address) { return static_cast<int>(address & 7u); }

// Completes the information bits 31 to 11 of `information` (bits 10 to 0 are
// ignored) with their check bits and parity.
std::uint32_t with_check_bits(std::uint32_t information);

// Address 0 to 2097151, function 0 to 3 (0 is the numeric message).
std::uint32_t address_codeword(std::uint32_t address, int function);

// Twenty message bits, the first to go on air in bit 19.
std::uint32_t message_codeword(std::uint32_t bits20);

}  // namespace pagerprog::paging
