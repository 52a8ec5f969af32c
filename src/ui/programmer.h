#pragma once
// Joins the main window to the board: builds the link of the build (both
// links exist, the window's link kind picks one), the programming window and
// its flow, and fills the window's start-up and Pager menu hooks.

#include <memory>
#include <string>
#include <vector>

#include "link/lpt/hires_counter.h"
#include "link/lpt/io_port.h"
#include "link/lpt/lpt_link.h"
#include "link/usb/serial_port.h"
#include "link/usb/usb_link.h"
#include "operations/programming_flow.h"
#include "ui/programming_window.h"
#include "ui/window_records.h"

namespace pagerprog {

class Form1;

// The hardware the programmer talks to. Anything left null is the real
// thing: Qt serial ports, the system's port list plus `extra_ports`, the
// system's parallel port, the monotonic clocks and the window's event loop.
struct ProgrammerBackends {
    std::vector<std::string> extra_ports;  // serial devices added with --port
    QString records_folder;                // --records; empty: the environment, else the per-user folder
    std::string trace_file;                // --trace; empty: no wire trace
    SerialPort* serial_port = nullptr;
    SerialPortList* port_list = nullptr;
    IoPort* io_port = nullptr;
    HighResCounter* counter = nullptr;
    Clock* clock = nullptr;
    EventPump* pump = nullptr;
};

class Programmer {
public:
    Programmer(Form1& form1, ProgrammerBackends backends = {});
    ~Programmer();
    Programmer(const Programmer&) = delete;
    Programmer& operator=(const Programmer&) = delete;

    // The programming window, made at the first call (or Pager command).
    Form2& form2() { return window_->form2(); }
    UsbLink& usb_link() { return *usb_; }
    LptLink& lpt_link() { return *lpt_; }
    BoardLinkSequences& sequences() { return *sequences_; }
    ProgrammingFlow& flow() { return *flow_; }
    WindowRecords& records() { return *records_; }
    std::int16_t op_failed() const { return op_failed_; }

private:
    bool board_present_at_startup();
    std::string board_port_name() const;
    SerialPort& traced(SerialPort& port, const std::string& trace_file);
    void show_port_trouble();
    void connect_window();

    Form1& form1_;
    std::int16_t op_failed_ = 0;

    // Owned defaults for whatever the backends left out.
    std::unique_ptr<SerialPortList> own_port_list_;
    std::unique_ptr<SerialPort> own_serial_port_;
    std::unique_ptr<IoPort> own_io_port_;
    std::unique_ptr<HighResCounter> own_counter_;
    std::unique_ptr<Clock> own_clock_;
    std::unique_ptr<EventPump> own_pump_;

    std::unique_ptr<WindowRecords> records_;
    std::unique_ptr<WireTrace> trace_;
    std::unique_ptr<SerialPort> traced_port_;
    std::unique_ptr<ProgrammingWindow> window_;
    std::unique_ptr<UsbLink> usb_;
    std::unique_ptr<LptLink> lpt_;
    std::unique_ptr<BoardLinkSequences> sequences_;
    std::unique_ptr<ProgrammingFlow> flow_;
};

}  // namespace pagerprog
