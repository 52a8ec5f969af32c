// Arbitrary bytes opened as a table file: band recognition and the whole
// refresh arithmetic (read-back with any synthesizer words, every field shown).
#include <cstddef>
#include <cstdint>

#include "frequency/band_recognition.h"
#include "frequency/read_back.h"
#include "image/field_map.h"

using namespace pagerprog;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PagerImage image;
    for (std::size_t i = 0; i < size && i < static_cast<std::size_t>(kImageSize); ++i)
        image[static_cast<int>(i)] = data[i];
    const std::uint8_t pll_mutl = size > 76 ? data[76] : 1;

    const BandRecognition recognised = recognise_band(image, 4, pll_mutl);
    for (int band = -1; band < 6; ++band) {
        SynthSettings settings;
        settings.band = band;
        settings.pll_mutl = recognised.pll_mutl;
        settings.channel_khz = 6.25f;
        for (bool loading : {false, true}) (void)read_freq(image, settings, loading);
    }
    for (const FieldSpec& field : field_map()) (void)field_text(image, field);
    return 0;
}
