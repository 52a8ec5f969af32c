#include "frequency/read_back.h"

#include <cstdint>
#include <optional>

#include "frequency/number_format.h"
#include "frequency/set_freq_pll.h"
#include "image/number_text.h"

namespace pagerprog {

namespace {

constexpr double kSynthOffset10Hz = kSynthOffsetHz / 10.0;

std::uint32_t word_at(const PagerImage& image, int address, int bytes) {
    std::uint32_t word = 0;
    for (int i = 0; i < bytes; ++i) word = word * 256 + image[address + i];
    return word;
}

std::uint32_t r_word(const PagerImage& image, SynthLayout layout) {
    const std::uint32_t low = word_at(image, kRWordByte, 2);
    return layout == SynthLayout::Band5 ? image[kSynthR2Byte] * 65536u + low : low;
}

// The divisor of the reference that gives the step in hertz; 0 for words that
// carry no step. Band 4's is real-valued: ((W − 1) ÷ 16) × 8, so a word of 0
// gives a negative step (−41900 kHz).
double step_divisor(std::uint32_t word, SynthLayout layout) {
    switch (layout) {
        case SynthLayout::Band5: return word / 32;
        case SynthLayout::Band4: return (static_cast<double>(word) - 1.0) / 16.0 * 8.0;
        case SynthLayout::Reference12M8: break;
    }
    return word;
}

double reference_hz(SynthLayout layout, std::uint8_t pll_mutl) {
    return layout == SynthLayout::Reference12M8 ? pll_mutl * kReference12M8Hz : kReference20M95Hz;
}

bool gives_step(std::uint32_t word, SynthLayout layout) { return step_divisor(word, layout) != 0.0; }

// The step in kHz, held in single precision as it always was: first the
// hertz, then the kilohertz.
std::optional<float> spacing_khz(std::uint32_t word, SynthLayout layout, std::uint8_t pll_mutl) {
    if (!gives_step(word, layout)) return std::nullopt;
    const double divisor = step_divisor(word, layout);
    const float hz = static_cast<float>(reference_hz(layout, pll_mutl) / divisor);
    return hz / 1000.0f;
}

// The N of the step count from the raw N word (band 4 rounds half to even).
double steps(std::uint32_t n_word, SynthLayout layout) {
    switch (layout) {
        case SynthLayout::Band5: return n_word / 64;
        case SynthLayout::Band4: return round_half_even_i32(n_word / 2.0).value_or(0);
        case SynthLayout::Reference12M8: break;
    }
    return n_word;
}

SpacingListView list_view(SynthLayout layout, bool loading_image) {
    const bool has_lists = layout != SynthLayout::Reference12M8;
    SpacingListView view{has_lists, has_lists, std::nullopt};
    if (!loading_image) return view;
    if (layout == SynthLayout::Band4) view = {true, false, SpacingList::CboChannel};
    if (layout == SynthLayout::Band5) view.front = SpacingList::Combo1;
    return view;
}

SpacingLists list_positions(SynthLayout layout, bool loading_image, const SpacingLists& current, float channel_khz) {
    SpacingLists positions = current;
    if (!loading_image) return positions;
    if (layout == SynthLayout::Band4) positions.cbo_channel = spacing_position(SpacingList::CboChannel, channel_khz);
    if (layout == SynthLayout::Band5) positions.combo1 = spacing_position(SpacingList::Combo1, channel_khz);
    return positions;
}

}  // namespace

bool synth_words_give_step(const PagerImage& image, int band) {
    const SynthLayout layout = synth_layout(band);
    return gives_step(r_word(image, layout), layout);
}

FrequencyDisplay read_freq(const PagerImage& image, const SynthSettings& current, bool loading_image) {
    const SynthLayout layout = synth_layout(current.band);
    const std::uint32_t r = r_word(image, layout);
    const std::uint32_t n = word_at(image, kNWordByte, 3);
    const auto spacing = spacing_khz(r, layout, current.pll_mutl);

    FrequencyDisplay d;
    d.mutl_text = std::to_string(current.pll_mutl);
    d.incd_text = hex_text(image[kIncdByte]);
    d.pllr_text = hex_text(r);
    d.plln_text = hex_text(n);
    d.spacing_from_image = spacing.has_value();
    d.channel_khz = spacing.value_or(current.channel_khz);
    d.channel_text = dec_single(d.channel_khz) + "KHz";
    d.lists = list_view(layout, loading_image);
    d.positions = list_positions(layout, loading_image, current.lists, d.channel_khz);
    d.frequency_text = dec_double(steps(n, layout) * static_cast<double>(d.channel_khz) * 100.0 + kSynthOffset10Hz);
    return d;
}

}  // namespace pagerprog
