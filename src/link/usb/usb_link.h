#pragma once
// The USB board link: finding the board on the serial ports, watching once a
// second that it is still there, and moving ranges of the pager's memory to
// and from it in checksummed frames.

#include "image/pager_image.h"
#include "link/host.h"
#include "link/usb/port_trouble.h"
#include "link/usb/serial_port.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pagerprog {

// The parts of the program the link works with; all must outlive the link.
struct UsbLinkHost {
    SerialPort& port;
    SerialPortList& port_list;
    Clock& clock;
    EventPump& pump;
    MessageSink& messages;
    BoardStatusView& status;
    MonitorTimer& monitor_timer;
};

inline constexpr std::string_view kBoardNotResponding = "The Programmed Board is not responding!";
inline constexpr std::string_view kBoardConnected = "  The Programmed Board Connect !";
inline constexpr std::string_view kBoardDisconnected = "  The Programmed Board Disconnect !";
inline constexpr std::string_view kWriteError = "Write error!";
inline constexpr std::string_view kReadError = "Read error!";
inline constexpr std::string_view kReadTimeOut = "Read Time Out!";

class UsbLink {
public:
    // Time limits, in milliseconds.
    static constexpr std::uint32_t kQueryReplyMs = 500;   // each of the two waits for the query reply
    static constexpr std::uint32_t kWriteAckMs = 5000;    // the board programs the pager, then acknowledges
    static constexpr std::uint32_t kReadPauseMs = 300;    // before polling for a read reply
    static constexpr std::uint32_t kReadReplyMs = 3000;
    // Longest single block on the port between two turns of the event pump.
    static constexpr int kPollSliceMs = 20;

    // `op_failed` is the program's flag: -1 after a reported failure, 0 after success.
    UsbLink(const UsbLinkHost& host, std::int16_t& op_failed);

    // Searches the listed ports for the board; on success `board_port` names
    // its port, which is closed again. With `at_startup` raised it stops the
    // monitor timer while it runs and warns once when no board answers.
    bool usb_find_board();
    // The one search at start-up, with `at_startup` raised around it. After
    // the warning of a missing board it says once why a port could not be
    // opened, when the system knows.
    bool find_board_at_startup();
    // Opens `port` at 9600 8N1 and leaves it open; false (port closed) on failure.
    bool com_port_ok(const std::string& port);
    // Forgets the board: red status line, Pager menu disabled.
    void show_board_disconnected();
    // Returns after at least `n` ms, letting window events run meanwhile.
    void wait_ms(std::uint32_t n);
    // One tick of the presence monitor.
    void Timer1_tick();

    // Writes image[from..to] to the pager in blocks of at most `chunk` bytes.
    // False after the failure has been reported; `op_failed` is the caller's.
    // A range outside the image or a chunk outside 1..128 throws
    // std::invalid_argument before anything is sent.
    bool usb_write_range(const PagerImage& image, int from, int to, int chunk, ProgressView& progress);
    // Reads the pager's bytes from..to into `usb_read_image`; sets `op_failed`.
    // Arguments are checked as for the write (to at most 0xFFFF).
    bool usb_read_range(int from, int to, int chunk, ProgressView& progress);

    // The first 76 bytes of `usb_read_image` as an image (bytes not received are 0).
    PagerImage read_image_bytes() const;

    // The port on which the board last answered; empty when no board is known.
    std::optional<std::string> board_port;
    // How many serial ports were listed at the last look.
    std::int16_t serial_port_count = 0;
    // Raised by the start-up sequence around its board search.
    bool at_startup = false;
    // Why the last search found no board: the first port it could not open
    // for a reason the system knows. Empty after a search that found one.
    std::optional<PortTrouble> port_trouble;
    // What the last read received, index by index; empty where nothing came.
    std::vector<std::optional<std::uint8_t>> usb_read_image;

private:
    enum class Wait { Ready, TimedOut, PortFailed };
    enum class Pumping { AfterEachStep, None };

    bool query_answered(const std::string& port);
    void note_port_trouble(const std::string& port);
    bool header_byte_arrived();
    Wait wait_for_reply(int needed, std::uint32_t limit_ms);
    void let_events_run(int awaited_bytes);
    std::uint32_t elapsed_since(std::uint32_t start);
    void show_board_connected();
    std::int16_t listed_port_count();
    void open_board_port();
    void step_bar(ProgressView& progress, int first, int last, Pumping pumping);

    bool fail_transfer(std::string_view message);
    bool lose_board(std::string_view message);
    bool fail_read(std::string_view message);
    bool lose_board_during_read();

    SerialPort& port_;
    SerialPortList& port_list_;
    Clock& clock_;
    EventPump& pump_;
    MessageSink& messages_;
    BoardStatusView& status_;
    MonitorTimer& monitor_timer_;
    std::int16_t& op_failed_;
};

}  // namespace pagerprog
