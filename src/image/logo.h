#pragma once
// The power-up logo: twelve 4-bit character codes in bytes 0x2A to 0x2F,
// character 1 in the high half of 0x2A.

#include <string>
#include <string_view>

#include "image/entry.h"
#include "image/pager_image.h"

namespace pagerprog {

constexpr int kLogoLength = 12;
constexpr int kLogoFirstByte = 0x2A;
constexpr int kLogoBlankCode = 12;

// Code to shown character (codes 10 and 12 both show as a blank).
std::string trans(int code);
// Character to code, or -1 for a character the pager cannot show.
int trans1(char character);

// The logo as the box shows it: trailing blanks removed.
std::string logo_text(const PagerImage& image);

// The check run after every key release in the logo box. Valid text is stored
// at once, padded with blanks; the box's text should already be upper case.
EntryResult enter_logo(PagerImage& image, std::string_view text);

}  // namespace pagerprog
