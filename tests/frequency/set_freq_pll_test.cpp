#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "frequency/read_back.h"
#include "frequency/set_freq_pll.h"
#include "image_bytes.h"

namespace pagerprog {
namespace {

using test::bytes_at;
using test::filled_image;
using test::put_bytes;

constexpr std::uint8_t kUntouched = 0x5A;

struct WorkedRow {
    int band;
    std::int32_t frequency;
    float channel_khz;
    std::uint8_t pll_mutl;
    std::optional<std::uint8_t> r_top;  // 0x03, nullopt where the band does not write it
    std::vector<std::uint8_t> digits;   // 0x30 to 0x36
    std::uint8_t incd;                  // 0x37
    std::vector<std::uint8_t> n_word;   // 0x38 to 0x3A
    std::uint8_t marker;                // 0x3B
    std::vector<std::uint8_t> r_word;   // 0x3C, 0x3D
};

class WorkedTable : public ::testing::TestWithParam<WorkedRow> {};

// Every byte of the image is compared, so a write outside the synthesizer
// bytes (or to 0x03 in bands 0 to 3) fails as well as a wrong word.
TEST_P(WorkedTable, WritesExactlyTheListedBytes) {
    const WorkedRow& row = GetParam();
    PagerImage image = filled_image(kUntouched);
    ASSERT_TRUE(SetFreqPLL(image, row.frequency, row.frequency, row.band, row.channel_khz, row.pll_mutl));

    PagerImage expected = filled_image(kUntouched);
    if (row.r_top) expected[kSynthR2Byte] = *row.r_top;
    put_bytes(expected, kFrequencyDigitsByte, row.digits);
    expected[kIncdByte] = row.incd;
    put_bytes(expected, kNWordByte, row.n_word);
    expected[kBandMarkerByte] = row.marker;
    put_bytes(expected, kRWordByte, row.r_word);
    EXPECT_EQ(image.bytes(), expected.bytes());
}

INSTANTIATE_TEST_SUITE_P(
    AllRows, WorkedTable,
    ::testing::Values(
        WorkedRow{0, 93101250, 12.5f, 5, std::nullopt, {9, 3, 1, 0, 1, 2, 5}, 0x08, {0x01, 0x1C, 0x41}, 0x00, {0x14, 0x00}},
        WorkedRow{1, 86825000, 12.5f, 5, std::nullopt, {8, 6, 8, 2, 5, 0, 0}, 0x08, {0x01, 0x08, 0xA4}, 0x00, {0x14, 0x00}},
        WorkedRow{2, 45400000, 12.5f, 3, std::nullopt, {4, 5, 4, 0, 0, 0, 0}, 0x08, {0x00, 0x87, 0x30}, 0x00, {0x0C, 0x00}},
        WorkedRow{2, 45401000, 10.0f, 3, std::nullopt, {4, 5, 4, 0, 1, 0, 0}, 0x0A, {0x00, 0xA8, 0xFD}, 0x00, {0x0F, 0x00}},
        WorkedRow{3, 28501250, 12.5f, 3, std::nullopt, {2, 8, 5, 0, 1, 2, 5}, 0x08, {0x00, 0x52, 0x61}, 0x00, {0x0C, 0x00}},
        WorkedRow{3, 28501250, 6.25f, 3, std::nullopt, {2, 8, 5, 0, 1, 2, 5}, 0x10, {0x00, 0xA4, 0xC2}, 0x00, {0x18, 0x00}},
        WorkedRow{4, 15300000, 6.25f, 1, 0x00, {1, 5, 3, 0, 0, 0, 0}, 0x10, {0x00, 0xA4, 0x80}, 0x97, {0x1A, 0x31}},
        WorkedRow{4, 15300000, 1.25f, 1, 0x00, {1, 5, 3, 0, 0, 0, 0}, 0x50, {0x03, 0x36, 0x80}, 0x97, {0x82, 0xF1}},
        WorkedRow{5, 15300000, 2.5f, 1, 0x04, {1, 5, 3, 0, 0, 0, 0}, 0x28, {0x33, 0x68, 0x00}, 0x17, {0x17, 0x88}},
        WorkedRow{5, 15300000, 6.25f, 1, 0x01, {1, 5, 3, 0, 0, 0, 0}, 0x10, {0x14, 0x90, 0x00}, 0x17, {0xA3, 0x08}},
        WorkedRow{5, 15300000, 12.5f, 1, 0x00, {1, 5, 3, 0, 0, 0, 0}, 0x08, {0x0A, 0x48, 0x00}, 0x17, {0xD1, 0x88}}));

TEST(SetFreqPLL, TensOfHertzDigitIsNotStored) {
    PagerImage image;
    ASSERT_TRUE(SetFreqPLL(image, 15300125, 15300125, 4, 1.25f, 1));
    EXPECT_EQ(bytes_at(image, kFrequencyDigitsByte, 7), (std::vector<std::uint8_t>{1, 5, 3, 0, 0, 1, 2}));
}

TEST(SetFreqPLL, Bands0To3KeepTheR2ByteBand5Wrote) {
    PagerImage image;
    ASSERT_TRUE(SetFreqPLL(image, 15300000, 15300000, 5, 2.5f, 1));
    ASSERT_EQ(image[kSynthR2Byte], 0x04);
    ASSERT_TRUE(SetFreqPLL(image, 93101250, 93101250, 0, 12.5f, 5));
    EXPECT_EQ(image[kSynthR2Byte], 0x04);
    EXPECT_EQ(image[kBandMarkerByte], 0x00);
}

// Bands 4 and 5 store the argument's digits but take the N word from the box.
TEST(SetFreqPLL, Bands4And5TakeTheNWordFromTheBox) {
    for (int band : {4, 5}) {
        PagerImage from_box;
        PagerImage reference;
        ASSERT_TRUE(SetFreqPLL(from_box, 15301250, 15300000, band, 6.25f, 1));
        ASSERT_TRUE(SetFreqPLL(reference, 15300000, 15300000, band, 6.25f, 1));
        EXPECT_EQ(bytes_at(from_box, kFrequencyDigitsByte, 7), (std::vector<std::uint8_t>{1, 5, 3, 0, 1, 2, 5}));
        EXPECT_EQ(bytes_at(from_box, kNWordByte, 3), bytes_at(reference, kNWordByte, 3)) << "band " << band;
    }
}

TEST(SetFreqPLL, Bands0To3TakeTheNWordFromTheArgument) {
    PagerImage image;
    ASSERT_TRUE(SetFreqPLL(image, 93101250, 15300000, 0, 12.5f, 5));
    EXPECT_EQ(bytes_at(image, kNWordByte, 3), (std::vector<std::uint8_t>{0x01, 0x1C, 0x41}));
}

// Off the raster, bands 4 and 5 truncate the step count; bands 0 to 3 round it.
TEST(SetFreqPLL, OffRasterStepCountTruncatesInBands4And5) {
    PagerImage band4;
    ASSERT_TRUE(SetFreqPLL(band4, 15300500, 15300500, 4, 6.25f, 1));  // 131605000 / 6250 = 21056.8
    EXPECT_EQ(bytes_at(band4, kNWordByte, 3), (std::vector<std::uint8_t>{0x00, 0xA4, 0x80}));
    PagerImage band0;
    ASSERT_TRUE(SetFreqPLL(band0, 93101875, 93101875, 0, 12.5f, 5));  // 72769.5 rounds to the even 72770
    EXPECT_EQ(bytes_at(band0, kNWordByte, 3), (std::vector<std::uint8_t>{0x01, 0x1C, 0x42}));
}

// A step that rounds to 0 Hz (or beyond 32 bits) gives no divider: nothing is written.
TEST(SetFreqPLL, UnusableStepWritesNothing) {
    for (float khz : {0.0f, 0.0004f, -0.0004f, 3.0e6f}) {
        for (int band : {0, 4, 5}) {
            PagerImage image = filled_image(kUntouched);
            EXPECT_FALSE(SetFreqPLL(image, 15300000, 15300000, band, khz, 1)) << khz << " band " << band;
            EXPECT_EQ(image, filled_image(kUntouched));
        }
    }
    EXPECT_FALSE(synth_step_hz(0.0f));
    EXPECT_EQ(synth_step_hz(6.25f), 6250);
}

TEST(SetFreqPLL, BoxValueBeyond32BitsWritesNothing) {
    PagerImage image = filled_image(kUntouched);
    EXPECT_FALSE(SetFreqPLL(image, 15300000, 9e99, 4, 6.25f, 1));
    EXPECT_EQ(image, filled_image(kUntouched));
}

// A band-4 image with R word 0 reads back as a step of −41900 kHz; writing
// with that step and reading again must neither crash nor trip the sanitizers.
TEST(SetFreqPLL, NegativeStepFromAnAbsurdImageStaysDefined) {
    PagerImage image;
    ASSERT_TRUE(SetFreqPLL(image, 15300000, 15300000, 4, -41900.0f, 1));
    EXPECT_EQ(bytes_at(image, kRWordByte, 2), (std::vector<std::uint8_t>{0x00, 0x01}));  // R rounds to 0
    EXPECT_EQ(bytes_at(image, kNWordByte, 3), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFA}));  // 2 × −3
    EXPECT_EQ(image[kIncdByte], 0);  // 100 ÷ −41900 rounds to 0

    const FrequencyDisplay shown = read_freq(image, SynthSettings{4, -41900.0f, 1, {}}, false);
    EXPECT_FALSE(shown.spacing_from_image);  // R word 1: zero divisor in band 4
    EXPECT_EQ(shown.channel_khz, -41900.0f);
    EXPECT_EQ(shown.frequency_text, "-35148252810000");
}

TEST(SetFreqPLL, IncdSaturatesAtAByte) {
    PagerImage image;
    ASSERT_TRUE(SetFreqPLL(image, 93101250, 93101250, 0, 0.2f, 5));  // 100 ÷ 0.2 = 500
    EXPECT_EQ(image[kIncdByte], 255);
}

}  // namespace
}  // namespace pagerprog
