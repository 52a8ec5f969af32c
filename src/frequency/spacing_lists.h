#pragma once
// What choosing a channel spacing in one of the two spacing lists does to the
// image and to the window's synthesizer state. The window ignores the choice
// itself while `loading_controls` is raised (code setting a list) and calls
// these only for a real choice, with `current` holding the list's new position.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frequency/frequency_check.h"
#include "frequency/synth_settings.h"
#include "image/pager_image.h"

namespace pagerprog {

constexpr int kFreqModEnableByte = 0x20;  // bit 6: "Frequency Modification Enable"
constexpr int kFreqModEnableBit = 6;

struct CboChannelChange {
    bool acted = false;        // false: the list has no position; nothing changed, no refresh
    float channel_khz = 0.0f;  // the window's `channel_khz` afterwards
    // Whether `chkCtl(1)` is to be shown; nullopt leaves it as it is ("Auto").
    std::optional<bool> show_freq_mod_enable;
    // When acted, the window runs `init_ctl`, whose refresh (read_freq) shows
    // the new synthesizer words; no frequency check runs here, so a box value
    // off the new raster comes back as the raster point below it.
};

// `cboChannel` (band 4): "1.25KHz" / "6.25KHz" set that step, rewrite the
// synthesizer bytes from the box's frequency, set the frequency modification
// enable bit (0x20 bit 6) and show its check box; "Auto" rewrites the bytes
// with the step as it is. A box that holds no usable number (not a number, or
// beyond 32 bits) leaves the synthesizer bytes as they are.
CboChannelChange choose_cbo_channel(PagerImage& image, std::string_view box_text, const SynthSettings& current);

struct Combo1Change {
    bool acted = false;                 // false: the list has no position; nothing changed
    bool show_freq_mod_enable = false;  // `chkCtl(1)`: shown for "5KHz"/"6.25KHz", hidden for "Auto"
    std::uint8_t pll_mutl = 1;          // the window's new `pll_mutl`
    std::string box_text;               // the frequency box's new text, "15300000"
    // The frequency check that follows, run and handled as when the box loses
    // the focus (the image is already written when it was accepted).
    FrequencyCheck check;
};

// `Combo1` (band 5): sets (fixed steps) or clears ("Auto") the frequency
// modification enable bit, then goes back to 153.0000 MHz under the new
// choice, which the check turns into `channel_khz`.
Combo1Change choose_combo1(PagerImage& image, const SynthSettings& current);

}  // namespace pagerprog
