#pragma once
// A simulated USB programming board with a pager attached. It serves a
// pseudo-terminal (or a given serial device) from its own thread, answers the
// board query, writes and reads the pager's 76 bytes, and can misbehave in the
// ways a real board or cable does.

#include "frame_log.h"
#include "image/pager_image.h"
#include "link/usb/board_frame.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pagerprog {

enum class UsbBoardFault {
    None,
    Silent,           // answers nothing
    WrongChecksum,    // every reply's last checksum byte is off by one
    WrongPrefix,      // every reply's header is misspelt, its checksum right
    ShortReply,       // every reply lacks its last byte
    StrayBytes,       // line noise before every reply
    WrongAck,         // writes are answered with a refusal instead of the acknowledgement
    ChangedReadByte,  // reads return one byte changed, under a matching checksum
    BareReadReply,    // reads return the bytes behind zeros for header, opcode and length, summed alone
    HangUp,           // a write or read gets half its reply, then the board is gone
};

// Names used on the command line: none, silent, wrong-checksum, wrong-prefix,
// short-reply, stray-bytes, wrong-ack, changed-read-byte, bare-read-reply,
// hang-up.
std::optional<UsbBoardFault> usb_board_fault_named(std::string_view name);
std::string_view usb_board_fault_name(UsbBoardFault fault);
const std::vector<std::string_view>& usb_board_fault_names();

struct UsbBoardSimOptions {
    // Sends replies byte by byte at the pace of a 9600-baud line.
    bool baud_timing = false;
    // How long the board takes to program the pager before acknowledging.
    int programming_ms = 100;
    UsbBoardFault fault = UsbBoardFault::None;
    PagerImage pager;
    // When set, the device is also reachable under this path (a symbolic
    // link, removed on hang-up), and that is the port's name. Unlike
    // /dev/pts/N, such a name is never handed to another terminal later.
    std::string link_path;
    // When set, every write the board stores in the pager, every new pager
    // attached and the board's start are appended to this file (FrameLog).
    std::string frame_log_path;
};

class UsbBoardSim {
public:
    // Serves a new pseudo-terminal; std::runtime_error if none can be had.
    static std::unique_ptr<UsbBoardSim> on_new_pty(const UsbBoardSimOptions& options);
    // Serves an existing serial device; std::runtime_error if it cannot be opened.
    static std::unique_ptr<UsbBoardSim> on_device(const std::string& path, const UsbBoardSimOptions& options);

    ~UsbBoardSim();
    UsbBoardSim(const UsbBoardSim&) = delete;
    UsbBoardSim& operator=(const UsbBoardSim&) = delete;

    // The device the programmer opens.
    const std::string& port_path() const { return port_path_; }

    void set_fault(UsbBoardFault fault) { fault_ = fault; }
    void set_programming_ms(int ms) { programming_ms_ = ms; }
    PagerImage pager() const;
    void set_pager(const PagerImage& pager);
    // A new pager is attached: the memory becomes the one the board started
    // with, and the frame log says so.
    void attach_new_pager();
    // A pager that was the `pager`th of `board` is attached again, holding `memory`.
    void attach_returned_pager(const PagerImage& memory, std::string_view board, int pager);
    // Every well-formed frame received, in order.
    std::vector<Frame> received_frames() const;

    // True while nothing the programmer sent is waiting to be read and no
    // reply is being prepared or sent: a paced test clock may move on.
    bool quiet() const;
    // Pulls the plug: the device closes and a pseudo-terminal disappears.
    void hang_up();
    // The programmer that opened the board was killed: its exclusive use
    // (TIOCEXCL, which the serial port takes on opening) ends. A USB adapter's
    // driver forgets it at the last close; a pseudo-terminal keeps it while
    // this board holds the other end, and would refuse every later opener
    // but root with "busy".
    void forget_exclusive_use();
    bool hung_up() const { return hung_up_; }

private:
    static std::unique_ptr<UsbBoardSim> serve_device(int device_fd, int held_fd, const std::string& device_path,
                                                     const UsbBoardSimOptions& options);
    UsbBoardSim(int device_fd, int held_fd, const std::string& device_path, const UsbBoardSimOptions& options);

    void serve();
    void take_input();
    void answer(const Frame& request);
    std::optional<Frame> reply_to(const Frame& request);
    static Frame apply_fault(UsbBoardFault fault, std::string_view opcode, Frame reply);
    void send(const Frame& bytes);
    void log_write(UsbBoardFault fault);
    void pause_ms(int ms) const;
    void close_device();

    int device_fd_;
    // The pseudo-terminal's own end, held open so the device never reports a
    // hang-up while the programmer has its port closed between exchanges.
    int held_fd_;
    std::string port_path_;
    std::string link_path_;
    bool baud_timing_;
    std::atomic<UsbBoardFault> fault_;
    std::atomic<int> programming_ms_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> hung_up_{false};

    mutable std::mutex mutex_;
    PagerImage pager_;
    const PagerImage first_pager_;
    std::vector<Frame> received_;
    std::unique_ptr<FrameLog> frame_log_;
    std::vector<std::uint8_t> input_;

    std::thread thread_;
};

}  // namespace pagerprog
