#pragma once
// Tuning a pager: the receive frequency and the step become the synthesizer
// bytes of the image (0x03 and 0x30 to 0x3D).
//
// The synthesizer runs 21.4 MHz below the receive frequency: N × step equals
// the receive frequency minus 21 400 000 Hz. Three layouts, chosen by band:
//
//   address    bands 0-3 / none        band 4                 band 5
//   0x03       not written             0                      R word bits 23-16
//   0x30-0x36  first seven decimal digits of the frequency, one per byte
//   0x37       INCD = 100 / channel_khz, nearest byte (ties to even)
//   0x38-0x3A  N                       2 × N                  64 × N
//   0x3B       0                       151                    23
//   0x3C-0x3D  R                       16 × R + 1             128 × R + 8 (low 16 bits)
//
// Words are stored high byte first. With S the step in hertz,
// nearest(channel_khz × 1000), ties to even:
//
//   bands 0-3: R = nearest(pll_mutl × 12800000 ÷ S)  N = nearest((F × 10 − 21400000) ÷ S)
//   band 4:    R = nearest(20950000 ÷ S ÷ 8)        N = nearest(T × 10 − 21400000) div S
//   band 5:    R = 5237500 div S                    N = nearest(T × 10 − 21400000) div S
//
// F is the frequency argument, T the frequency box's value; div truncates.

#include <cstdint>
#include <optional>

#include "image/pager_image.h"

namespace pagerprog {

constexpr int kSynthR2Byte = 0x03;          // band 5: R word bits 23-16
constexpr int kFrequencyDigitsByte = 0x30;  // seven bytes
constexpr int kIncdByte = 0x37;
constexpr int kNWordByte = 0x38;            // three bytes
constexpr int kBandMarkerByte = 0x3B;
constexpr int kRWordByte = 0x3C;            // two bytes
constexpr double kSynthOffsetHz = 21400000.0;
constexpr double kReference12M8Hz = 12800000.0;   // bands 0 to 3
constexpr double kReference20M95Hz = 20950000.0;  // bands 4 and 5

// The step S in hertz, nearest(channel_khz × 1000) with ties to even; nullopt
// when it is 0 or beyond 32 bits, since no raster can be laid on such a step
// (only an image with an absurd R word can leave `channel_khz` there).
std::optional<std::int32_t> synth_step_hz(float channel_khz);

// Writes the synthesizer bytes of `band` for the receive frequency `frequency`
// (10-Hz units, already checked by the caller). `box_value` is the frequency
// box's text read as a number (10-Hz units): bands 4 and 5 take their N word
// from it, bands 0 to 3 from `frequency`; the callers normally pass the same
// value twice. Nothing else of the image is touched.
//
// Returns false, and writes nothing at all, when the step is unusable (see
// synth_step_hz) or a divider would not fit 32-bit arithmetic; checked input
// never meets either. Divider words are stored as their low 24 or 16 bits; an
// INCD beyond a byte (a step below 0.4 kHz) is held at 255.
bool SetFreqPLL(PagerImage& image, std::int32_t frequency, double box_value, int band, float channel_khz,
                std::uint8_t pll_mutl);

}  // namespace pagerprog
