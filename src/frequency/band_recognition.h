#pragma once
// Working out the band of an image that was read from a pager or opened from a
// table file: its band marker, else the hundreds-of-MHz digit it stores.

#include <cstdint>
#include <optional>

#include "image/pager_image.h"

namespace pagerprog {

struct BandRecognition {
    int band;               // the band list's new position (unchanged if not recognised)
    std::uint8_t pll_mutl;  // the window's new `pll_mutl`
    // Whether `chkCtl(1)` ("Frequency Modification Enable") must be shown;
    // false leaves it as it is (a band-5 image).
    bool show_freq_mod_enable;
};

// The band an image names by itself: marker 23 at 0x3B band 5, else by the
// hundreds-of-MHz digit at 0x30: 1 band 4, 2 band 3, 4 band 2, 8 band 1,
// 9 band 0. Nothing for any other digit.
std::optional<int> band_named_by(const PagerImage& image);

// Marker 23 at 0x3B: band 5, `pll_mutl` kept. Otherwise by byte 0x30:
// 1 band 4, 2 band 3, 4 band 2, 8 band 1, 9 band 0, each with its band's
// `pll_mutl`; any other digit keeps the current band and `pll_mutl`.
BandRecognition recognise_band(const PagerImage& image, int current_band, std::uint8_t current_pll_mutl);

}  // namespace pagerprog
