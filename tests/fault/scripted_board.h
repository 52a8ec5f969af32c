#pragma once
// A board on a pseudo-terminal that acts only when the test's event pump
// turns: it notes each frame the programmer sends, answers it at a given
// virtual time after, floods the line, or hangs up. Everything runs on the
// test's own thread, so a reply lands exactly as far from its time-out as the
// test says, and the programmer reads it through the real Qt serial stack.

#include "link/host.h"
#include "link/qt_event_pump.h"
#include "link/usb/board_frame.h"
#include "link/usb/serial_port.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pagerprog::fault {

class VirtualClock final : public Clock {
public:
    std::uint32_t now_ms() override { return now; }
    // Starts near the wrap so every wait also crosses it.
    std::uint32_t now = 0xFFFFFE00u;
};

class ScriptedBoard {
public:
    // Something the board does some time after it saw a request.
    struct Step {
        std::uint32_t after_ms = 0;
        std::vector<std::uint8_t> bytes;  // sent at that moment
        bool hang_up = false;             // then pulls the plug
    };
    using Script = std::function<std::vector<Step>(const Frame& request)>;

    ScriptedBoard();
    ~ScriptedBoard();
    ScriptedBoard(const ScriptedBoard&) = delete;
    ScriptedBoard& operator=(const ScriptedBoard&) = delete;

    const std::string& port_path() const { return link_path_; }
    void answer_with(Script script) { script_ = std::move(script); }
    // Sends `pattern` over and over, as much as the line takes at each turn,
    // from the next request on until stopped.
    void flood_after_request(std::vector<std::uint8_t> pattern) { flood_pattern_ = std::move(pattern); }
    void stop_flood();
    const std::vector<Frame>& requests() const { return requests_; }
    // How many flood bytes the line took.
    std::size_t flooded() const { return flooded_; }
    bool hung_up() const { return master_ < 0; }

    // One turn at virtual time `now_ms`.
    void turn(std::uint32_t now_ms);

private:
    struct Due {
        std::uint32_t at_ms;
        Step step;
    };
    void take_requests(std::uint32_t now_ms);
    void run_due_steps(std::uint32_t now_ms);
    void flood_line();
    void hang_up();

    int master_ = -1;
    int held_ = -1;  // keeps the line up while the programmer's port is closed
    std::string link_path_;
    Script script_;
    std::vector<std::uint8_t> input_;
    std::vector<Frame> requests_;
    std::vector<Due> due_;
    std::vector<std::uint8_t> flood_pattern_;
    bool flooding_ = false;
    std::size_t flooded_ = 0;
};

// The event pump of these tests: each turn moves the virtual clock on by a
// fixed step, lets the board act, runs Qt's pending events and notes the most
// input that was ever waiting in the programmer's port.
class BoardPump final : public EventPump {
public:
    BoardPump(VirtualClock& clock, ScriptedBoard& board, SerialPort& port)
        : clock_(clock), board_(board), port_(port) {}

    void process_events(int wait_ms) override;

    std::uint32_t step_ms = 10;
    int most_waiting = 0;

private:
    VirtualClock& clock_;
    ScriptedBoard& board_;
    SerialPort& port_;
    QtEventPump qt_;
};

}  // namespace pagerprog::fault
