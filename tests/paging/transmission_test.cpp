// The transmission's layout, its audio and its file, and the test page's
// settings taken from the image.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/capcode.h"
#include "paging/codewords.h"
#include "paging/numeric_message.h"
#include "paging/test_page.h"
#include "paging/transmission.h"
#include "paging/wav_file.h"

namespace pagerprog::paging {
namespace {

constexpr std::uint32_t I = kIdleCodeword;
constexpr std::uint32_t S = kSyncCodeword;
constexpr std::size_t kPreambleWords = 18;

std::vector<std::uint32_t> after_preamble(const std::vector<std::uint32_t>& words) {
    return {words.begin() + kPreambleWords, words.end()};
}

TEST(Transmission, StartsWithReversalsForABatchAndACodeword) {
    const std::vector<Page> none;
    const std::vector<std::uint32_t> words = transmission_words(none);
    ASSERT_GE(words.size(), kPreambleWords);
    for (std::size_t i = 0; i < kPreambleWords; ++i) EXPECT_EQ(words[i], 0xAAAAAAAAu);  // 1010..., 576 bits
    // Nothing to page: one batch of idle codewords.
    EXPECT_EQ(after_preamble(words), std::vector<std::uint32_t>({S, I, I, I, I, I, I, I, I, I, I, I, I, I, I, I, I}));
}

TEST(Transmission, AnAddressGoesIntoItsFrameAndItsMessageFollowsAcrossTheSync) {
    // Address 8 (frame 0) with "1", then address 2097151 (frame 7) with a
    // 40-character message: its 8 codewords run from the last place of the
    // first batch across the sync codeword into the second.
    const std::string forty = "0123456789 U-[]0123456789 U-[]0123456789";
    const std::vector<Page> pages = {{8, 0, "1"}, {2097151, 3, forty}};
    std::vector<std::uint32_t> message;
    for (const std::uint32_t b : numeric_message_bits(forty)) message.push_back(message_codeword(b));
    ASSERT_EQ(message.size(), 8u);

    const std::uint32_t a8 = 0x000026EC;
    const std::uint32_t a_max = 0x7FFFF896;
    const std::uint32_t m1 = 0xC19998B4;
    const std::vector<std::uint32_t> expected = {
        S, a8, m1, I, I, I, I, I, I, I, I, I, I, I, I, a_max, message[0],
        S, message[1], message[2], message[3], message[4], message[5], message[6], message[7], I, I, I, I, I, I, I, I, I,
    };
    EXPECT_EQ(after_preamble(transmission_words(pages)), expected);
}

TEST(Transmission, AnAddressWhoseFrameHasPassedWaitsForTheNextBatch) {
    const std::vector<Page> pages = {{7, 0, ""}, {8, 0, ""}};
    const std::vector<std::uint32_t> words = after_preamble(transmission_words(pages));
    ASSERT_EQ(words.size(), 34u);
    EXPECT_EQ(words[15], 0x00000000u);  // address 7: frame 7, first codeword
    EXPECT_EQ(words[17], S);
    EXPECT_EQ(words[18], 0x000026ECu);  // address 8: frame 0 of the second batch
}

TEST(Transmission, AMessageThatFillsTheLastBatchIsEndedByAnIdleCodewordInAnotherBatch) {
    // Frame 7 holds the address and one message codeword: the batch is full,
    // and only an idle codeword tells a receiver that the message ended.
    const std::vector<Page> pages = {{7, 0, "12345"}};
    const std::vector<std::uint32_t> words = after_preamble(transmission_words(pages));
    ASSERT_EQ(words.size(), 34u);
    EXPECT_EQ(words[16], 0xC261572Cu);
    EXPECT_EQ(words[17], S);
    EXPECT_EQ(words[18], I);
}

TEST(NrzAudio, EachBitHoldsItsLevelForItsShareOfTheSamplesWithoutDrift) {
    // 512 bit/s at 48000 Hz: 93.75 samples a bit. Bit b starts at sample
    // ceil(b * 93.75): 0, 94, 188, 282, 375 (exactly), ...
    const std::vector<std::uint32_t> words = {0xA0000000u};  // 1 0 1 0 0 ...
    std::vector<std::int16_t> normal;
    append_nrz(normal, words, {512, 48000, Polarity::Normal});
    ASSERT_EQ(normal.size(), 3000u);  // 32 bits * 93.75
    EXPECT_EQ(normal[0], -kNrzLevel);   // a 1 is the low level
    EXPECT_EQ(normal[93], -kNrzLevel);
    EXPECT_EQ(normal[94], kNrzLevel);   // a 0 the high one
    EXPECT_EQ(normal[187], kNrzLevel);
    EXPECT_EQ(normal[188], -kNrzLevel);
    EXPECT_EQ(normal[282], kNrzLevel);
    EXPECT_EQ(normal[2999], kNrzLevel);

    std::vector<std::int16_t> inverted;
    append_nrz(inverted, words, {512, 48000, Polarity::Invert});
    ASSERT_EQ(inverted.size(), normal.size());
    for (std::size_t i = 0; i < normal.size(); ++i) ASSERT_EQ(inverted[i], -normal[i]) << i;
}

TEST(NrzAudio, AThousandBatchesAtEveryRateEndOnTheSampleTheBitClockNames) {
    const std::vector<std::uint32_t> words(17000, 0x55555555u);
    for (const int baud : {512, 1200, 2400}) {
        std::vector<std::int16_t> samples;
        append_nrz(samples, words, {baud, 44100, Polarity::Normal});
        const std::uint64_t bits = 17000u * 32u;
        EXPECT_EQ(samples.size(), (bits * 44100 + static_cast<std::uint64_t>(baud) - 1) / static_cast<std::uint64_t>(baud));
    }
}

TEST(WavFile, HeaderAndSamplesAreLittleEndianSixteenBitMono) {
    const std::vector<std::int16_t> samples = {1, -2, 0x1234};
    const std::vector<std::uint8_t> expected = {
        'R', 'I', 'F', 'F', 42, 0, 0, 0, 'W', 'A', 'V', 'E',                      // 36 + 6 data bytes
        'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,                              // PCM, one channel
        0x80, 0xBB, 0, 0, 0x00, 0x77, 0x01, 0,                                    // 48000 Hz, 96000 bytes/s
        2, 0, 16, 0,                                                              // 2 bytes a frame, 16 bits
        'd', 'a', 't', 'a', 6, 0, 0, 0, 0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12,
    };
    EXPECT_EQ(wav_bytes(samples, 48000), expected);
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("pagerprog_wav_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

using WavFileWriting = TempFolder;

TEST_F(WavFileWriting, WritesTheWholeFileAndLeavesNothingElse) {
    const std::vector<std::int16_t> samples(1000, 7);
    const std::string path = (folder_ / "page.wav").string();
    EXPECT_EQ(write_wav_file(path, samples, 8000), std::nullopt);
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, wav_bytes(samples, 8000));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()), 1);
}

TEST_F(WavFileWriting, AFolderThatDoesNotExistIsReportedAndNothingIsWritten) {
    const std::vector<std::int16_t> samples(10, 0);
    const auto why = write_wav_file((folder_ / "missing" / "page.wav").string(), samples, 8000);
    ASSERT_TRUE(why.has_value());
    EXPECT_FALSE(why->empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST(TestPageSettings, BaudPolarityAndEnabledCapcodesComeFromTheImage) {
    PagerImage image;
    EXPECT_EQ(image_baud(image), std::nullopt);  // code 0: no rate chosen
    image[0x1F] = 0x10;
    EXPECT_EQ(image_baud(image), 2400);
    image[0x1F] = 0xEF;  // code 2 with every other bit set
    EXPECT_EQ(image_baud(image), 512);
    image[0x1F] = 0x30;
    EXPECT_EQ(image_baud(image), 1200);

    EXPECT_EQ(image_polarity(image), Polarity::Normal);
    image[0x1E] = 0x7F;
    EXPECT_EQ(image_polarity(image), Polarity::Normal);
    image[0x1E] = 0x80;
    EXPECT_EQ(image_polarity(image), Polarity::Invert);

    EXPECT_TRUE(enabled_capcodes(image).empty());
    image[0x0C] = 0x80;
    image[0x14] = 0x9F;
    EXPECT_EQ(enabled_capcodes(image), std::vector<int>({1, 3}));
}

struct RefusalCase {
    const char* what;
    TestPageRequest request;
    const char* refusal;  // nullptr: accepted
};

TestPageRequest valid() { return {{1234567}, 0, "123", 1200, Polarity::Normal, 48000, 1}; }

TestPageRequest with(auto change) {
    TestPageRequest r = valid();
    change(r);
    return r;
}

TEST(TestPageRequests, OnlyAPageEveryPagerCanTakeIsMade) {
    const std::vector<RefusalCase> cases = {
        {"valid", valid(), nullptr},
        {"edges", with([](auto& r) { r.addresses = {0, 2097151}; r.function = 3; r.message = ""; r.baud = 512; }), nullptr},
        {"no capcode", with([](auto& r) { r.addresses.clear(); }), "No capcode is chosen: there is nobody to page."},
        {"address", with([](auto& r) { r.addresses = {8, 2097152}; }),
         "Address 2097152 is out of range: a pager address is 0 to 2097151."},
        {"negative", with([](auto& r) { r.addresses = {-1}; }),
         "Address -1 is out of range: a pager address is 0 to 2097151."},
        {"letter", with([](auto& r) { r.message = "12A"; }),
         "The message cannot hold \"A\": a numeric pager shows 0-9, space, U, -, [ and ]."},
        {"no baud", with([](auto& r) { r.baud.reset(); }), "No baud rate is chosen: choose 512, 1200 or 2400 bit/s."},
        {"odd baud", with([](auto& r) { r.baud = 9600; }), "Baud rate 9600 is not one of 512, 1200 and 2400 bit/s."},
        {"function", with([](auto& r) { r.function = 4; }), "The function must be 0 to 3."},
        {"rate", with([](auto& r) { r.sample_rate = 7999; }), "The sample rate must be 8000 to 192000 Hz."},
        {"repeat", with([](auto& r) { r.repeat = 0; }), "The page can be repeated 1 to 20 times."},
        {"long", with([](auto& r) { r.message = std::string(1001, '1'); }),
         "The message is longer than 1000 characters."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto refusal = refusal_of(c.request);
        if (c.refusal)
            EXPECT_EQ(refusal, std::string(c.refusal));
        else
            EXPECT_EQ(refusal, std::nullopt);
    }
}

TEST(TestPageRequests, TheAudioIsSilenceTheTransmissionsAndSilence) {
    TestPageRequest request = valid();
    request.repeat = 2;
    request.sample_rate = 8000;
    const std::vector<std::int16_t> samples = test_page_samples(request);
    const std::vector<Page> pages = {{1234567, 0, "123"}};
    const std::size_t air = (transmission_words(pages).size() * 32 * 8000 + 1199) / 1200;
    const std::size_t lead = 8000 * kLeadMs / 1000;
    ASSERT_EQ(samples.size(), 3 * lead + 2 * air);
    for (std::size_t i = 0; i < lead; ++i) ASSERT_EQ(samples[i], 0) << i;
    EXPECT_EQ(samples[lead], -kNrzLevel);  // the preamble's first 1
    for (std::size_t i = lead + air; i < 2 * lead + air; ++i) ASSERT_EQ(samples[i], 0) << i;
    EXPECT_EQ(samples[2 * lead + air], -kNrzLevel);
    EXPECT_EQ(samples.back(), 0);
    EXPECT_EQ(audio_length_text(10640, 8000), "1.33 s");
}

// The RIFF sizes are 32 bits: the largest audio that fits has its chunk size
// at 0xFFFFFFFF; one sample more is refused, never written with sizes that wrap.
TEST(WavFile, TheLargestAudioFitsAndOneSampleMoreIsRefused) {
    const std::uint64_t largest = kLargestWavData / 2;
    const auto header = wav_header(largest, 8000);
    ASSERT_TRUE(header.has_value());
    const auto le32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>((*header)[at]) | static_cast<std::uint32_t>((*header)[at + 1]) << 8 |
               static_cast<std::uint32_t>((*header)[at + 2]) << 16 | static_cast<std::uint32_t>((*header)[at + 3]) << 24;
    };
    EXPECT_EQ(le32(4), 0xFFFFFFFFu - 1);  // 36 + 2 * largest, largest being odd-halved
    EXPECT_EQ(le32(40), static_cast<std::uint32_t>(2 * largest));
    EXPECT_EQ(wav_header(largest + 1, 8000), std::nullopt);
    EXPECT_EQ(wav_header(std::uint64_t{1} << 40, 8000), std::nullopt);
}

// The streamed audio is the whole audio, piece for piece, and its count is
// known before any of it is made.
TEST(TestPageAudio, StreamedAndCountedAsMadeWhole) {
    TestPageRequest request;
    request.addresses = {1234, 8};
    request.message = "0123";
    request.baud = 512;
    request.sample_rate = 22050;
    request.repeat = 3;
    const std::vector<std::int16_t> whole = test_page_samples(request);
    std::vector<std::int16_t> streamed;
    int pieces = 0;
    ASSERT_TRUE(stream_test_page(request, [&](std::span<const std::int16_t> piece) {
        streamed.insert(streamed.end(), piece.begin(), piece.end());
        ++pieces;
        return true;
    }));
    EXPECT_EQ(streamed, whole);
    EXPECT_EQ(pieces, 1 + 2 * 3);
    EXPECT_EQ(test_page_sample_count(request), whole.size());
}

// However many addresses a page holds, its audio is made a few batches at a
// time (a page of 200 long messages once built gigabytes): no piece holds
// more than 68 codewords, and the pieces joined are the transmission made
// whole by append_nrz, bit clock and all.
TEST(TestPageAudio, ManyAddressesAreMadeAFewBatchesAtATime) {
    TestPageRequest request;
    for (int a = 0; a < 200; ++a) request.addresses.push_back(1000 + 7 * a);
    request.message = std::string(100, '5');
    request.baud = 512;
    request.sample_rate = 8000;
    request.repeat = 2;
    ASSERT_EQ(refusal_of(request), std::nullopt);
    std::vector<Page> pages;
    for (const std::int64_t a : request.addresses)
        pages.push_back({static_cast<std::uint32_t>(a), request.function, request.message});
    const std::vector<std::uint32_t> words = transmission_words(pages);
    ASSERT_GT(words.size(), 40u * 68u);
    const NrzFormat format{512, 8000, request.polarity};
    std::vector<std::int16_t> air;
    append_nrz(air, words, format);

    std::vector<std::vector<std::int16_t>> pieces;
    ASSERT_TRUE(stream_test_page(request, [&](std::span<const std::int16_t> piece) {
        pieces.emplace_back(piece.begin(), piece.end());
        return true;
    }));
    std::size_t largest = 0;
    for (const auto& piece : pieces) largest = std::max(largest, piece.size());
    EXPECT_LE(largest, nrz_sample_count(68, format) + 1);
    EXPECT_LT(largest * 40, air.size());

    const std::vector<std::int16_t>& silence = pieces.front();
    ASSERT_FALSE(silence.empty());
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](std::int16_t v) { return v == 0; }));
    std::vector<std::int16_t> expected = silence;
    for (int r = 0; r < request.repeat; ++r) {
        expected.insert(expected.end(), air.begin(), air.end());
        expected.insert(expected.end(), silence.begin(), silence.end());
    }
    std::vector<std::int16_t> joined;
    for (const auto& piece : pieces) joined.insert(joined.end(), piece.begin(), piece.end());
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(test_page_sample_count(request), joined.size());
}

TEST(TestPageRefusal, NamesACharacterWholeNeverABrokenByte) {
    TestPageRequest request;
    request.addresses = {1};
    request.baud = 1200;
    for (const auto& [message, named] : {std::pair<std::string, std::string>{"12\xC3\xA9", "\"\xC3\xA9\""},
                                         {"1\xE2\x82\xAC", "\"\xE2\x82\xAC\""},
                                         {"1\xFF", "the byte 0xFF"},
                                         {"1\xC3", "the byte 0xC3"}}) {
        request.message = message;
        EXPECT_EQ(refusal_of(request),
                  "The message cannot hold " + named + ": a numeric pager shows 0-9, space, U, -, [ and ].");
    }
}

}  // namespace
}  // namespace pagerprog::paging
