#include "frequency/bands.h"

namespace pagerprog {

namespace {

constexpr std::array<AutoSpacingRule, 3> kBand2Rules{{
    {2, 25000, 12.5f},  // a multiple of 12.5 kHz, fractional hertz included
    {1, 10000, 10.0f},
    {4, 25000, 6.25f},  // a multiple of 6.25 kHz
}};
constexpr std::array<AutoSpacingRule, 2> kBand4Rules{{
    {1, 6250, 6.25f},
    {1, 1250, 1.25f},
}};
constexpr std::array<AutoSpacingRule, 3> kBand5Rules{{
    {1, 12500, 12.5f},
    {1, 6250, 6.25f},
    {1, 2500, 2.5f},
}};

constexpr std::int32_t kTenHertzUnitsPerMegahertz = 100000;

// The characters [first, first + count) of a text, as much of them as there is.
std::string_view slice(std::string_view text, std::size_t first, std::size_t count) {
    return first < text.size() ? text.substr(first, count) : std::string_view{};
}

// The decimal number the text starts with; 0 when it starts with no digit.
std::int32_t leading_decimal(std::string_view text) {
    std::int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string_view lowest_mhz_text(std::string_view list_text) { return slice(list_text, 0, 3); }
std::string_view highest_mhz_text(std::string_view list_text) { return slice(list_text, 4, 3); }

}  // namespace

const Band* band_at(int band) {
    if (band < 0 || band >= static_cast<int>(kBands.size())) return nullptr;
    return &kBands[static_cast<std::size_t>(band)];
}

std::string_view band_list_text(int band) {
    const Band* b = band_at(band);
    return b ? b->list_text : std::string_view{};
}

SynthLayout synth_layout(int band) {
    const Band* b = band_at(band);
    return b ? b->layout : SynthLayout::Reference12M8;
}

BandLimits band_limits(std::string_view list_text) {
    return {leading_decimal(lowest_mhz_text(list_text)) * kTenHertzUnitsPerMegahertz,
            leading_decimal(highest_mhz_text(list_text)) * kTenHertzUnitsPerMegahertz};
}

std::string range_message(std::string_view list_text) {
    std::string text = "Frequency setting error(";
    text += lowest_mhz_text(list_text);
    text += "00000 < = Frequency < =";
    text += highest_mhz_text(list_text);
    text += "00000 )";
    return text;
}

std::span<const SpacingEntry> spacing_entries(SpacingList list) {
    switch (list) {
        case SpacingList::CboChannel: return kCboChannelEntries;
        case SpacingList::Combo1: return kCombo1Entries;
        case SpacingList::None: break;
    }
    return {};
}

const SpacingEntry* spacing_entry(SpacingList list, int position) {
    const auto entries = spacing_entries(list);
    if (position < 0 || position >= static_cast<int>(entries.size())) return nullptr;
    return &entries[static_cast<std::size_t>(position)];
}

int spacing_position(SpacingList list, float channel_khz) {
    const auto entries = spacing_entries(list);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].is_auto() && entries[i].khz == channel_khz) return static_cast<int>(i);
    return kAutoPosition;
}

std::span<const AutoSpacingRule> auto_spacing_rules(int band) {
    switch (band) {
        case kBand2: return kBand2Rules;
        case kBand4: return kBand4Rules;
        case kBand5: return kBand5Rules;
        default: return {};
    }
}

}  // namespace pagerprog
