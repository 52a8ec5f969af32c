#include <gtest/gtest.h>

#include <string>

#include "frequency/read_back.h"
#include "frequency/set_freq_pll.h"
#include "frequency/spacing_lists.h"
#include "image/default_image.h"
#include "image_bytes.h"

namespace pagerprog {
namespace {

using test::bytes_at;

bool freq_mod_enable(const PagerImage& image) {
    return image.get_bits(kFreqModEnableByte, kFreqModEnableBit, 1) != 0;
}

PagerImage band4_image(float channel_khz, std::int32_t frequency, bool freq_mod) {
    PagerImage image = default_image();
    image.set_bits(kFreqModEnableByte, kFreqModEnableBit, freq_mod ? 1 : 0, 1);
    EXPECT_TRUE(SetFreqPLL(image, frequency, frequency, 4, channel_khz, 1));
    return image;
}

// "1.25KHz" with 153.000 MHz in the box gives exactly the bytes SetFreqPLL
// writes for that frequency and step, digits included, and sets bit 6 of 0x20.
TEST(CboChannel, FixedChoiceRetunesFromTheBox) {
    PagerImage image = band4_image(6.25f, 15300000, false);
    const CboChannelChange change = choose_cbo_channel(image, "15300000", SynthSettings{4, 6.25f, 1, {0, 0}});
    ASSERT_TRUE(change.acted);
    EXPECT_EQ(change.channel_khz, 1.25f);
    EXPECT_EQ(change.show_freq_mod_enable, true);

    PagerImage expected = band4_image(1.25f, 15300000, true);
    EXPECT_EQ(image, expected);
}

// From "1.25KHz" to "6.25KHz" with 15300125 in the box: the step count is
// truncated, so the refresh shows the raster point below.
TEST(CboChannel, OffRasterBoxMovesDownAfterTheRefresh) {
    PagerImage image = band4_image(1.25f, 15300125, false);
    const CboChannelChange change = choose_cbo_channel(image, "15300125", SynthSettings{4, 1.25f, 1, {1, 0}});
    ASSERT_TRUE(change.acted);
    EXPECT_EQ(change.channel_khz, 6.25f);
    EXPECT_TRUE(freq_mod_enable(image));
    EXPECT_EQ(bytes_at(image, kFrequencyDigitsByte, 7), (std::vector<std::uint8_t>{1, 5, 3, 0, 0, 1, 2}));

    const FrequencyDisplay shown = read_freq(image, SynthSettings{4, change.channel_khz, 1, {1, 0}}, false);
    EXPECT_EQ(shown.frequency_text, "15300000");
    EXPECT_EQ(shown.channel_text, "6.25KHz");
}

TEST(CboChannel, AutoKeepsStepAndOptionBit) {
    PagerImage image = band4_image(6.25f, 15300000, false);
    const CboChannelChange change = choose_cbo_channel(image, "15300125", SynthSettings{4, 6.25f, 1, {2, 0}});
    ASSERT_TRUE(change.acted);
    EXPECT_EQ(change.channel_khz, 6.25f);
    EXPECT_EQ(change.show_freq_mod_enable, std::nullopt);
    EXPECT_FALSE(freq_mod_enable(image));

    PagerImage expected = band4_image(6.25f, 15300000, false);
    ASSERT_TRUE(SetFreqPLL(expected, 15300125, 15300125, 4, 6.25f, 1));
    EXPECT_EQ(image, expected);
}

TEST(CboChannel, NoPositionDoesNothing) {
    PagerImage image = band4_image(6.25f, 15300000, false);
    const CboChannelChange change = choose_cbo_channel(image, "15300125", SynthSettings{4, 6.25f, 1, {kNoPosition, 0}});
    EXPECT_FALSE(change.acted);
    EXPECT_EQ(image, band4_image(6.25f, 15300000, false));
}

// A box that holds no usable number leaves the synthesizer bytes alone.
TEST(CboChannel, UnreadableBoxKeepsTheSynthesizer) {
    for (const char* box : {"abc", "", "9E+99"}) {
        PagerImage image = band4_image(6.25f, 15300000, false);
        const CboChannelChange change = choose_cbo_channel(image, box, SynthSettings{4, 6.25f, 1, {0, 0}});
        EXPECT_EQ(change.channel_khz, 1.25f) << box;
        EXPECT_EQ(image, band4_image(6.25f, 15300000, true)) << box;
    }
}

struct Combo1Row {
    std::string name;
    int position;
    bool freq_mod;      // bit 6 of 0x20 and chkCtl(1) afterwards
    float channel_khz;  // from the check of 15300000
};

class Combo1Choice : public ::testing::TestWithParam<Combo1Row> {};

TEST_P(Combo1Choice, SetsOptionBitAndReturnsTo153MHz) {
    const Combo1Row& row = GetParam();
    PagerImage image = default_image();
    image.set_bits(kFreqModEnableByte, kFreqModEnableBit, row.freq_mod ? 0 : 1, 1);  // the opposite first
    const Combo1Change change = choose_combo1(image, SynthSettings{5, 1.25f, 5, {1, row.position}});

    ASSERT_TRUE(change.acted);
    EXPECT_EQ(change.show_freq_mod_enable, row.freq_mod);
    EXPECT_EQ(freq_mod_enable(image), row.freq_mod);
    EXPECT_EQ(change.pll_mutl, 1);
    EXPECT_EQ(change.box_text, "15300000");
    ASSERT_TRUE(change.check.accepted());
    EXPECT_EQ(change.check.channel_khz, row.channel_khz);

    PagerImage expected = default_image();
    expected.set_bits(kFreqModEnableByte, kFreqModEnableBit, row.freq_mod ? 1 : 0, 1);
    ASSERT_TRUE(SetFreqPLL(expected, 15300000, 15300000, 5, row.channel_khz, 1));
    EXPECT_EQ(image, expected);
}

INSTANTIATE_TEST_SUITE_P(Positions, Combo1Choice,
                         ::testing::Values(Combo1Row{"FiveK", 0, true, 2.5f}, Combo1Row{"SixK25", 1, true, 6.25f},
                                           Combo1Row{"Auto", 2, false, 12.5f}),
                         [](const auto& info) { return info.param.name; });

TEST(Combo1, NoPositionDoesNothing) {
    PagerImage image = default_image();
    EXPECT_FALSE(choose_combo1(image, SynthSettings{5, 2.5f, 1, {1, kNoPosition}}).acted);
    EXPECT_EQ(image, default_image());
}

}  // namespace
}  // namespace pagerprog
