#include "boards/usb_board.h"

#include "link/lpt/lpt_link.h"
#include "link/silent_views.h"
#include "link/usb/traced_serial_port.h"
#include "link/usb/usb_link.h"
#include "operations/usb_sequences.h"

namespace pagerprog {

namespace {

class UsbBoard final : public Board {
public:
    UsbBoard(std::unique_ptr<BoardParts> parts, const BoardViews& views)
        : parts_(std::move(parts)),
          traced_(parts_->trace() ? std::make_unique<TracedSerialPort>(parts_->serial_port(), *parts_->trace())
                                  : nullptr),
          link_(UsbLinkHost{traced_ ? *traced_ : parts_->serial_port(), parts_->port_list(), parts_->clock(),
                            parts_->pump(), views.messages, views.status ? *views.status : silent_status_,
                            views.monitor ? *views.monitor : silent_monitor_},
                op_failed_),
          sequences_(link_, op_failed_, views.working_image, views.progress, views.messages, parts_->pump()) {}

    BoardLinkSequences& sequences() override { return sequences_; }
    std::string port() const override { return link_.board_port.value_or(""); }

    // Only the time the calibration takes remains: the frames are timed by the clock.
    void calibrate_delay() override { calibrated_loops_per_ms(parts_->clock()); }
    bool find() override { return link_.find_board_at_startup(); }
    bool find_at_start() override { return find(); }
    void found_at(const std::string& port) override { link_.board_port = port; }

    void monitor_tick() override { link_.Timer1_tick(); }
    std::string port_trouble() const override {
        return link_.port_trouble ? port_trouble_text(*link_.port_trouble) : std::string();
    }

private:
    std::unique_ptr<BoardParts> parts_;
    std::unique_ptr<TracedSerialPort> traced_;
    SilentStatus silent_status_;
    SilentMonitorTimer silent_monitor_;
    std::int16_t op_failed_ = 0;
    UsbLink link_;
    UsbSequences sequences_;
};

}  // namespace

std::unique_ptr<Board> make_usb_board(std::unique_ptr<BoardParts> parts, const BoardViews& views) {
    return std::make_unique<UsbBoard>(std::move(parts), views);
}

}  // namespace pagerprog
