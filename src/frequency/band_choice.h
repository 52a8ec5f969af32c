#pragma once
// Choosing a band in `cboDefault`: the band's multiplier, step and default
// frequency replace the current ones and the frequency is entered as if typed.
// The window ignores the choice while `loading_controls` is raised (it only
// lowers the flag then) and otherwise runs `init_ctl` after this.

#include <cstdint>
#include <string>

#include "frequency/frequency_check.h"
#include "frequency/synth_settings.h"
#include "image/pager_image.h"

namespace pagerprog {

struct BandChoice {
    SpacingListView lists;          // band 4: `cboChannel` shown in front; band 5: `Combo1`; else both hidden
    bool frequency_entered = false;  // false for no band: only `init_ctl` runs
    std::uint8_t pll_mutl = 0;       // the window's new `pll_mutl`
    std::string box_text;            // the frequency box's new text, the band's default
    // The check of that text, handled as when the box loses the focus (the
    // image is already written when accepted). Its `channel_khz` is the
    // window's new step: the band's own, or for band 5 (and band 4 with a
    // fixed `cboChannel` choice) the one the spacing list gives.
    FrequencyCheck check;
};

// `current.band` is the band just chosen; the other fields are the window's
// state before the choice.
BandChoice choose_band(PagerImage& image, const SynthSettings& current);

}  // namespace pagerprog
