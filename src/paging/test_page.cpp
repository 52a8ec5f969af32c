#include "paging/test_page.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "image/alerts.h"
#include "image/capcode.h"
#include "image/field_map.h"
#include "paging/codewords.h"
#include "paging/numeric_message.h"

namespace pagerprog::paging {

namespace {

// In the order of the window's baud list (codes 1, 2, 3).
constexpr std::array<int, 3> kBaudAtPosition = {2400, 512, 1200};

bool is_paging_baud(int baud) { return baud == 512 || baud == 1200 || baud == 2400; }

std::string seven_digits(std::int64_t address) {
    std::string digits = std::to_string(address);
    return std::string(digits.size() < 7 ? 7 - digits.size() : 0, '0') + digits;
}

// How long the UTF-8 sequence starting at `at` is; 0 when it is not one.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = at + 1; i < at + length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
    return length;
}

// The character at `at` as the user typed it, quoted: a whole UTF-8 sequence,
// never a broken piece of one; a byte that starts no character is named by
// its value.
std::string character_named(std::string_view text, std::size_t at) {
    const std::size_t length = utf8_length(text, at);
    if (length > 0) return "\"" + std::string(text.substr(at, length)) + "\"";
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[at]));
    return std::string("the byte ") + byte;
}

}  // namespace

std::optional<int> image_baud(const PagerImage& image) {
    const int position = baud_position(image);
    if (position < 0) return std::nullopt;
    return kBaudAtPosition[static_cast<std::size_t>(position)];
}

Polarity image_polarity(const PagerImage& image) {
    static const FieldSpec& field = *find_field("pager_signal_polarity");
    return image.get_bits(field.address, field.low_bit, field.width) ? Polarity::Invert : Polarity::Normal;
}

std::string polarity_text(Polarity polarity) { return polarity == Polarity::Normal ? "Normal" : "Invert"; }

std::vector<int> enabled_capcodes(const PagerImage& image) {
    std::vector<int> enabled;
    for (int k = 0; k < kCapcodeCount; ++k)
        if (image.get_bits(capcode_base(k), 7, 1)) enabled.push_back(k);
    return enabled;
}

std::optional<std::string> refusal_of(const TestPageRequest& request) {
    if (request.addresses.empty()) return "No capcode is chosen: there is nobody to page.";
    for (const std::int64_t address : request.addresses)
        if (address < 0 || address > kMaxAddress)
            return "Address " + std::to_string(address) + " is out of range: a pager address is 0 to " +
                   std::to_string(kMaxAddress) + ".";
    if (request.function < 0 || request.function > kMaxFunction) return "The function must be 0 to 3.";
    if (const auto bad = first_non_numeric(request.message))
        return "The message cannot hold " + character_named(request.message, *bad) + ": a numeric pager shows " +
               std::string(kNumericCharacters) + ".";
    if (request.message.size() > kMaxMessageLength)
        return "The message is longer than " + std::to_string(kMaxMessageLength) + " characters.";
    if (!request.baud) return "No baud rate is chosen: choose 512, 1200 or 2400 bit/s.";
    if (!is_paging_baud(*request.baud))
        return "Baud rate " + std::to_string(*request.baud) + " is not one of 512, 1200 and 2400 bit/s.";
    if (request.sample_rate < kMinSampleRate || request.sample_rate > kMaxSampleRate)
        return "The sample rate must be " + std::to_string(kMinSampleRate) + " to " + std::to_string(kMaxSampleRate) +
               " Hz.";
    if (request.repeat < 1 || request.repeat > kMaxRepeat)
        return "The page can be repeated 1 to " + std::to_string(kMaxRepeat) + " times.";
    return std::nullopt;
}

namespace {

std::vector<std::uint32_t> words_of(const TestPageRequest& request) {
    std::vector<Page> pages;
    for (const std::int64_t address : request.addresses)
        pages.push_back({static_cast<std::uint32_t>(address), request.function, request.message});
    return transmission_words(pages);
}

NrzFormat format_of(const TestPageRequest& request) {
    return {request.baud.value_or(1200), request.sample_rate, request.polarity};
}

// Codewords made into audio at a time: four batches, under 2 MB even at
// 192 kHz and 512 bit/s, however many addresses the transmission holds.
constexpr std::size_t kWordsPerPiece = 4 * 17;

}  // namespace

// Counted without making the audio: a page too long for a WAV file is
// refused before any of it is made.
std::uint64_t test_page_sample_count(const TestPageRequest& request) {
    const std::uint64_t silence = static_cast<std::uint64_t>(request.sample_rate) * kLeadMs / 1000;
    const std::uint64_t air = nrz_sample_count(words_of(request).size(), format_of(request));
    return silence + static_cast<std::uint64_t>(request.repeat) * (air + silence);
}

bool stream_test_page(const TestPageRequest& request, const SampleSink& sink) {
    std::vector<std::int16_t> silence;
    append_silence(silence, kLeadMs, request.sample_rate);
    const std::vector<std::uint32_t> words = words_of(request);
    const NrzFormat format = format_of(request);
    std::vector<std::int16_t> piece;
    if (!sink(silence)) return false;
    for (int r = 0; r < request.repeat; ++r) {
        for (std::size_t first = 0; first < words.size(); first += kWordsPerPiece) {
            piece.clear();
            append_nrz_part(piece, words, first, std::min(kWordsPerPiece, words.size() - first), format);
            if (!sink(piece)) return false;
        }
        if (!sink(silence)) return false;
    }
    return true;
}

std::vector<std::int16_t> test_page_samples(const TestPageRequest& request) {
    std::vector<std::int16_t> samples;
    // Room for the whole page at once: grown piece by piece, the samples
    // would be copied over and over into ever larger fresh memory.
    samples.reserve(static_cast<std::size_t>(test_page_sample_count(request)));
    stream_test_page(request, [&samples](std::span<const std::int16_t> piece) {
        samples.insert(samples.end(), piece.begin(), piece.end());
        return true;
    });
    return samples;
}

std::string audio_length_text(std::size_t samples, int sample_rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(samples) / sample_rate);
    return text;
}

std::string describe(const TestPageRequest& request) {
    std::string text = "\"" + request.message + "\" (function " + std::to_string(request.function) + ") to";
    for (std::size_t i = 0; i < request.addresses.size(); ++i)
        text += (i ? ", " : " ") + seven_digits(request.addresses[i]);
    text += " at " + (request.baud ? std::to_string(*request.baud) : std::string("no")) + " bit/s, polarity " +
            polarity_text(request.polarity);
    if (request.repeat > 1) text += ", " + std::to_string(request.repeat) + " times";
    return text;
}

}  // namespace pagerprog::paging
