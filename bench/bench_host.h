#pragma once
// What the links and sequences need from the program around them, reduced to
// what a measurement needs: outcomes are counted, the views show nothing.

#include "link/host.h"
#include "link/usb/usb_link.h"

#include <string>
#include <vector>

namespace pagerprog::bench {

class CountingMessages final : public MessageSink {
public:
    void message(std::string_view text, Icon) override { shown.emplace_back(text); }
    bool ask_yes_no(std::string_view) override { return false; }
    std::vector<std::string> shown;
};

class NoProgress final : public ProgressView {
public:
    void set_bar_visible(bool) override {}
    void set_bar_maximum(int) override {}
    void set_bar_value(int) override {}
    void set_bar_color(Rgb) override {}
    void set_caption(std::string_view) override {}
};

class NoStatus final : public BoardStatusView {
public:
    void set_status(std::string_view, Rgb) override {}
    void set_pager_menu_enabled(bool) override {}
};

class NoTimer final : public MonitorTimer {
public:
    void start() override {}
    void stop() override {}
};

}  // namespace pagerprog::bench
