#pragma once
// The machine's sound output, behind an interface so the test page dialog can
// be driven without a sound card.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pagerprog {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Why nothing can be played here ("no sound output"), or nothing when it can.
    virtual std::optional<std::string> unavailable() const = 0;
    // Starts playing 16-bit mono samples and returns at once; a new call
    // stops what is still playing. Returns why it cannot play, or nothing.
    virtual std::optional<std::string> play(std::vector<std::int16_t> samples, int sample_rate) = 0;
};

// The machine's sound output through ALSA (libasound2, which also reaches
// PulseAudio and PipeWire through its default device). The library is loaded
// when the sound output is first asked, not at start-up, and a machine
// without it still runs everything but Play, which then says what to install.
std::unique_ptr<SoundOutput> system_sound_output();

// The same through the ALSA library of this file name (tests name one that
// is missing).
std::unique_ptr<SoundOutput> alsa_sound_output(std::string library);

}  // namespace pagerprog
