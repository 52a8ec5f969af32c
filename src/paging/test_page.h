#pragma once
// The test page: a numeric page to the pager's own capcodes at its own baud
// rate and polarity, as audio for a transmitter. What the window's dialog and
// the command line share: the settings read from the image, the checks a
// page must pass and the audio.

#include <cstdint>
#include <functional>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "image/pager_image.h"
#include "paging/nrz_audio.h"
#include "paging/transmission.h"

namespace pagerprog::paging {

inline constexpr int kDefaultSampleRate = 48000;
inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 192000;
inline constexpr int kMaxRepeat = 20;
inline constexpr std::size_t kMaxMessageLength = 1000;
// Silence before, between and after the transmissions.
inline constexpr int kLeadMs = 200;

// The over-the-air rate the image names (byte 0x1F bits 5-4: 1 = 2400,
// 2 = 512, 3 = 1200 bit/s); nothing when no rate is chosen.
std::optional<int> image_baud(const PagerImage& image);
// Byte 0x1E bit 7: 0 "Normal", 1 "Invert".
Polarity image_polarity(const PagerImage& image);
std::string polarity_text(Polarity polarity);
// The capcodes (0 to 3) whose enable flag is set, in order.
std::vector<int> enabled_capcodes(const PagerImage& image);

struct TestPageRequest {
    std::vector<std::int64_t> addresses;  // as asked for; checked against 0 to 2097151
    int function = 0;
    std::string message;
    std::optional<int> baud;
    Polarity polarity = Polarity::Normal;
    int sample_rate = kDefaultSampleRate;
    int repeat = 1;
};

// Why the page cannot be sent, in the technician's words; nothing when it can.
std::optional<std::string> refusal_of(const TestPageRequest& request);

// The audio of a request that passed `refusal_of`: silence, the transmission
// (`repeat` times, silence between), silence.
std::vector<std::int16_t> test_page_samples(const TestPageRequest& request);

// The same audio a piece at a time, so that a long page (many addresses,
// many repeats) is never held whole in memory; stops when `sink` says false.
using SampleSink = std::function<bool(std::span<const std::int16_t>)>;
bool stream_test_page(const TestPageRequest& request, const SampleSink& sink);
// How many samples that audio has.
std::uint64_t test_page_sample_count(const TestPageRequest& request);

// The length of the audio: "1.33 s".
std::string audio_length_text(std::size_t samples, int sample_rate);

// One line for logs and the command line:
// "0001234" (function 0) to 0001234, 0001235 at 1200 bit/s, polarity Normal
std::string describe(const TestPageRequest& request);

}  // namespace pagerprog::paging
