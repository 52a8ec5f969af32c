#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <vector>

#include "frequency/bands.h"
#include "frequency/read_back.h"
#include "frequency/set_freq_pll.h"
#include "image/default_image.h"

namespace pagerprog {
namespace {

constexpr int kSpreadPoints = 300;

struct Offer {
    int band;
    float channel_khz;
    int loaded_position;  // the band's spacing list after loading such an image (-1: no list)
};

// Every band with every step it can end up on: the band's own, the automatic
// choices and the fixed list entries.
const std::vector<Offer> kOffers{
    {0, 12.5f, kNoPosition}, {1, 12.5f, kNoPosition}, {3, 12.5f, kNoPosition},
    {2, 12.5f, kNoPosition}, {2, 10.0f, kNoPosition}, {2, 6.25f, kNoPosition},
    {4, 1.25f, 0},           {4, 6.25f, 1},
    {5, 2.5f, 0},            {5, 6.25f, 1},           {5, 12.5f, 2},
};

std::int32_t parse_frequency(std::string_view text) {
    std::int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The band's frequencies on the step's raster (synthesizer frequency a whole
// number of steps): both limits, the default and points spread between, or
// every raster point of a band that has fewer.
std::set<std::int32_t> raster_frequencies(const Band& band, std::int32_t step_hz) {
    const BandLimits limits = band_limits(band.list_text);
    const std::int64_t first_step = (std::int64_t{limits.lowest} * 10 - 21400000 + step_hz - 1) / step_hz;
    const std::int64_t last_step = (std::int64_t{limits.highest} * 10 - 21400000) / step_hz;
    const std::int64_t spread = std::min<std::int64_t>(kSpreadPoints, last_step - first_step);
    std::set<std::int32_t> frequencies{limits.lowest, limits.highest, parse_frequency(band.default_frequency)};
    for (std::int64_t i = 0; i <= spread; ++i) {
        const std::int64_t k = first_step + (last_step - first_step) * i / spread;
        frequencies.insert(static_cast<std::int32_t>((21400000 + k * step_hz) / 10));
    }
    return frequencies;
}

// The window had both lists on position 1 before the image was loaded.
SpacingLists loaded_positions(const Band& band, int position) {
    SpacingLists lists{1, 1};
    if (band.spacing_list == SpacingList::CboChannel) lists.cbo_channel = position;
    if (band.spacing_list == SpacingList::Combo1) lists.combo1 = position;
    return lists;
}

class RoundTrip : public ::testing::TestWithParam<Offer> {};

TEST_P(RoundTrip, ReadsBackTheWrittenFrequencyAndStep) {
    const Offer& offer = GetParam();
    const Band& band = *band_at(offer.band);
    const std::int32_t step_hz = *synth_step_hz(offer.channel_khz);
    const std::set<std::int32_t> frequencies = raster_frequencies(band, step_hz);
    ASSERT_GT(frequencies.size(), 200u);

    for (const std::int32_t f : frequencies) {
        ASSERT_EQ((std::int64_t{f} * 10 - 21400000) % step_hz, 0) << f << " is not on the raster";
        PagerImage image = default_image();
        ASSERT_TRUE(SetFreqPLL(image, f, f, offer.band, offer.channel_khz, band.pll_mutl));

        const SynthSettings window{offer.band, 99.0f, band.pll_mutl, {1, 1}};
        const FrequencyDisplay shown = read_freq(image, window, true);
        ASSERT_EQ(shown.frequency_text, std::to_string(f)) << "band " << offer.band << " step " << offer.channel_khz;
        ASSERT_EQ(shown.channel_khz, offer.channel_khz) << f;
        ASSERT_TRUE(shown.spacing_from_image);
        ASSERT_EQ(shown.positions, loaded_positions(band, offer.loaded_position));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBandAndStep, RoundTrip, ::testing::ValuesIn(kOffers), [](const auto& info) {
    std::string name = "Band" + std::to_string(info.param.band) + "Step" + std::to_string(info.param.channel_khz);
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
});

}  // namespace
}  // namespace pagerprog
