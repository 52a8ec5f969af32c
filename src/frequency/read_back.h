#pragma once
// The frequency display derived from the synthesizer bytes of the image (the
// refresh `read_freq`, whose steps are also known as `read_pll`). The window
// keeps no frequency or spacing of its own: after every change it shows what
// this returns, and takes the returned `channel_khz` as its current step, so a
// pager that was read keeps its own spacing for the next entry.

#include <string>

#include "frequency/synth_settings.h"
#include "image/pager_image.h"

namespace pagerprog {

struct FrequencyDisplay {
    std::string mutl_text;     // `lblMUTL`: pll_mutl in decimal
    std::string incd_text;     // `lblINCD`: byte 0x37 in hexadecimal
    std::string pllr_text;     // `lblPLLR`: the raw R word in hexadecimal
    std::string plln_text;     // `lblPLLN`: the raw N word in hexadecimal
    float channel_khz = 0.0f;  // the new `channel_khz`
    // False when the R word makes the spacing's divisor zero (band 5: word
    // below 32; band 4: word 1; other bands: word 0). No spacing can be read
    // from such a word, so `channel_khz` keeps the value the window had and
    // everything below is derived from that kept step.
    bool spacing_from_image = true;
    std::string channel_text;    // `lblCHANNEL`: dec(channel_khz) + "KHz"
    std::string frequency_text;  // `txtFreq`, 10-Hz units, fractions shown as computed
    // Visibility of both lists is always given; after an image was loaded in
    // band 4 or 5 also which list comes to the front.
    SpacingListView lists;
    // List positions after the refresh: those of `current`, except after an
    // image was loaded in band 4 or 5. The window sets them with
    // `loading_controls` raised so that the lists' handlers stay quiet.
    SpacingLists positions;
};

// Whether the R word of `image` gives a synthesizer step in `band`: false
// where read_freq keeps the window's step (`spacing_from_image` false).
bool synth_words_give_step(const PagerImage& image, int band);

// `current` is the window's state before the refresh (its `channel_khz` is
// the one kept for a zero divisor); `loading_image` is raised only right
// after an image was read from a pager or opened from a table file.
FrequencyDisplay read_freq(const PagerImage& image, const SynthSettings& current, bool loading_image);

}  // namespace pagerprog
