#include <gtest/gtest.h>

#include <string>

#include "frequency/read_back.h"
#include "frequency/set_freq_pll.h"
#include "image_bytes.h"

namespace pagerprog {
namespace {

using test::put_bytes;

struct ReadBackRow {
    std::string name;
    int band;
    std::uint8_t pll_mutl;
    std::uint8_t r_top;                      // 0x03
    std::vector<std::uint8_t> r;    // 0x3C, 0x3D
    std::vector<std::uint8_t> n;    // 0x38 to 0x3A
    float previous_khz;
    std::string pllr;
    std::string plln;
    float channel_khz;
    std::string channel_text;
    std::string frequency_text;
    bool spacing_from_image;
};

class ReadBack : public ::testing::TestWithParam<ReadBackRow> {};

TEST_P(ReadBack, ShowsWordsSpacingAndFrequency) {
    const ReadBackRow& row = GetParam();
    PagerImage image;
    image[kSynthR2Byte] = row.r_top;
    put_bytes(image, kRWordByte, row.r);
    put_bytes(image, kNWordByte, row.n);

    const FrequencyDisplay shown = read_freq(image, SynthSettings{row.band, row.previous_khz, row.pll_mutl, {}}, false);
    EXPECT_EQ(shown.pllr_text, row.pllr);
    EXPECT_EQ(shown.plln_text, row.plln);
    EXPECT_EQ(shown.channel_khz, row.channel_khz);
    EXPECT_EQ(shown.channel_text, row.channel_text);
    EXPECT_EQ(shown.frequency_text, row.frequency_text);
    EXPECT_EQ(shown.spacing_from_image, row.spacing_from_image);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ReadBack,
    ::testing::Values(
        ReadBackRow{"Band0", 0, 5, 0, {0x14, 0x00}, {0x01, 0x1C, 0x41}, 99.0f, "1400", "11C41", 12.5f, "12.5KHz", "93101250", true},
        ReadBackRow{"Band5", 5, 1, 0x04, {0x17, 0x88}, {0x33, 0x68, 0x00}, 99.0f, "41788", "336800", 2.5f, "2.5KHz", "15300000", true},
        // Band 0 to 3 words ignore 0x03, band 4 too.
        ReadBackRow{"Band3At6k25", 3, 3, 0x77, {0x18, 0x00}, {0x00, 0xA4, 0xC2}, 12.5f, "1800", "A4C2", 6.25f, "6.25KHz", "28501250", true},
        ReadBackRow{"Band4", 4, 1, 0x77, {0x82, 0xF1}, {0x03, 0x36, 0x80}, 6.25f, "82F1", "33680", 1.25f, "1.25KHz", "15300000", true},
        ReadBackRow{"NoBandReadsAsBands0To3", -1, 5, 0, {0x14, 0x00}, {0x01, 0x1C, 0x41}, 99.0f, "1400", "11C41", 12.5f, "12.5KHz", "93101250", true},
        // 64000000 / 5119 Hz held in single precision, then N × step in double.
        ReadBackRow{"FractionalSpacing", 0, 5, 0, {0x13, 0xFF}, {0x01, 0x1C, 0x41}, 12.5f, "13FF", "11C41", 12.50244140625f, "12.50244KHz", "93119015.8691406", true},
        ReadBackRow{"Band4RWord0IsNegative", 4, 1, 0, {0x00, 0x00}, {0x00, 0xA4, 0x80}, 6.25f, "0", "A480", -41900.0f, "-41900KHz", "-88222500000", true},
        ReadBackRow{"Band5WordBelow32KeepsStep", 5, 1, 0, {0x00, 0x1F}, {0x14, 0x90, 0x00}, 6.25f, "1F", "149000", 6.25f, "6.25KHz", "15300000", false},
        ReadBackRow{"Band5Word32", 5, 1, 0, {0x00, 0x20}, {0x00, 0x00, 0x40}, 6.25f, "20", "40", 20950.0f, "20950KHz", "4235000", true},
        ReadBackRow{"Band4Word1KeepsStep", 4, 1, 0, {0x00, 0x01}, {0x03, 0x36, 0x80}, 1.25f, "1", "33680", 1.25f, "1.25KHz", "15300000", false},
        ReadBackRow{"Band0Word0KeepsStep", 0, 5, 0, {0x00, 0x00}, {0x01, 0x1C, 0x41}, 12.5f, "0", "11C41", 12.5f, "12.5KHz", "93101250", false},
        ReadBackRow{"PllMutl0GivesZeroStep", 0, 0, 0, {0x14, 0x00}, {0x01, 0x1C, 0x41}, 12.5f, "1400", "11C41", 0.0f, "0KHz", "2140000", true}),
    [](const auto& info) { return info.param.name; });

TEST(ReadBack, LabelsAfterStartUpWords) {
    PagerImage image;
    put_bytes(image, kIncdByte, {0x10, 0x00, 0xA4, 0x80, 0x97, 0x1A, 0x31});
    const FrequencyDisplay shown = read_freq(image, SynthSettings{4, 6.25f, 1, {1, 0}}, false);
    EXPECT_EQ(shown.pllr_text, "1A31");
    EXPECT_EQ(shown.plln_text, "A480");
    EXPECT_EQ(shown.incd_text, "10");
    EXPECT_EQ(shown.mutl_text, "1");
    EXPECT_EQ(shown.channel_text, "6.25KHz");
    EXPECT_EQ(shown.frequency_text, "15300000");
}

struct ListRow {
    std::string name;
    int band;
    float written_khz;  // step the image was written with (15300000 or 93101250)
    bool loading_image;
    SpacingListView view;
    SpacingLists positions;  // from {cbo_channel 1, combo1 1}
};

class ReadBackLists : public ::testing::TestWithParam<ListRow> {};

TEST_P(ReadBackLists, ShowAndSetTheSpacingLists) {
    const ListRow& row = GetParam();
    const std::int32_t frequency = row.band >= 4 ? 15300000 : 93101250;
    PagerImage image;
    ASSERT_TRUE(SetFreqPLL(image, frequency, frequency, row.band, row.written_khz, 5));
    const FrequencyDisplay shown = read_freq(image, SynthSettings{row.band, 99.0f, 5, {1, 1}}, row.loading_image);
    EXPECT_EQ(shown.lists, row.view);
    EXPECT_EQ(shown.positions, row.positions);
}

constexpr auto kCbo = SpacingList::CboChannel;
constexpr auto kCombo = SpacingList::Combo1;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBackLists,
    ::testing::Values(
        ListRow{"Band0Hides", 0, 12.5f, true, {false, false, std::nullopt}, {1, 1}},
        ListRow{"Band4ShowsBoth", 4, 1.25f, false, {true, true, std::nullopt}, {1, 1}},
        ListRow{"Band5ShowsBoth", 5, 2.5f, false, {true, true, std::nullopt}, {1, 1}},
        ListRow{"Band4Loading1k25", 4, 1.25f, true, {true, false, kCbo}, {0, 1}},
        ListRow{"Band4Loading6k25", 4, 6.25f, true, {true, false, kCbo}, {1, 1}},
        ListRow{"Band4LoadingOther", 4, 12.5f, true, {true, false, kCbo}, {2, 1}},
        ListRow{"Band5Loading2k5", 5, 2.5f, true, {true, true, kCombo}, {1, 0}},
        ListRow{"Band5Loading6k25", 5, 6.25f, true, {true, true, kCombo}, {1, 1}},
        ListRow{"Band5Loading12k5", 5, 12.5f, true, {true, true, kCombo}, {1, 2}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pagerprog
