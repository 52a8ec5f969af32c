#pragma once
// The synthesizer settings the window shows for the image it holds: what the
// image's channel is read with, wherever a pager goes into the ledger.

#include "frequency/band_recognition.h"
#include "frequency/read_back.h"
#include "frequency/synth_settings.h"
#include "model/form1_model.h"

namespace pagerprog {

inline SynthSettings synth_of(const Form1Model& window) {
    return SynthSettings{window.band(), window.channel_khz(), window.pll_mutl(), {}};
}

// The settings the window would show after reading `read`, worked out without
// touching the window: the channel a pager on the board is on before it is
// written.
inline SynthSettings synth_after_reading(const Form1Model& window, const PagerImage& read) {
    SynthSettings now = window.synth_settings();
    const BandRecognition band = recognise_band(read, now.band, now.pll_mutl);
    now.band = band.band;
    now.pll_mutl = band.pll_mutl;
    now.channel_khz = read_freq(read, now, true).channel_khz;
    now.lists = {};
    return now;
}

}  // namespace pagerprog
