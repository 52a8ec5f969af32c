#pragma once
// The gate between the frequency box `txtFreq` and the image: a typed
// frequency must lie inside the band and on the raster of the chosen channel
// spacing; where the spacing list says "Auto" (and always in band 2) the
// widest step that fits is chosen. An accepted frequency goes to SetFreqPLL.

#include <cstdint>
#include <string>
#include <string_view>

#include "frequency/synth_settings.h"
#include "image/messages.h"
#include "image/pager_image.h"

namespace pagerprog::msg {
inline constexpr std::string_view kChannelSpacingError = "Channel Spacing Error!";
}  // namespace pagerprog::msg

namespace pagerprog {

// Whether text reads as a number: blanks around it, an optional sign, digits
// with an optional decimal point (".5" and "5." count) and an optional
// exponent ("9E+99", also the old "D" form); nothing else (no "&H" forms, no
// thousands separators, no currency signs). This is the subset of the old
// numeric test that a frequency box can meet.
bool reads_as_number(std::string_view text);

// The key-release test: true when the box is neither empty nor a number, so
// the window warns with msg::kNotDecimalNumeric, refreshes the display from
// the image (read_freq) and gives the box the focus again.
bool frequency_text_needs_warning(std::string_view text);

enum class FrequencyVerdict {
    Empty,     // box empty: image unchanged, `freq_entry_error` 0, refresh with read_freq
    Accepted,  // frequency and channel_khz below are to be written and kept
    Refused,   // show `message` (warning), `freq_entry_error` −1, focus back to the box
};

struct FrequencyCheck {
    FrequencyVerdict verdict = FrequencyVerdict::Empty;
    std::int32_t frequency = 0;  // Accepted: F, the box's value taken to the nearest integer
    double box_value = 0.0;      // Accepted: T, the box's value as read
    // The window's `channel_khz` after the check. A fixed list choice sets it
    // before testing the raster, so it holds even after a refusal; automatic
    // choices change it only on success.
    float channel_khz = 0.0f;
    std::string message;  // Refused: the range message or msg::kChannelSpacingError

    bool accepted() const { return verdict == FrequencyVerdict::Accepted; }
    bool refused() const { return verdict == FrequencyVerdict::Refused; }
};

// The check of the box's text under the window's current band, spacing lists
// and `channel_khz`; changes nothing. Text that is not a number, or whose
// value does not fit a 32-bit integer (such as "9E+99"), is refused with the
// band's range message. A step that cannot form a raster (see synth_step_hz)
// refuses with msg::kChannelSpacingError.
FrequencyCheck check_frequency(std::string_view text, const SynthSettings& current);

// The check, then SetFreqPLL with the checked frequency and spacing when it
// passed: what the box does when it loses the focus. The caller refreshes
// the display with read_freq after an accepted or empty entry.
FrequencyCheck enter_frequency(PagerImage& image, std::string_view text, const SynthSettings& current);

}  // namespace pagerprog
