#include "ledger/pager_channel.h"

#include <cmath>
#include <cstdlib>

#include "frequency/read_back.h"
#include "image/capcode.h"
#include "paging/test_page.h"

namespace pagerprog {

Channel channel_of(const PagerImage& image, const SynthSettings& synth) {
    // The window's frequency is in 10-Hz units, with any fraction the
    // synthesizer words give.
    const FrequencyDisplay shown = read_freq(image, synth, false);
    const double ten_hz = std::strtod(shown.frequency_text.c_str(), nullptr);
    return {static_cast<std::int64_t>(std::llround(ten_hz * 10.0)), paging::image_baud(image).value_or(0)};
}

PagerAddresses addresses_of(const PagerImage& image) {
    PagerAddresses addresses{};
    for (int k = 0; k < 4; ++k)
        addresses[static_cast<std::size_t>(k)] = {capcode_value(image, k), (image[capcode_base(k)] & 0x80) != 0};
    return addresses;
}

}  // namespace pagerprog
