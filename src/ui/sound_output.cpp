#include "ui/sound_output.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "files/shared_library.h"

namespace pagerprog {

namespace {

constexpr const char* kNoOutput = "This machine has no sound output.";
constexpr const char* kDevice = "default";
// The longest a stopped page keeps sounding, and the pause the player thread
// may sit in a write.
constexpr unsigned kLatencyMicroseconds = 100'000;

// The few ALSA calls Play makes, found in the library once it is loaded.
struct AlsaCalls {
    decltype(&snd_pcm_open) open = nullptr;
    decltype(&snd_pcm_set_params) set_params = nullptr;
    decltype(&snd_pcm_writei) writei = nullptr;
    decltype(&snd_pcm_recover) recover = nullptr;
    decltype(&snd_pcm_drain) drain = nullptr;
    decltype(&snd_pcm_drop) drop = nullptr;
    decltype(&snd_pcm_close) close = nullptr;
};

// Loaded on first use and kept for the rest of the run (ALSA's own
// configuration cache may point into it).
std::optional<AlsaCalls> load_alsa(const std::string& file_name) {
    const SharedLibrary library(file_name);
    AlsaCalls calls;
    if (library.find("snd_pcm_open", calls.open) && library.find("snd_pcm_set_params", calls.set_params) &&
        library.find("snd_pcm_writei", calls.writei) && library.find("snd_pcm_recover", calls.recover) &&
        library.find("snd_pcm_drain", calls.drain) && library.find("snd_pcm_drop", calls.drop) &&
        library.find("snd_pcm_close", calls.close))
        return calls;
    return std::nullopt;
}

class AlsaSoundOutput final : public SoundOutput {
public:
    explicit AlsaSoundOutput(std::string library) : library_(std::move(library)) {}
    ~AlsaSoundOutput() override { stop(); }
    AlsaSoundOutput(const AlsaSoundOutput&) = delete;
    AlsaSoundOutput& operator=(const AlsaSoundOutput&) = delete;

    std::optional<std::string> unavailable() const override {
        if (!alsa()) return missing_library();
        // Asked without waiting for a device another program holds.
        snd_pcm_t* pcm = nullptr;
        if (alsa()->open(&pcm, kDevice, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return kNoOutput;
        alsa()->close(pcm);
        return std::nullopt;
    }

    std::optional<std::string> play(std::vector<std::int16_t> samples, int sample_rate) override {
        if (!alsa()) return missing_library();
        stop();
        snd_pcm_t* pcm = nullptr;
        if (alsa()->open(&pcm, kDevice, SND_PCM_STREAM_PLAYBACK, 0) < 0) return kNoOutput;
        if (sample_rate <= 0 || alsa()->set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                                   static_cast<unsigned>(sample_rate), 1, kLatencyMicroseconds) < 0) {
            alsa()->close(pcm);
            return "The sound output does not take 16-bit mono sound at " + std::to_string(sample_rate) + " Hz.";
        }
        stopping_ = false;
        player_ = std::thread([this, pcm, samples = std::move(samples), sample_rate] {
            send(pcm, samples, static_cast<std::size_t>(sample_rate) / 20);
        });
        return std::nullopt;
    }

private:
    static std::string missing_library() {
        return "Play needs the ALSA sound library: install the package libasound2 "
               "(sudo apt install libasound2), or save the page and play the file.";
    }

    const AlsaCalls* alsa() const {
        if (!loaded_) {
            loaded_ = true;
            calls_ = load_alsa(library_);
        }
        return calls_ ? &*calls_ : nullptr;
    }

    // On the player thread: the samples in pieces of `piece` frames, so a
    // new Play or the dialog's closing stops the sound within one piece; the
    // writes block while the device is full (no spinning).
    void send(snd_pcm_t* pcm, const std::vector<std::int16_t>& samples, std::size_t piece) {
        std::size_t done = 0;
        while (done < samples.size() && !stopping_) {
            const auto frames = static_cast<snd_pcm_uframes_t>(std::min(piece, samples.size() - done));
            snd_pcm_sframes_t written = alsa()->writei(pcm, samples.data() + done, frames);
            if (written < 0) written = alsa()->recover(pcm, static_cast<int>(written), 1);
            if (written < 0) break;
            done += static_cast<std::size_t>(written);
        }
        if (stopping_)
            alsa()->drop(pcm);
        else
            alsa()->drain(pcm);
        alsa()->close(pcm);
    }

    void stop() {
        stopping_ = true;
        if (player_.joinable()) player_.join();
    }

    std::string library_;
    mutable bool loaded_ = false;
    mutable std::optional<AlsaCalls> calls_;
    std::atomic<bool> stopping_{false};
    std::thread player_;
};

}  // namespace

std::unique_ptr<SoundOutput> alsa_sound_output(std::string library) {
    return std::make_unique<AlsaSoundOutput>(std::move(library));
}

std::unique_ptr<SoundOutput> system_sound_output() { return alsa_sound_output("libasound.so.2"); }

}  // namespace pagerprog
