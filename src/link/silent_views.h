#pragma once
// Views that show nothing, for programs and checks without a window: the
// command line's unseen status line, benchmarks, fuzzing.

#include "link/host.h"

namespace pagerprog {

// Says nothing and answers every question with No.
class SilentMessages final : public MessageSink {
public:
    void message(std::string_view, Icon) override {}
    bool ask_yes_no(std::string_view) override { return false; }
};

class SilentProgress final : public ProgressView {
public:
    void set_bar_visible(bool) override {}
    void set_bar_maximum(int) override {}
    void set_bar_value(int) override {}
    void set_bar_color(Rgb) override {}
    void set_caption(std::string_view) override {}
};

class SilentStatus final : public BoardStatusView {
public:
    void set_status(std::string_view, Rgb) override {}
    void set_pager_menu_enabled(bool) override {}
};

// Without a window there is no presence monitor to start or stop.
class SilentMonitorTimer final : public MonitorTimer {
public:
    void start() override {}
    void stop() override {}
};

}  // namespace pagerprog
