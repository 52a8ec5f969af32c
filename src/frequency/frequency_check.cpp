#include "frequency/frequency_check.h"

#include <optional>
#include <span>
#include <utility>

#include "frequency/bands.h"
#include "frequency/set_freq_pll.h"
#include "image/number_text.h"

namespace pagerprog {

namespace {

// The verdict on the raster and the step it leaves in `channel_khz`.
struct SpacingDecision {
    bool on_raster;
    float channel_khz;
};

bool is_multiple(std::int64_t value, std::int64_t modulus) { return value % modulus == 0; }

// synth_hz is the box value × 10 − 21400000, the synthesizer frequency in
// hertz; synth_hz_whole is that taken to the nearest integer.
SpacingDecision automatic_spacing(std::span<const AutoSpacingRule> rules, double synth_hz, float channel_khz) {
    for (const AutoSpacingRule& rule : rules) {
        const auto scaled = round_half_even_i32(rule.factor * synth_hz);
        if (scaled && is_multiple(*scaled, rule.modulus_hz)) return {true, rule.khz};
    }
    return {false, channel_khz};
}

SpacingDecision listed_spacing(const SpacingEntry* entry, int band, double synth_hz, std::int32_t synth_hz_whole,
                               float channel_khz) {
    if (!entry) return {true, channel_khz};  // no choice in the list, nothing to test
    if (entry->is_auto()) return automatic_spacing(auto_spacing_rules(band), synth_hz, channel_khz);
    return {is_multiple(synth_hz_whole, entry->raster_hz), entry->khz};
}

int list_position(SpacingList list, const SpacingLists& lists) {
    return list == SpacingList::CboChannel ? lists.cbo_channel : lists.combo1;
}

SpacingDecision decide_spacing(const SynthSettings& current, double synth_hz, std::int32_t synth_hz_whole) {
    if (current.band == kBand2) return automatic_spacing(auto_spacing_rules(kBand2), synth_hz, current.channel_khz);
    const Band* band = band_at(current.band);
    if (band && band->spacing_list != SpacingList::None) {
        const SpacingEntry* entry = spacing_entry(band->spacing_list, list_position(band->spacing_list, current.lists));
        return listed_spacing(entry, current.band, synth_hz, synth_hz_whole, current.channel_khz);
    }
    const auto step = synth_step_hz(current.channel_khz);
    return {step && is_multiple(synth_hz_whole, *step), current.channel_khz};
}

FrequencyCheck refused(std::string message, float channel_khz) {
    FrequencyCheck check;
    check.verdict = FrequencyVerdict::Refused;
    check.channel_khz = channel_khz;
    check.message = std::move(message);
    return check;
}

}  // namespace

bool reads_as_number(std::string_view text) { return parse_number(text).has_value(); }

bool frequency_text_needs_warning(std::string_view text) { return !text.empty() && !reads_as_number(text); }

FrequencyCheck check_frequency(std::string_view text, const SynthSettings& current) {
    if (text.empty()) return FrequencyCheck{FrequencyVerdict::Empty, 0, 0.0, current.channel_khz, {}};

    const std::string_view band_text = band_list_text(current.band);
    const auto box_value = parse_number(text);
    const auto frequency = box_value ? round_half_even_i32(*box_value) : std::nullopt;
    const BandLimits limits = band_limits(band_text);
    if (!frequency || *frequency < limits.lowest || *frequency > limits.highest)
        return refused(range_message(band_text), current.channel_khz);

    // Inside the band the synthesizer frequency always fits 32 bits.
    const double synth_hz = *box_value * 10.0 - kSynthOffsetHz;
    const std::int32_t synth_hz_whole = round_half_even_i32(synth_hz).value_or(0);
    const SpacingDecision spacing = decide_spacing(current, synth_hz, synth_hz_whole);
    if (!spacing.on_raster || !synth_step_hz(spacing.channel_khz))
        return refused(std::string(msg::kChannelSpacingError), spacing.channel_khz);

    return FrequencyCheck{FrequencyVerdict::Accepted, *frequency, *box_value, spacing.channel_khz, {}};
}

FrequencyCheck enter_frequency(PagerImage& image, std::string_view text, const SynthSettings& current) {
    FrequencyCheck check = check_frequency(text, current);
    if (check.accepted())
        SetFreqPLL(image, check.frequency, check.box_value, current.band, check.channel_khz, current.pll_mutl);
    return check;
}

}  // namespace pagerprog
