#pragma once
// What the links and sequences need from the program around them, reduced to
// what a measurement needs: outcomes are counted, the views show nothing.

#include "link/host.h"
#include "link/silent_views.h"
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

}  // namespace pagerprog::bench
