#include <gtest/gtest.h>

#include <string>

#include "frequency/band_choice.h"
#include "frequency/band_recognition.h"
#include "frequency/bands.h"
#include "frequency/read_back.h"
#include "frequency/set_freq_pll.h"
#include "image/default_image.h"
#include "image_bytes.h"

namespace pagerprog {
namespace {

using test::bytes_at;

struct LimitsRow {
    int band;
    std::int32_t lowest;
    std::int32_t highest;
};

class BandLimitsFromText : public ::testing::TestWithParam<LimitsRow> {};

TEST_P(BandLimitsFromText, ReadsCharacters1To3And5To7) {
    const LimitsRow& row = GetParam();
    const BandLimits limits = band_limits(band_list_text(row.band));
    EXPECT_EQ(limits.lowest, row.lowest);
    EXPECT_EQ(limits.highest, row.highest);
}

INSTANTIATE_TEST_SUITE_P(AllBands, BandLimitsFromText,
                         ::testing::Values(LimitsRow{0, 92900000, 93200000}, LimitsRow{1, 86000000, 87200000},
                                           LimitsRow{2, 40000000, 49900000}, LimitsRow{3, 27800000, 28600000},
                                           LimitsRow{4, 13700000, 17500000}, LimitsRow{5, 13000000, 18000000},
                                           LimitsRow{kNoBand, 0, 0}, LimitsRow{6, 0, 0}));

struct RecognitionRow {
    std::string name;
    std::uint8_t marker;    // 0x3B
    std::uint8_t hundreds;  // 0x30
    int band;
    std::uint8_t pll_mutl;
    bool show_freq_mod_enable;
};

class BandRecognitionCases : public ::testing::TestWithParam<RecognitionRow> {};

// The window is on band 1 with pll_mutl 7 before the image arrives.
TEST_P(BandRecognitionCases, RecognisesTheBand) {
    const RecognitionRow& row = GetParam();
    PagerImage image;
    image[kBandMarkerByte] = row.marker;
    image[kFrequencyDigitsByte] = row.hundreds;
    const BandRecognition found = recognise_band(image, 1, 7);
    EXPECT_EQ(found.band, row.band);
    EXPECT_EQ(found.pll_mutl, row.pll_mutl);
    EXPECT_EQ(found.show_freq_mod_enable, row.show_freq_mod_enable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BandRecognitionCases,
    ::testing::Values(RecognitionRow{"Marker23IsBand5", 23, 9, 5, 7, false},
                      RecognitionRow{"Digit1IsBand4", 151, 1, 4, 1, true},
                      RecognitionRow{"Digit2IsBand3", 0, 2, 3, 3, true},
                      RecognitionRow{"Digit4IsBand2", 0, 4, 2, 3, true},
                      RecognitionRow{"Digit8IsBand1", 0, 8, 1, 5, true},
                      RecognitionRow{"Digit9IsBand0", 0, 9, 0, 5, true},
                      RecognitionRow{"Digit0KeepsBand", 0, 0, 1, 7, true},
                      RecognitionRow{"Digit3KeepsBand", 0, 3, 1, 7, true}),
    [](const auto& info) { return info.param.name; });

// Start-up: default image, Combo1 on "5KHz", cboChannel on "6.25KHz", then band 4.
TEST(BandChoice, StartUpChoiceOfBand4) {
    PagerImage image = default_image();
    const BandChoice choice = choose_band(image, SynthSettings{4, 0.0f, 0, {1, 0}});

    ASSERT_TRUE(choice.frequency_entered);
    ASSERT_TRUE(choice.check.accepted());
    EXPECT_EQ(choice.pll_mutl, 1);
    EXPECT_EQ(choice.check.channel_khz, 6.25f);
    EXPECT_EQ(choice.box_text, "15300000");
    EXPECT_EQ(choice.lists, (SpacingListView{true, std::nullopt, SpacingList::CboChannel}));

    PagerImage expected = default_image();
    test::put_bytes(expected, kSynthR2Byte, {0x00});
    test::put_bytes(expected, kFrequencyDigitsByte,
                    {0x01, 0x05, 0x03, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0xA4, 0x80, 0x97, 0x1A, 0x31});
    EXPECT_EQ(image, expected);

    const FrequencyDisplay shown = read_freq(image, SynthSettings{4, choice.check.channel_khz, 1, {1, 0}}, false);
    EXPECT_EQ(shown.channel_text, "6.25KHz");
    EXPECT_EQ(shown.frequency_text, "15300000");
}

struct ChoiceRow {
    std::string name;
    int band;
    SpacingLists lists;
    float channel_khz;  // before the choice
    float new_khz;
    std::uint8_t pll_mutl;
    SpacingListView view;
};

class BandChoiceCases : public ::testing::TestWithParam<ChoiceRow> {};

// Whatever was in the box, the band's default frequency is entered.
TEST_P(BandChoiceCases, SetsStepMultiplierAndDefaultFrequency) {
    const ChoiceRow& row = GetParam();
    PagerImage image = default_image();
    const BandChoice choice = choose_band(image, SynthSettings{row.band, row.channel_khz, 9, row.lists});
    ASSERT_TRUE(choice.check.accepted());
    EXPECT_EQ(choice.box_text, band_at(row.band)->default_frequency);
    EXPECT_EQ(choice.check.channel_khz, row.new_khz);
    EXPECT_EQ(choice.pll_mutl, row.pll_mutl);
    EXPECT_EQ(choice.lists, row.view);

    PagerImage expected = default_image();
    const std::int32_t f = choice.check.frequency;
    ASSERT_TRUE(SetFreqPLL(expected, f, f, row.band, row.new_khz, row.pll_mutl));
    EXPECT_EQ(image, expected);
}

constexpr SpacingListView kHidden{false, false, std::nullopt};
constexpr SpacingListView kCboInFront{true, std::nullopt, SpacingList::CboChannel};
constexpr SpacingListView kComboInFront{std::nullopt, true, SpacingList::Combo1};

INSTANTIATE_TEST_SUITE_P(
    Cases, BandChoiceCases,
    ::testing::Values(ChoiceRow{"Band0", 0, {1, 0}, 6.25f, 12.5f, 5, kHidden},
                      ChoiceRow{"Band1", 1, {1, 0}, 6.25f, 12.5f, 5, kHidden},
                      ChoiceRow{"Band2", 2, {1, 0}, 6.25f, 12.5f, 3, kHidden},
                      ChoiceRow{"Band3", 3, {1, 0}, 6.25f, 12.5f, 3, kHidden},
                      ChoiceRow{"Band4With1k25", 4, {0, 0}, 12.5f, 1.25f, 1, kCboInFront},
                      ChoiceRow{"Band4WithAuto", 4, {2, 0}, 12.5f, 6.25f, 1, kCboInFront},
                      ChoiceRow{"Band5With5k", 5, {1, 0}, 6.25f, 2.5f, 1, kComboInFront},
                      ChoiceRow{"Band5With6k25", 5, {1, 1}, 12.5f, 6.25f, 1, kComboInFront},
                      ChoiceRow{"Band5WithAuto", 5, {1, 2}, 6.25f, 12.5f, 1, kComboInFront},
                      // Band 5 sets no step of its own: with no Combo1 choice it stays.
                      ChoiceRow{"Band5NoPosition", 5, {1, kNoPosition}, 1.25f, 1.25f, 1, kComboInFront}),
    [](const auto& info) { return info.param.name; });

TEST(BandChoice, Band2ThenBand0ShowsNoListAnd12k5) {
    PagerImage image = default_image();
    SynthSettings settings{2, 6.25f, 1, {1, 0}};
    choose_band(image, settings);
    settings.band = 0;
    const BandChoice choice = choose_band(image, settings);
    EXPECT_EQ(choice.lists, kHidden);
    settings.channel_khz = choice.check.channel_khz;
    settings.pll_mutl = choice.pll_mutl;
    const FrequencyDisplay shown = read_freq(image, settings, false);
    EXPECT_EQ(shown.lists, kHidden);
    EXPECT_EQ(shown.channel_text, "12.5KHz");
    EXPECT_EQ(shown.frequency_text, "93101250");
}

TEST(BandChoice, NoBandOnlyRefreshes) {
    PagerImage image = default_image();
    const BandChoice choice = choose_band(image, SynthSettings{kNoBand, 6.25f, 1, {1, 0}});
    EXPECT_FALSE(choice.frequency_entered);
    EXPECT_EQ(choice.lists, SpacingListView{});
    EXPECT_EQ(image, default_image());
}

}  // namespace
}  // namespace pagerprog
