#pragma once
// Two-level baseband (NRZ) audio of a bit stream, for a transmitter's data or
// modulation input: one level per bit, held for the bit's time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pagerprog::paging {

// Normal follows the paging code's own convention: a binary 1 is the low
// (negative) level and a 0 the high one, so that a modulator that raises the
// carrier with the voltage sends 1 on the lower frequency. Invert swaps them.
enum class Polarity { Normal, Invert };

struct NrzFormat {
    int baud = 1200;
    int sample_rate = 48000;
    Polarity polarity = Polarity::Normal;
};

// Three quarters of full scale: loud enough to set a deviation with, with
// room left for a sound card's filters to ring.
inline constexpr std::int16_t kNrzLevel = 24576;

// Appends the bits of `words`, each most significant bit first. Bit b covers
// samples b * rate / baud (rounded up) up to the next bit's first, so the
// bit clock never drifts whatever the ratio of rate to baud.
void append_nrz(std::vector<std::int16_t>& samples, std::span<const std::uint32_t> words, const NrzFormat& format);

// Appends only the samples of words `first` to `first + count` of `words`,
// exactly as append_nrz places them in the whole: a long transmission is
// made a piece at a time.
void append_nrz_part(std::vector<std::int16_t>& samples, std::span<const std::uint32_t> words, std::size_t first,
                     std::size_t count, const NrzFormat& format);

// How many samples append_nrz makes of `words` codewords.
std::size_t nrz_sample_count(std::size_t words, const NrzFormat& format);

// Appends `ms` milliseconds of the middle level.
void append_silence(std::vector<std::int16_t>& samples, int ms, int sample_rate);

}  // namespace pagerprog::paging
