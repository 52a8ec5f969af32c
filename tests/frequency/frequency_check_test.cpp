#include <gtest/gtest.h>

#include <string>

#include "frequency/bands.h"
#include "frequency/frequency_check.h"
#include "frequency/set_freq_pll.h"
#include "image/default_image.h"

namespace pagerprog {
namespace {

const std::string kSpacingError(msg::kChannelSpacingError);
const std::string kBand0Range = "Frequency setting error(92900000 < = Frequency < =93200000 )";
const std::string kBand4Range = "Frequency setting error(13700000 < = Frequency < =17500000 )";
const std::string kBand5Range = "Frequency setting error(13000000 < = Frequency < =18000000 )";

constexpr auto kAccepted = FrequencyVerdict::Accepted;
constexpr auto kRefused = FrequencyVerdict::Refused;

struct CheckRow {
    std::string name;
    int band;
    SpacingLists lists;
    float channel_khz;  // before the check
    std::string text;
    FrequencyVerdict verdict;
    std::int32_t frequency;  // 0 unless accepted
    float new_khz;           // channel_khz after the check, refused or not
    std::string message;     // empty unless refused
};

class FrequencyCheckCases : public ::testing::TestWithParam<CheckRow> {};

TEST_P(FrequencyCheckCases, AcceptsOrRefuses) {
    const CheckRow& row = GetParam();
    const FrequencyCheck check = check_frequency(row.text, SynthSettings{row.band, row.channel_khz, 1, row.lists});
    EXPECT_EQ(check.verdict, row.verdict);
    EXPECT_EQ(check.channel_khz, row.new_khz);
    EXPECT_EQ(check.frequency, row.frequency);
    EXPECT_EQ(check.message, row.message);
}

constexpr SpacingLists kCbo1k25{0, 0};
constexpr SpacingLists kCbo6k25{1, 0};
constexpr SpacingLists kCboAuto{2, 0};
constexpr SpacingLists kCombo5k{1, 0};
constexpr SpacingLists kCombo6k25{1, 1};
constexpr SpacingLists kComboAuto{1, 2};
constexpr SpacingLists kNoLists{};

INSTANTIATE_TEST_SUITE_P(
    Cases, FrequencyCheckCases,
    ::testing::Values(
        CheckRow{"Empty", 0, kNoLists, 12.5f, "", FrequencyVerdict::Empty, 0, 12.5f, ""},
        // Band 0: inclusive limits read from the list text, default step 12.5 kHz.
        CheckRow{"Band0Lowest", 0, kNoLists, 12.5f, "92900000", kAccepted, 92900000, 12.5f, ""},
        CheckRow{"Band0Highest", 0, kNoLists, 12.5f, "93200000", kAccepted, 93200000, 12.5f, ""},
        CheckRow{"Band0BelowLowest", 0, kNoLists, 12.5f, "92899999", kRefused, 0, 12.5f, kBand0Range},
        CheckRow{"Band0AboveHighest", 0, kNoLists, 12.5f, "93200001", kRefused, 0, 12.5f, kBand0Range},
        CheckRow{"Band0OffRaster", 0, kNoLists, 12.5f, "93100625", kRefused, 0, 12.5f, kSpacingError},
        // A tie goes to the even neighbour: 93200000.5 stays inside the band
        // (and is then off the raster), 93200001.5 leaves it.
        CheckRow{"Band0TieToEvenInside", 0, kNoLists, 12.5f, "93200000.5", kRefused, 0, 12.5f, kSpacingError},
        CheckRow{"Band0TieToEvenOutside", 0, kNoLists, 12.5f, "93200001.5", kRefused, 0, 12.5f, kBand0Range},
        CheckRow{"Band1Default", 1, kNoLists, 12.5f, "86825000", kAccepted, 86825000, 12.5f, ""},
        CheckRow{"Band1Lowest", 1, kNoLists, 12.5f, "86000000", kAccepted, 86000000, 12.5f, ""},
        CheckRow{"Band1Highest", 1, kNoLists, 12.5f, "87200000", kAccepted, 87200000, 12.5f, ""},
        CheckRow{"Band1AboveHighest", 1, kNoLists, 12.5f, "87200001", kRefused, 0, 12.5f,
                 "Frequency setting error(86000000 < = Frequency < =87200000 )"},
        // Band 3 keeps the step of an image read at 6.25 kHz.
        CheckRow{"Band3KeepsReadStep", 3, kNoLists, 6.25f, "28500625", kAccepted, 28500625, 6.25f, ""},
        CheckRow{"Band3DefaultStepRefuses", 3, kNoLists, 12.5f, "28500625", kRefused, 0, 12.5f, kSpacingError},
        CheckRow{"Band3BelowLowest", 3, kNoLists, 12.5f, "27799999", kRefused, 0, 12.5f,
                 "Frequency setting error(27800000 < = Frequency < =28600000 )"},
        // Band 2 always chooses: widest step first.
        CheckRow{"Band2At12k5", 2, kNoLists, 6.25f, "45400000", kAccepted, 45400000, 12.5f, ""},
        CheckRow{"Band2At10k", 2, kNoLists, 12.5f, "45401000", kAccepted, 45401000, 10.0f, ""},
        CheckRow{"Band2At6k25", 2, kNoLists, 12.5f, "45400625", kAccepted, 45400625, 6.25f, ""},
        CheckRow{"Band2Refused", 2, kNoLists, 12.5f, "45400250", kRefused, 0, 12.5f, kSpacingError},
        CheckRow{"Band2Lowest", 2, kNoLists, 12.5f, "40000000", kAccepted, 40000000, 12.5f, ""},
        CheckRow{"Band2Highest", 2, kNoLists, 12.5f, "49900000", kAccepted, 49900000, 12.5f, ""},
        // Band 4 by cboChannel.
        CheckRow{"Band4AutoAt6k25", 4, kCboAuto, 1.25f, "15300000", kAccepted, 15300000, 6.25f, ""},
        CheckRow{"Band4AutoAt1k25", 4, kCboAuto, 6.25f, "15300125", kAccepted, 15300125, 1.25f, ""},
        CheckRow{"Band4AutoRefusedKeepsStep", 4, kCboAuto, 6.25f, "15300010", kRefused, 0, 6.25f, kSpacingError},
        CheckRow{"Band4Fixed1k25RefusedSetsStep", 4, kCbo1k25, 6.25f, "15300010", kRefused, 0, 1.25f, kSpacingError},
        CheckRow{"Band4Fixed6k25RefusedSetsStep", 4, kCbo6k25, 1.25f, "15300125", kRefused, 0, 6.25f, kSpacingError},
        CheckRow{"Band4Fixed1k25", 4, kCbo1k25, 6.25f, "15300125", kAccepted, 15300125, 1.25f, ""},
        CheckRow{"Band4Lowest", 4, kCbo1k25, 6.25f, "13700000", kAccepted, 13700000, 1.25f, ""},
        CheckRow{"Band4Highest", 4, kCbo6k25, 6.25f, "17500000", kAccepted, 17500000, 6.25f, ""},
        CheckRow{"Band4AboveHighest", 4, kCbo6k25, 6.25f, "17500001", kRefused, 0, 6.25f, kBand4Range},
        CheckRow{"Band4NoPositionNoTest", 4, SpacingLists{kNoPosition, 0}, 6.25f, "15300010", kAccepted, 15300010, 6.25f, ""},
        CheckRow{"Band4ExponentForm", 4, kCboAuto, 1.25f, "1.53E7", kAccepted, 15300000, 6.25f, ""},
        // Band 5 by Combo1: "5KHz" is a 5 kHz raster on a 2.5 kHz step.
        CheckRow{"Band5FiveKRefused", 5, kCombo5k, 6.25f, "15300250", kRefused, 0, 2.5f, kSpacingError},
        CheckRow{"Band5FiveK", 5, kCombo5k, 6.25f, "15300500", kAccepted, 15300500, 2.5f, ""},
        CheckRow{"Band5AutoAt2k5", 5, kComboAuto, 6.25f, "15300250", kAccepted, 15300250, 2.5f, ""},
        CheckRow{"Band5AutoAt12k5", 5, kComboAuto, 2.5f, "15300000", kAccepted, 15300000, 12.5f, ""},
        CheckRow{"Band5AutoAt6k25", 5, kComboAuto, 2.5f, "15300625", kAccepted, 15300625, 6.25f, ""},
        CheckRow{"Band5Fixed6k25", 5, kCombo6k25, 2.5f, "15300625", kAccepted, 15300625, 6.25f, ""},
        CheckRow{"Band5Lowest", 5, kComboAuto, 2.5f, "13000000", kAccepted, 13000000, 12.5f, ""},
        CheckRow{"Band5Highest", 5, kComboAuto, 2.5f, "18000000", kAccepted, 18000000, 12.5f, ""},
        CheckRow{"Band5BelowLowest", 5, kComboAuto, 2.5f, "12999999", kRefused, 0, 2.5f, kBand5Range},
        CheckRow{"Band5AboveHighest", 5, kComboAuto, 2.5f, "18000001", kRefused, 0, 2.5f, kBand5Range},
        // Text that is no number, or does not fit 32 bits, meets the range message.
        CheckRow{"Letters", 4, kCboAuto, 6.25f, "abc", kRefused, 0, 6.25f, kBand4Range},
        CheckRow{"HugeExponent", 4, kCboAuto, 6.25f, "9E+99", kRefused, 0, 6.25f, kBand4Range},
        CheckRow{"Overflowing", 4, kCboAuto, 6.25f, "1E999", kRefused, 0, 6.25f, kBand4Range},
        CheckRow{"Beyond32Bits", 4, kCboAuto, 6.25f, "2147483648", kRefused, 0, 6.25f, kBand4Range},
        CheckRow{"Negative", 4, kCboAuto, 6.25f, "-15300000", kRefused, 0, 6.25f, kBand4Range},
        CheckRow{"Blank", 4, kCboAuto, 6.25f, " ", kRefused, 0, 6.25f, kBand4Range},
        // No band chosen: the empty list text gives the limits 0 to 0.
        CheckRow{"NoBand", kNoBand, kNoLists, 12.5f, "15300000", kRefused, 0, 12.5f,
                 "Frequency setting error(00000 < = Frequency < =00000 )"},
        // A step that rounds to 0 Hz (an absurd image) lays no raster.
        CheckRow{"ZeroStepBand0", 0, kNoLists, 0.0f, "93101250", kRefused, 0, 0.0f, kSpacingError},
        CheckRow{"ZeroStepBand4NoPosition", 4, SpacingLists{kNoPosition, 0}, 0.0f, "15300000", kRefused, 0, 0.0f,
                 kSpacingError}),
    [](const auto& info) { return info.param.name; });

TEST(FrequencyCheck, RangeMessageComesFromTheListText) {
    EXPECT_EQ(range_message(band_list_text(0)), kBand0Range);
    EXPECT_EQ(range_message(band_list_text(5)), kBand5Range);
    EXPECT_EQ(range_message("12"), "Frequency setting error(1200000 < = Frequency < =00000 )");
}

struct NumberRow {
    std::string text;
    bool is_number;
};

class ReadsAsNumber : public ::testing::TestWithParam<NumberRow> {};

TEST_P(ReadsAsNumber, FollowsTheNumericTest) {
    const NumberRow& row = GetParam();
    EXPECT_EQ(reads_as_number(row.text), row.is_number) << '"' << row.text << '"';
    EXPECT_EQ(frequency_text_needs_warning(row.text), !row.text.empty() && !row.is_number);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadsAsNumber,
    ::testing::Values(NumberRow{"15300000", true}, NumberRow{" 153 ", true}, NumberRow{"+1", true},
                      NumberRow{"-1", true}, NumberRow{"1.5", true}, NumberRow{".5", true}, NumberRow{"5.", true},
                      NumberRow{"9E+99", true}, NumberRow{"1e5", true}, NumberRow{"", false}, NumberRow{".", false},
                      NumberRow{"-", false}, NumberRow{"1e", false}, NumberRow{"abc", false},
                      NumberRow{"1530000a", false}, NumberRow{"&H10", false}, NumberRow{"1,000", false},
                      NumberRow{"$5", false}, NumberRow{"1 5", false}));

TEST(EnterFrequency, AcceptedEntryWritesTheSynthesizer) {
    PagerImage image = default_image();
    const SynthSettings band4{4, 6.25f, 1, kCbo1k25};
    const FrequencyCheck check = enter_frequency(image, "15300000", band4);
    ASSERT_TRUE(check.accepted());

    PagerImage expected = default_image();
    ASSERT_TRUE(SetFreqPLL(expected, 15300000, 15300000, 4, 1.25f, 1));
    EXPECT_EQ(image, expected);
}

TEST(EnterFrequency, RefusedEntryLeavesTheImage) {
    for (const char* text : {"15300010", "99999999", "abc", ""}) {
        PagerImage image = default_image();
        EXPECT_FALSE(enter_frequency(image, text, SynthSettings{4, 6.25f, 1, kCbo1k25}).accepted()) << text;
        EXPECT_EQ(image, default_image()) << text;
    }
}

}  // namespace
}  // namespace pagerprog
