#pragma once
// The six frequency bands a pager's receiver is built for, and the two
// channel-spacing lists the main window offers in bands 4 and 5.
//
// Frequencies are whole numbers of 10-Hz units ("15300000" is 153.000 MHz);
// a spacing (`channel_khz`) is the synthesizer step in kHz. The band index is
// the position of the band list `cboDefault`; -1 means no band is chosen,
// which every function here accepts and treats as one of bands 0 to 3.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pagerprog {

constexpr int kNoBand = -1;
constexpr int kNoPosition = -1;  // a drop-down list with nothing chosen

// The three ways the synthesizer bytes are laid out and computed.
enum class SynthLayout {
    Reference12M8,  // bands 0 to 3 (and no band): 12.8 MHz reference, `pll_mutl` used
    Band4,          // 20.95 MHz reference divided by 8
    Band5,          // 20.95 MHz reference divided by 4
};

// The spacing lists sharing one place in the window; `None` where a band has none.
enum class SpacingList { None, CboChannel, Combo1 };

struct Band {
    std::string_view list_text;                   // as shown in `cboDefault`
    std::uint8_t pll_mutl;                        // set on choosing the band
    std::optional<float> channel_khz;             // set on choosing; nullopt: left as it is
    std::string_view default_frequency;           // put into `txtFreq` on choosing
    SpacingList spacing_list;                     // the list offered in this band
    std::uint8_t marker;                          // byte 0x3B written with this band's words
    SynthLayout layout;
};

inline constexpr std::array<Band, 6> kBands{{
    {"929-932MHz", 5, 12.5f, "93101250", SpacingList::None, 0, SynthLayout::Reference12M8},
    {"860-872MHz", 5, 12.5f, "86825000", SpacingList::None, 0, SynthLayout::Reference12M8},
    {"400-499MHz", 3, 12.5f, "45400000", SpacingList::None, 0, SynthLayout::Reference12M8},
    {"278-286MHz", 3, 12.5f, "28501250", SpacingList::None, 0, SynthLayout::Reference12M8},
    {"137-175MHz", 1, 6.25f, "15300000", SpacingList::CboChannel, 151, SynthLayout::Band4},
    {"130-180MHz-GP(RoHS)", 1, std::nullopt, "15300000", SpacingList::Combo1, 23, SynthLayout::Band5},
}};

constexpr int kBand2 = 2;  // the band whose spacing is always chosen automatically
constexpr int kBand4 = 4;
constexpr int kBand5 = 5;

// The band at a list position, nullptr for no band or a position off the list.
const Band* band_at(int band);
// The band list's text at a position; empty for no band, as an empty list shows.
std::string_view band_list_text(int band);
SynthLayout synth_layout(int band);

// Inclusive frequency limits of a band, read from its list text each time:
// characters 1-3 and 5-7 as decimal numbers times 100000. A slice that does
// not start with digits counts as 0, so no band (empty text) allows only 0.
struct BandLimits {
    std::int32_t lowest;
    std::int32_t highest;
};
BandLimits band_limits(std::string_view list_text);

// The refusal of a frequency outside the band, built from the same text:
// "Frequency setting error(92900000 < = Frequency < =93200000 )" for band 0.
std::string range_message(std::string_view list_text);

// One entry of a spacing list. `khz` and `raster_hz` are 0 for "Auto".
// "5KHz" is a 5 kHz channel raster on a 2.5 kHz synthesizer step.
struct SpacingEntry {
    std::string_view text;
    float khz;
    std::int32_t raster_hz;
    bool is_auto() const { return raster_hz == 0; }
};

inline constexpr std::array<SpacingEntry, 3> kCboChannelEntries{{
    {"1.25KHz", 1.25f, 1250},
    {"6.25KHz", 6.25f, 6250},
    {"Auto", 0.0f, 0},
}};
inline constexpr std::array<SpacingEntry, 3> kCombo1Entries{{
    {"5KHz", 2.5f, 5000},
    {"6.25KHz", 6.25f, 6250},
    {"Auto", 0.0f, 0},
}};
constexpr int kAutoPosition = 2;

// The entries of a list (empty span for `None`) and the entry at a position
// (nullptr for no position or one off the list).
std::span<const SpacingEntry> spacing_entries(SpacingList list);
const SpacingEntry* spacing_entry(SpacingList list, int position);

// The position a list takes for a spacing read from an image: the fixed entry
// whose step equals the spacing exactly, else "Auto".
int spacing_position(SpacingList list, float channel_khz);

// One test of an automatic spacing choice: the spacing `khz` is taken when
// nearest(factor × x) is a multiple of `modulus_hz`, x being the synthesizer
// frequency in Hz (receive frequency minus 21.4 MHz). Tried in order, so the
// widest step that fits wins.
struct AutoSpacingRule {
    int factor;
    std::int32_t modulus_hz;
    float khz;
};

// The automatic choice of a band: band 2 always, band 4 under `cboChannel`
// "Auto", band 5 under `Combo1` "Auto"; empty for the other bands.
std::span<const AutoSpacingRule> auto_spacing_rules(int band);

}  // namespace pagerprog
