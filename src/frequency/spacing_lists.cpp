#include "frequency/spacing_lists.h"

#include "frequency/set_freq_pll.h"
#include "image/number_text.h"

namespace pagerprog {

namespace {

constexpr std::string_view kCombo1Frequency = "15300000";

void set_freq_mod_enable(PagerImage& image, bool on) {
    image.set_bits(kFreqModEnableByte, kFreqModEnableBit, on ? 1 : 0, 1);
}

// The synthesizer bytes follow the frequency box, read as the check reads it.
void retune_from_box(PagerImage& image, std::string_view box_text, const SynthSettings& current, float channel_khz) {
    const auto box_value = parse_number(box_text);
    const auto frequency = box_value ? round_half_even_i32(*box_value) : std::nullopt;
    if (frequency) SetFreqPLL(image, *frequency, *box_value, current.band, channel_khz, current.pll_mutl);
}

}  // namespace

CboChannelChange choose_cbo_channel(PagerImage& image, std::string_view box_text, const SynthSettings& current) {
    const SpacingEntry* entry = spacing_entry(SpacingList::CboChannel, current.lists.cbo_channel);
    if (!entry) return {};

    CboChannelChange change{true, current.channel_khz, std::nullopt};
    if (!entry->is_auto()) {
        change.channel_khz = entry->khz;
        change.show_freq_mod_enable = true;
    }
    // Band 4 takes its N word from the box in any case; handing SetFreqPLL the
    // box's own frequency too (rather than a fixed 153.0000 or 153.0125 MHz)
    // keeps the digit bytes 0x30-0x36 telling the same frequency as the words.
    retune_from_box(image, box_text, current, change.channel_khz);
    if (!entry->is_auto()) set_freq_mod_enable(image, true);
    return change;
}

Combo1Change choose_combo1(PagerImage& image, const SynthSettings& current) {
    const SpacingEntry* entry = spacing_entry(SpacingList::Combo1, current.lists.combo1);
    if (!entry) return {};

    Combo1Change change;
    change.acted = true;
    change.show_freq_mod_enable = !entry->is_auto();
    set_freq_mod_enable(image, change.show_freq_mod_enable);
    change.pll_mutl = 1;
    change.box_text = kCombo1Frequency;
    SynthSettings settings = current;
    settings.pll_mutl = change.pll_mutl;
    change.check = enter_frequency(image, change.box_text, settings);
    return change;
}

}  // namespace pagerprog
