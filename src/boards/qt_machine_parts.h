#pragma once
// A board's parts as the machine has them: Qt's serial port, the system's
// port list, the system's parallel port, the monotonic clocks and the
// thread's event loop. Whatever a program hands in is used instead (tests
// hand in simulated boards and paced clocks). Each part is made at the
// first ask, so a board never makes the other link's.

#include <memory>
#include <string>
#include <vector>

#include "boards/board.h"

namespace pagerprog {

class MachineParts final : public BoardParts {
public:
    // The parts handed in; null ones are the machine's own. They must
    // outlive the parts, except those handed over to keep.
    struct Given {
        SerialPort* serial_port = nullptr;
        SerialPortList* port_list = nullptr;
        IoPort* io_port = nullptr;
        HighResCounter* counter = nullptr;
        Clock* clock = nullptr;
        EventPump* pump = nullptr;
        // Serial devices the system's port list is followed by (--port of the window).
        std::vector<std::string> extra_ports;
        // A port list to keep and use; none: `port_list` or the system's.
        std::unique_ptr<SerialPortList> own_port_list;
        std::unique_ptr<WireTrace> trace;  // none: no wire trace
    };

    // `messages` hears why the system's parallel port cannot be used.
    MachineParts(MessageSink& messages, Given given);
    ~MachineParts() override;
    MachineParts(const MachineParts&) = delete;
    MachineParts& operator=(const MachineParts&) = delete;

    SerialPort& serial_port() override;
    SerialPortList& port_list() override;
    IoPort& io_port() override;
    HighResCounter& counter() override;
    Clock& clock() override;
    EventPump& pump() override;
    WireTrace* trace() override { return given_.trace.get(); }

private:
    MessageSink& messages_;
    Given given_;
    std::unique_ptr<SerialPort> own_serial_port_;
    std::unique_ptr<SerialPortList> own_port_list_;
    std::unique_ptr<IoPort> own_io_port_;
    std::unique_ptr<HighResCounter> own_counter_;
    std::unique_ptr<Clock> own_clock_;
    std::unique_ptr<EventPump> own_pump_;
};

}  // namespace pagerprog
