#pragma once
// The phrase-called and music-called codes: whole bytes (0x26, 0x27) entered
// as two hexadecimal digits. Bit 1 of 0x26 is also the bandwidth modification
// enable flag.

#include <string>
#include <string_view>

#include "image/entry.h"
#include "image/pager_image.h"

namespace pagerprog {

constexpr int kPhraseCodeByte = 0x26;
constexpr int kMusicCodeByte = 0x27;

// Two upper-case hexadecimal digits ("0A", "DD").
std::string code_byte_text(const PagerImage& image, int address);
// Key-release check of a code box: one or two hexadecimal digits are stored
// at once; an empty box is ignored.
EntryResult enter_code_byte(PagerImage& image, int address, std::string_view text);

}  // namespace pagerprog
