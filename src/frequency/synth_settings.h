#pragma once
// What the main window holds about the synthesizer besides the image: the
// band list's position, the step `channel_khz`, the multiplier `pll_mutl` and
// the positions of the two spacing lists. The functions of this folder take it
// as it stands when they run (after the technician's change, for a handler)
// and return every value they change; they keep no state of their own.

#include <cstdint>
#include <optional>

#include "frequency/bands.h"

namespace pagerprog {

struct SpacingLists {
    int cbo_channel = kNoPosition;  // band 4: "1.25KHz", "6.25KHz", "Auto"
    int combo1 = kNoPosition;       // band 5: "5KHz", "6.25KHz", "Auto"

    friend bool operator==(const SpacingLists&, const SpacingLists&) = default;
};

struct SynthSettings {
    int band = kNoBand;           // position of `cboDefault`
    float channel_khz = 0.0f;     // synthesizer step in kHz, single precision
    std::uint8_t pll_mutl = 0;    // band multiplier (5, 3 or 1)
    SpacingLists lists;
};

// Changes to the two spacing lists' visibility and stacking; nullopt leaves
// the property as it is.
struct SpacingListView {
    std::optional<bool> cbo_channel_visible;
    std::optional<bool> combo1_visible;
    std::optional<SpacingList> front;  // the list brought in front of the other

    friend bool operator==(const SpacingListView&, const SpacingListView&) = default;
};

}  // namespace pagerprog
