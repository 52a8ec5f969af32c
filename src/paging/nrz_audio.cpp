#include "paging/nrz_audio.h"

#include <algorithm>

namespace pagerprog::paging {

namespace {

// First sample of bit b, counted from the start of the stream.
std::size_t first_sample_of(std::uint64_t bit, const NrzFormat& format) {
    const auto rate = static_cast<std::uint64_t>(format.sample_rate);
    const auto baud = static_cast<std::uint64_t>(format.baud);
    return static_cast<std::size_t>((bit * rate + baud - 1) / baud);
}

std::int16_t level_of(bool one, Polarity polarity) {
    const bool high = (polarity == Polarity::Normal) ? !one : one;
    return high ? kNrzLevel : static_cast<std::int16_t>(-kNrzLevel);
}

}  // namespace

void append_nrz(std::vector<std::int16_t>& samples, std::span<const std::uint32_t> words, const NrzFormat& format) {
    append_nrz_part(samples, words, 0, words.size(), format);
}

void append_nrz_part(std::vector<std::int16_t>& samples, std::span<const std::uint32_t> words, std::size_t first,
                     std::size_t count, const NrzFormat& format) {
    // Bit positions count from the transmission's start, so the pieces join
    // with no drift of the bit clock.
    const std::uint64_t first_bit = std::uint64_t{first} * 32u;
    const std::uint64_t end_bit = std::uint64_t{first + count} * 32u;
    const std::size_t start = samples.size();
    const std::size_t offset = first_sample_of(first_bit, format);
    samples.resize(start + first_sample_of(end_bit, format) - offset);
    std::size_t from = start;
    for (std::uint64_t b = first_bit; b < end_bit; ++b) {
        const bool one = (words[b / 32] >> (31 - b % 32)) & 1u;
        const std::size_t to = start + first_sample_of(b + 1, format) - offset;
        std::fill(samples.begin() + static_cast<std::ptrdiff_t>(from), samples.begin() + static_cast<std::ptrdiff_t>(to),
                  level_of(one, format.polarity));
        from = to;
    }
}

std::size_t nrz_sample_count(std::size_t words, const NrzFormat& format) {
    return first_sample_of(std::uint64_t{words} * 32u, format);
}

void append_silence(std::vector<std::int16_t>& samples, int ms, int sample_rate) {
    samples.resize(samples.size() + static_cast<std::size_t>(static_cast<std::int64_t>(sample_rate) * ms / 1000), 0);
}

}  // namespace pagerprog::paging
