#pragma once
// The boards of a gang at work side by side: each in a thread of its own,
// with its own serial port (made in that thread, as Qt's ports must be), its
// own clock and its own event pump, running the single board's query and the
// single write's sequences. One board's time-out, wrong reply or unplugging
// stays in its thread; every wait is exactly as long as a single board's.

#include "image/pager_image.h"
#include "link/host.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pagerprog {

// A board's clock and event pump, made in the board's thread.
struct BoardTime {
    std::unique_ptr<Clock> clock;
    std::unique_ptr<EventPump> pump;
};
using BoardTimeMaker = std::function<BoardTime(const std::string& port)>;

// The machine's monotonic clock and the thread's own event loop.
BoardTime system_board_time(const std::string& port);

// Runs work(i) for every i below `count`, each in a thread of its own, and
// returns once all have ended. Meanwhile `tick` runs on the calling thread
// every `tick_ms`.
void on_board_threads(std::size_t count, const std::function<void(std::size_t)>& work,
                      const std::function<void()>& tick, int tick_ms);

// A progress bar and caption drawn by a board's thread and read by another.
class SharedProgress final : public ProgressView {
public:
    struct Shown {
        bool visible = false;
        int maximum = 76;  // the programming window's design maximum
        int value = 0;
        std::string caption;
    };

    void set_bar_visible(bool visible) override;
    void set_bar_maximum(int maximum) override;
    void set_bar_value(int value) override;
    void set_bar_color(Rgb) override {}
    void set_caption(std::string_view text) override;
    Shown shown() const;

private:
    mutable std::mutex mutex_;
    Shown shown_;
};

// Sends the board query on `port` (in the calling thread); true when a board answers.
bool board_answers(const std::string& port, const BoardTimeMaker& time);

struct BoardWrite {
    bool passed = false;
    // The port broke down during the transfer: the board is to be looked
    // for again before it is used.
    bool lost = false;
    // What the sequences reported, in order ("Write Success!", "Write error!", ...).
    std::vector<std::string> messages;
};

// Writes and verifies `image` on the board at `port` (in the calling thread)
// with the single write's sequences.
BoardWrite write_and_verify(const std::string& port, const PagerImage& image, ProgressView& progress,
                            const BoardTimeMaker& time);

// A pager read on one board: how the read ended, and on success the image read.
struct BoardRead : BoardWrite {
    PagerImage image;
};

// Reads the pager on the board at `port` (in the calling thread) with the
// single read's sequence.
BoardRead read_pager(const std::string& port, ProgressView& progress, const BoardTimeMaker& time);

}  // namespace pagerprog
