#pragma once
// A programming board as the window, the command line and the gang use it:
// its link, the write, read and verify sequences over that link, where it
// sits and how it is looked for. Each link kind makes its own
// (board_kinds.h); the programs above never ask which link they have.

#include <memory>
#include <string>

#include "image/pager_image.h"
#include "link/host.h"
#include "link/lpt/hires_counter.h"
#include "link/lpt/io_port.h"
#include "link/usb/serial_port.h"
#include "link/wire_trace.h"
#include "operations/programming_flow.h"

namespace pagerprog {

// The pieces a board is made of. A kind asks only for those its link uses,
// so a program may leave out the others' (see qt_machine_parts.h).
class BoardParts {
public:
    virtual ~BoardParts() = default;
    virtual SerialPort& serial_port() = 0;
    // The serial ports the board is looked for on.
    virtual SerialPortList& port_list() = 0;
    virtual IoPort& io_port() = 0;
    virtual HighResCounter& counter() = 0;
    virtual Clock& clock() = 0;
    virtual EventPump& pump() = 0;
    // Where what goes over the wire is told; null keeps no trace.
    virtual WireTrace* trace() = 0;
};

// Whom the board tells what happens; all must outlive the board.
struct BoardViews {
    PagerImage& working_image;  // what the sequences write, and where a read lands
    MessageSink& messages;
    ProgressView& progress;
    // The window's status line and presence monitor; null for a program
    // without them (a command is over long before the monitor's first tick).
    BoardStatusView* status = nullptr;
    MonitorTimer* monitor = nullptr;
};

class Board {
public:
    virtual ~Board() = default;

    virtual BoardLinkSequences& sequences() = 0;
    // Where the board answered: its serial port, or the parallel port's
    // address; empty while no board is known.
    virtual std::string port() const = 0;

    // The window's start-up calibrates the parallel-port delay loop, in
    // either build.
    virtual void calibrate_delay() = 0;
    // Looks for the board; warns in the link's own words when none answers.
    virtual bool find() = 0;
    // The first search of a program without the window's start-up: the delay
    // loop is calibrated first where the link's exchanges are timed by it.
    virtual bool find_at_start() = 0;
    // Takes the board as found at `port` by an earlier search, without
    // looking again: a gang's boards are all looked for before any is written.
    virtual void found_at(const std::string& port) = 0;

    // One tick of the window's presence monitor.
    virtual void monitor_tick() = 0;
    // Why a port could not be opened at the last search; empty when the
    // system gave no reason, or the search found the board.
    virtual std::string port_trouble() const = 0;
};

}  // namespace pagerprog
