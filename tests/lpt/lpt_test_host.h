#pragma once
// Stand-ins for the program around the parallel-port link: a clock that moves
// only when read, a counter that records when it is read, and recorders for
// messages, progress and event pumping.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "boardsim/lpt_board_sim.h"
#include "link/host.h"
#include "link/lpt/hires_counter.h"
#include "link/lpt/lpt_link.h"

namespace pagerprog::testing {

// Advances `step_ms` after every `reads_per_step` readings, so waits and
// time-outs pass without real waiting.
class FakeClock : public Clock {
public:
    explicit FakeClock(std::uint32_t step_ms = 1, int reads_per_step = 1)
        : step_ms_(step_ms), reads_per_step_(reads_per_step) {}
    std::uint32_t now_ms() override {
        const std::uint32_t t = start_ + static_cast<std::uint32_t>(reads_ / reads_per_step_) * step_ms_;
        ++reads_;
        return t;
    }
    std::uint32_t peek() const {
        return start_ + static_cast<std::uint32_t>(reads_ / reads_per_step_) * step_ms_;
    }
    int reads() const { return reads_; }

private:
    std::uint32_t start_ = 100000;
    std::uint32_t step_ms_;
    int reads_per_step_;
    int reads_ = 0;
};

// Ticks `step` per reading at `frequency` ticks per second. `mark`, when set,
// is asked at each reading how many port writes have happened, so a test can
// see after which write each pause ran.
class FakeCounter : public HighResCounter {
public:
    FakeCounter(std::int64_t frequency, std::int64_t step) : frequency_(frequency), step_(step) {}
    std::int64_t frequency() override { return frequency_; }
    std::int64_t count() override {
        if (mark)
            marks.push_back(mark());
        ++reads;
        const std::int64_t value = value_;
        value_ += step_;
        return value;
    }
    std::function<std::size_t()> mark;
    std::vector<std::size_t> marks;
    int reads = 0;

private:
    std::int64_t frequency_;
    std::int64_t step_;
    std::int64_t value_ = 5000000;
};

class FakePump : public EventPump {
public:
    void process_events(int wait_ms) override { waits.push_back(wait_ms); }
    std::vector<int> waits;
};

class RecordingMessages : public MessageSink {
public:
    void message(std::string_view text, Icon icon) override { shown.emplace_back(std::string(text), icon); }
    bool ask_yes_no(std::string_view) override { return false; }
    std::vector<std::pair<std::string, Icon>> shown;
};

class RecordingProgress : public ProgressView {
public:
    void set_bar_visible(bool) override {}
    void set_bar_maximum(int) override {}
    void set_bar_value(int value) override { values.push_back(value); }
    void set_bar_color(Rgb color) override { colors.push_back(color); }
    void set_caption(std::string_view) override {}
    std::vector<int> values;
    std::vector<Rgb> colors;
};

// A link wired to a simulated board on `board_base`. The counter runs at
// 10 MHz and moves 0.1 ms per reading: every `delay` reads it 8 times.
struct LptRig {
    explicit LptRig(std::uint16_t board_base = 0x278) : sim(clock, board_base) {
        counter.mark = [this] { return sim.writes().size(); };
    }

    // Finds the board; the log index from which the next exchange is recorded.
    std::size_t found() {
        link.lpt_find_board();
        return sim.writes().size();
    }
    std::vector<std::uint8_t> sent_since(std::size_t from) const {
        return sim.values_written(link.lpt_base(), from);
    }
    // Counter readings between each logged write from `from` on and the next
    // one: 8 for a write followed by `delay`, 0 for a write without.
    std::vector<int> pauses_since(std::size_t from) const {
        std::vector<int> pauses(sim.writes().size() - from, 0);
        for (const std::size_t mark : counter.marks) {
            if (mark > from)
                ++pauses[mark - from - 1];
        }
        return pauses;
    }

    FakeClock clock;
    FakeCounter counter{10000000, 1000};
    FakePump pump;
    RecordingMessages messages;
    RecordingProgress progress;
    std::int16_t op_failed = 0;
    LptBoardSim sim;
    LptLink link{sim, counter, clock, pump, messages, progress, op_failed};
};

inline constexpr int kDelayReadings = 8;

// The port values that carry one byte, highest bit first: a 1 is FD FC, a 0 FF FE.
inline std::vector<std::uint8_t> byte_values(std::uint8_t byte) {
    std::vector<std::uint8_t> values;
    for (int bit = 7; bit >= 0; --bit) {
        const bool one = ((byte >> bit) & 1) != 0;
        values.push_back(one ? 0xFD : 0xFF);
        values.push_back(one ? 0xFC : 0xFE);
    }
    return values;
}

inline void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& values) {
    to.insert(to.end(), values.begin(), values.end());
}

}  // namespace pagerprog::testing
