#pragma once
// Joins the main window to the board: the board of the window's link kind,
// the programming window and its flow, and the window's start-up and Pager
// menu hooks.

#include <memory>
#include <string>
#include <vector>

#include "boards/board.h"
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
    BoardLinkSequences& sequences() { return board_->sequences(); }
    ProgrammingFlow& flow() { return *flow_; }
    WindowRecords& records() { return *records_; }
    std::int16_t op_failed() const { return board_->sequences().op_failed(); }

private:
    bool board_present_at_startup();
    std::unique_ptr<WireTrace> trace(const std::string& trace_file);
    void show_port_trouble();
    void connect_window();

    Form1& form1_;
    std::unique_ptr<WindowRecords> records_;
    std::unique_ptr<ProgrammingWindow> window_;
    std::unique_ptr<Board> board_;
    std::unique_ptr<ProgrammingFlow> flow_;
};

}  // namespace pagerprog
