#include "paging/wav_file.h"

#include <bit>
#include <cstring>
#include <string_view>

namespace pagerprog::paging {

namespace {

constexpr std::uint64_t kBytesPerSample = 2;

// Writes little-endian values and tags into a buffer sized beforehand.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void text(std::string_view tag) {
        for (const char c : tag) out_[at_++] = static_cast<std::uint8_t>(c);
    }
    void le(std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out_[at_++] = static_cast<std::uint8_t>(value >> (8 * i));
    }

private:
    std::vector<std::uint8_t>& out_;
    std::size_t at_ = 0;
};

bool is_wav(std::span<const std::uint8_t> head) {
    return head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "WAVE", 4) == 0;
}

OutputRules wav_rules(bool force) {
    OutputRules rules;
    rules.streams = true;
    rules.holds_ours = is_wav;
    rules.head_size = 12;
    rules.what_it_holds = "a WAV file";
    rules.force = force;
    return rules;
}

// Appends the samples' bytes where they are to go: a whole page's audio is
// copied once, not made apart and copied again behind the header.
void append_little_endian(std::vector<std::uint8_t>& bytes, std::span<const std::int16_t> samples) {
    const std::size_t start = bytes.size();
    bytes.resize(start + samples.size() * kBytesPerSample);
    std::uint8_t* to = bytes.data() + start;
    if constexpr (std::endian::native == std::endian::little) {
        if (!samples.empty()) std::memcpy(to, samples.data(), samples.size() * kBytesPerSample);
    } else {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            to[2 * i] = static_cast<std::uint8_t>(samples[i]);
            to[2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(samples[i]) >> 8);
        }
    }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> wav_header(std::uint64_t sample_count, int sample_rate) {
    constexpr std::uint32_t kChannels = 1;
    if (sample_count > kLargestWavData / kBytesPerSample) return std::nullopt;
    const auto data_size = static_cast<std::uint32_t>(sample_count * kBytesPerSample);
    const auto rate = static_cast<std::uint32_t>(sample_rate);
    std::vector<std::uint8_t> out(kWavHeaderSize);
    ByteWriter w(out);
    w.text("RIFF");
    w.le(36 + data_size, 4);
    w.text("WAVE");
    w.text("fmt ");
    w.le(16, 4);  // size of the format block
    w.le(1, 2);   // PCM
    w.le(kChannels, 2);
    w.le(rate, 4);
    w.le(rate * kChannels * kBytesPerSample, 4);
    w.le(kChannels * kBytesPerSample, 2);
    w.le(8 * kBytesPerSample, 2);
    w.text("data");
    w.le(data_size, 4);
    return out;
}

std::vector<std::uint8_t> wav_bytes(std::span<const std::int16_t> samples, int sample_rate) {
    std::vector<std::uint8_t> out = wav_header(samples.size(), sample_rate).value();
    out.reserve(out.size() + samples.size() * kBytesPerSample);
    append_little_endian(out, samples);
    return out;
}

std::string too_long_for_wav_text(std::uint64_t sample_count) {
    return "The audio would be " + std::to_string(sample_count * kBytesPerSample) +
           " bytes, more than a WAV file can hold (4 GiB): send fewer addresses, a shorter message or fewer repeats.";
}

std::optional<std::string> WavWriter::open(const std::string& path, std::uint64_t sample_count, int sample_rate,
                                           bool force) {
    const auto header = wav_header(sample_count, sample_rate);
    if (!header) return too_long_for_wav_text(sample_count);
    if (auto why = file_.open(path, wav_rules(force))) return why;
    return file_.write(*header);
}

std::optional<std::string> WavWriter::add(std::span<const std::int16_t> samples) {
    piece_.clear();
    append_little_endian(piece_, samples);
    return file_.write(piece_);
}

std::optional<std::string> WavWriter::finish() { return file_.finish(); }

std::optional<std::string> write_wav_file(const std::string& path, std::span<const std::int16_t> samples,
                                          int sample_rate, bool force) {
    WavWriter wav;
    if (auto why = wav.open(path, samples.size(), sample_rate, force)) return why;
    if (auto why = wav.add(samples)) return why;
    return wav.finish();
}

}  // namespace pagerprog::paging
