#include "frequency/set_freq_pll.h"

#include <algorithm>
#include <array>

#include "frequency/bands.h"
#include "image/number_text.h"

namespace pagerprog {

namespace {

constexpr std::int32_t kBand5ReferenceQuarterHz = 5237500;  // 20.95 MHz / 4

// The words one layout computes, before any byte is stored.
struct SynthWords {
    std::optional<std::int64_t> r_top;  // 0x03, where the layout writes it
    std::int64_t r_word;                // 0x3C, 0x3D
    std::int64_t n_word;                // 0x38 to 0x3A
};

// Wider values keep their low bits (two's complement), as a byte register would.
std::uint8_t low_byte(std::int64_t value) { return static_cast<std::uint8_t>(value); }

void store_word(PagerImage& image, int address, int bytes, std::int64_t word) {
    for (int i = 0; i < bytes; ++i) image[address + i] = low_byte(word >> (8 * (bytes - 1 - i)));
}

// Place values of the seven stored digits, hundreds of MHz down to hundreds of
// hertz; the tens of hertz are not kept. The first digit takes everything
// above it, as an 8-digit frequency has nothing there.
constexpr std::array<std::int32_t, 7> kDigitUnits{10000000, 1000000, 100000, 10000, 1000, 100, 10};

std::int32_t frequency_digit(std::int32_t frequency, std::size_t k) {
    const std::int32_t unit = kDigitUnits[k];
    return (k == 0 ? frequency : frequency % (unit * 10)) / unit;
}

void store_frequency_digits(PagerImage& image, std::int32_t frequency) {
    for (std::size_t k = 0; k < kDigitUnits.size(); ++k)
        image[kFrequencyDigitsByte + static_cast<int>(k)] = low_byte(frequency_digit(frequency, k));
}

// 100 ÷ channel_khz in single precision, taken to the nearest byte value.
std::uint8_t incd_byte(float channel_khz) {
    const float incd = 100.0f / channel_khz;
    return static_cast<std::uint8_t>(std::clamp(round_half_even_i32(incd).value_or(0), 0, 255));
}

// nearest(T × 10 − 21400000) div S: the box's synthesizer frequency in whole steps.
std::optional<std::int64_t> steps_from_box(double box_value, std::int32_t step) {
    const auto hz = round_half_even_i32(box_value * 10.0 - kSynthOffsetHz);
    if (!hz) return std::nullopt;
    return std::int64_t{*hz} / step;
}

std::optional<SynthWords> reference_12m8_words(std::int32_t frequency, std::int32_t step, std::uint8_t pll_mutl) {
    const auto n = round_half_even_i32((frequency * 10.0 - kSynthOffsetHz) / step);
    const auto r = round_half_even_i32(pll_mutl * kReference12M8Hz / step);
    if (!n || !r) return std::nullopt;
    return SynthWords{std::nullopt, *r, *n};
}

std::optional<SynthWords> band4_words(double box_value, std::int32_t step) {
    const auto r = round_half_even_i32(kReference20M95Hz / step / 8.0);
    const auto n = steps_from_box(box_value, step);
    if (!r || !n) return std::nullopt;
    return SynthWords{0, 16 * std::int64_t{*r} + 1, 2 * *n};
}

// Bit 0 of R goes to bit 7 of 0x3D, above the constant 8; bits 1 and up to 0x3C and 0x03.
std::optional<SynthWords> band5_words(double box_value, std::int32_t step) {
    const std::int64_t r = std::int64_t{kBand5ReferenceQuarterHz} / step;
    const auto n = steps_from_box(box_value, step);
    if (!n) return std::nullopt;
    const std::int64_t half = r / 2;
    const std::int64_t low = (r % 2 != 0) ? 0x88 : 0x08;
    return SynthWords{half >> 8, (half << 8) | low, 64 * *n};
}

std::optional<SynthWords> synth_words(std::int32_t frequency, double box_value, int band, std::int32_t step,
                                      std::uint8_t pll_mutl) {
    switch (synth_layout(band)) {
        case SynthLayout::Band5: return band5_words(box_value, step);
        case SynthLayout::Band4: return band4_words(box_value, step);
        case SynthLayout::Reference12M8: break;
    }
    return reference_12m8_words(frequency, step, pll_mutl);
}

std::uint8_t band_marker(int band) {
    const Band* b = band_at(band);
    return b ? b->marker : 0;
}

}  // namespace

std::optional<std::int32_t> synth_step_hz(float channel_khz) {
    const auto step = round_half_even_i32(channel_khz * 1000.0);
    if (!step || *step == 0) return std::nullopt;
    return step;
}

bool SetFreqPLL(PagerImage& image, std::int32_t frequency, double box_value, int band, float channel_khz,
                std::uint8_t pll_mutl) {
    const auto step = synth_step_hz(channel_khz);
    if (!step) return false;
    const auto words = synth_words(frequency, box_value, band, *step, pll_mutl);
    if (!words) return false;

    store_frequency_digits(image, frequency);
    if (words->r_top) image[kSynthR2Byte] = low_byte(*words->r_top);
    store_word(image, kRWordByte, 2, words->r_word);
    store_word(image, kNWordByte, 3, words->n_word);
    image[kIncdByte] = incd_byte(channel_khz);
    image[kBandMarkerByte] = band_marker(band);
    return true;
}

}  // namespace pagerprog
