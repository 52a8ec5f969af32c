#pragma once
// 16-bit mono PCM WAV files.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/output_file.h"

namespace pagerprog::paging {

inline constexpr int kWavHeaderSize = 44;
// The RIFF sizes are 32 bits: the chunk size counts 36 header bytes and the
// samples, so no more sample bytes than this fit (just under 4 GiB). A
// larger page is refused rather than written with sizes that wrap.
inline constexpr std::uint64_t kLargestWavData = 0xFFFFFFFFull - 36;

// The 44 header bytes for `sample_count` samples; nothing when they do not fit.
std::optional<std::vector<std::uint8_t>> wav_header(std::uint64_t sample_count, int sample_rate);

// The whole file: the RIFF header and the samples, little-endian.
std::vector<std::uint8_t> wav_bytes(std::span<const std::int16_t> samples, int sample_rate);

// A WAV file written a piece at a time through files/output_file.h: "-" is
// the standard output and a FIFO is written into; a regular file is replaced
// only once the new one is complete on disk, and only when it is a WAV file
// or empty (unless forced); anything else is refused.
class WavWriter {
public:
    // The reason when the file cannot be begun.
    std::optional<std::string> open(const std::string& path, std::uint64_t sample_count, int sample_rate, bool force);
    std::optional<std::string> add(std::span<const std::int16_t> samples);
    std::optional<std::string> finish();

private:
    OutputFile file_;
    std::vector<std::uint8_t> piece_;  // one piece's bytes, its memory kept for the next
};

// Writes `samples` whole as above. Returns why it failed, or nothing on success.
std::optional<std::string> write_wav_file(const std::string& path, std::span<const std::int16_t> samples,
                                          int sample_rate, bool force = false);

// The refusal of a page too long for one WAV file.
std::string too_long_for_wav_text(std::uint64_t sample_count);

}  // namespace pagerprog::paging
