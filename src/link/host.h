#pragma once
// What the board links and the programming sequences need from the program
// around them. Each is a small interface so the protocol code never knows
// whether it runs under the real window, a test recorder or a command line.

#include <cstdint>
#include <string>
#include <string_view>

namespace pagerprog {

// A 24-bit colour, 0xRRGGBB.
using Rgb = std::uint32_t;
constexpr Rgb kRgbRed = 0xFF0000;
constexpr Rgb kRgbBlack = 0x000000;
constexpr Rgb kRgbPurple = 0x800080;
// Stands for the desktop's highlight colour; the view resolves it.
constexpr Rgb kRgbHighlight = 0xFFFFFFFF;

// Modal messages. Every refusal, success and failure is reported through one
// sink; the window shows message boxes, tests record, the CLI prints.
class MessageSink {
public:
    enum class Icon { None, Warning, Information };
    virtual ~MessageSink() = default;
    virtual void message(std::string_view text, Icon icon) = 0;
    // The same message with a longer account the user may open (the report
    // of a failed verify); a sink without room for one shows the message.
    virtual void detailed_message(std::string_view text, Icon icon, std::string_view /*details*/) {
        message(text, icon);
    }
    // A Yes/No question without icon; true for Yes.
    virtual bool ask_yes_no(std::string_view text) = 0;
};

// The millisecond clock of every time-out and pause (32-bit, wraps; compare
// differences only).
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint32_t now_ms() = 0;
};

// Lets pending window events run. `wait_ms` is the longest the pump may block
// waiting for an event when nothing is pending; 0 only runs what is pending.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void process_events(int wait_ms = 0) = 0;
};

// The programming window's progress bar and caption, as the transfers use them.
// The bar must accept values above its maximum and then show full.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void set_bar_visible(bool visible) = 0;
    virtual void set_bar_maximum(int maximum) = 0;
    virtual void set_bar_value(int value) = 0;
    virtual void set_bar_color(Rgb color) = 0;
    virtual void set_caption(std::string_view text) = 0;
};

// The main window's status line and Pager menu, driven by board presence.
class BoardStatusView {
public:
    virtual ~BoardStatusView() = default;
    virtual void set_status(std::string_view text, Rgb color) = 0;
    virtual void set_pager_menu_enabled(bool enabled) = 0;
};

// The main window's once-a-second timer that drives the presence monitor.
class MonitorTimer {
public:
    virtual ~MonitorTimer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

}  // namespace pagerprog
