#pragma once
// Capcodes: four paging addresses, 23 bits each, with an enable flag in the
// top bit of their first byte.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "image/entry.h"
#include "image/pager_image.h"

namespace pagerprog {

constexpr int kCapcodeCount = 4;
constexpr std::int32_t kCapcodeMaxEntry = 2097151;  // 21 bits: what a box accepts

constexpr int capcode_base(int k) { return 0x08 + 4 * k; }

// The capcodes in the window's words, capcode 0 first.
inline constexpr std::array<std::string_view, kCapcodeCount> kCapcodeOrdinals = {"1st", "2nd", "3rd", "4th"};
// "1st capcode": how the records, the series and the ledger name capcode k.
std::string capcode_name(int k);

// Stores value (0..2097151) as capcode k, keeping its enable flag.
void store_capcode(PagerImage& image, int k, std::int32_t value);
std::int32_t capcode_value(const PagerImage& image, int k);
// The seven-digit text the capcode box shows ("0001234").
std::string capcode_text(const PagerImage& image, int k);

// The check run when a capcode box is left. An empty box is ignored; an
// accepted entry is stored (rounded half to even) as capcode k.
EntryResult enter_capcode(PagerImage& image, int k, std::string_view text);

// The warning when capcode k (0 or 1) has reached the largest one and cannot
// rise after a write.
std::string capcode_limit_warning(int k);

}  // namespace pagerprog
