#pragma once
// Recorders for the link's views and a virtual clock that moves on only while
// the simulated boards have nothing to do, so time-outs of seconds pass in
// milliseconds while every reply still arrives through the real serial stack.

#include "boardsim/usb_board_sim.h"
#include "link/host.h"
#include "link/qt_event_pump.h"
#include "link/usb/usb_link.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pagerprog::test {

class VirtualClock final : public Clock {
public:
    std::uint32_t now_ms() override { return now_; }
    void advance(std::uint32_t ms) { now_ += ms; }

private:
    // Starts near the wrap so every wait also crosses it.
    std::uint32_t now_ = 0xFFFFFF00u;
};

class PacedPump final : public EventPump {
public:
    static constexpr std::uint32_t kStepMs = 50;

    explicit PacedPump(VirtualClock& clock) : clock_(clock) {}
    void watch(const UsbBoardSim& board) { boards_.push_back(&board); }

    void process_events(int wait_ms) override {
        ++calls;
        qt_.process_events(wait_ms);
        if (std::all_of(boards_.begin(), boards_.end(), [](const UsbBoardSim* b) { return b->quiet(); }))
            clock_.advance(kStepMs);
    }

    int calls = 0;

private:
    VirtualClock& clock_;
    QtEventPump qt_;
    std::vector<const UsbBoardSim*> boards_;
};

// Counts the turns of a real pump.
class CountingPump final : public EventPump {
public:
    void process_events(int wait_ms) override {
        ++calls;
        qt_.process_events(wait_ms);
    }
    int calls = 0;

private:
    QtEventPump qt_;
};

class RecordingMessages final : public MessageSink {
public:
    struct Shown {
        std::string text;
        Icon icon;
        std::uint32_t at_ms;
    };

    explicit RecordingMessages(Clock& clock) : clock_(clock) {}
    void message(std::string_view text, Icon icon) override {
        shown.push_back({std::string(text), icon, clock_.now_ms()});
    }
    bool ask_yes_no(std::string_view) override { return false; }

    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (const Shown& s : shown)
            t.push_back(s.text);
        return t;
    }

    std::vector<Shown> shown;

private:
    Clock& clock_;
};

class RecordingStatus final : public BoardStatusView {
public:
    void set_status(std::string_view t, Rgb c) override {
        text = t;
        color = c;
    }
    void set_pager_menu_enabled(bool enabled) override { menu_enabled = enabled; }

    std::string text = "Message:";
    Rgb color = kRgbBlack;
    bool menu_enabled = true;
};

class RecordingProgress final : public ProgressView {
public:
    void set_bar_visible(bool v) override { visible = v; }
    void set_bar_maximum(int m) override { maximum = m; }
    void set_bar_value(int v) override { values.push_back(v); }
    void set_bar_color(Rgb c) override { color = c; }
    void set_caption(std::string_view t) override { caption = t; }

    bool visible = false;
    int maximum = 76;
    Rgb color = kRgbPurple;
    std::string caption;
    std::vector<int> values;
};

class RecordingTimer final : public MonitorTimer {
public:
    void start() override { events.push_back("start"); }
    void stop() override { events.push_back("stop"); }
    std::vector<std::string> events;
};

// Whole numbers first..last, the way a progress bar is stepped.
inline std::vector<int> steps(int first, int last) {
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

}  // namespace pagerprog::test
