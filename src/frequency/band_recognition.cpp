#include "frequency/band_recognition.h"

#include <array>

#include "frequency/bands.h"
#include "frequency/set_freq_pll.h"

namespace pagerprog {

namespace {

struct DigitBand {
    std::uint8_t hundreds_mhz;
    int band;
};

constexpr std::array<DigitBand, 5> kBandByHundredsDigit{{{1, 4}, {2, 3}, {4, 2}, {8, 1}, {9, 0}}};

}  // namespace

std::optional<int> band_named_by(const PagerImage& image) {
    if (image[kBandMarkerByte] == kBands[kBand5].marker) return kBand5;
    for (const DigitBand& entry : kBandByHundredsDigit)
        if (image[kFrequencyDigitsByte] == entry.hundreds_mhz) return entry.band;
    return std::nullopt;
}

BandRecognition recognise_band(const PagerImage& image, int current_band, std::uint8_t current_pll_mutl) {
    const std::optional<int> named = band_named_by(image);
    if (!named) return {current_band, current_pll_mutl, true};
    if (*named == kBand5) return {kBand5, current_pll_mutl, false};
    return {*named, band_at(*named)->pll_mutl, true};
}

}  // namespace pagerprog
