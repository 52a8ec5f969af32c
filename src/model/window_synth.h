#pragma once
// The synthesizer settings the window shows for the image it holds: what the
// image's channel is read with, wherever a pager goes into the ledger.

#include "frequency/synth_settings.h"
#include "model/form1_model.h"

namespace pagerprog {

inline SynthSettings synth_of(const Form1Model& window) {
    return SynthSettings{window.band(), window.channel_khz(), window.pll_mutl(), {}};
}

}  // namespace pagerprog
