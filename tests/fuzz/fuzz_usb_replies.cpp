// Arbitrary board replies, in arbitrary pieces and at arbitrary times, fed to
// the USB link's search, block write, block read and presence monitor through
// a scripted serial port and a virtual clock. Besides crashes it catches a
// wait that outlives its time-out, a port left open, and an outcome reported
// twice or not at all.
//
// Input layout (missing bytes read as 0xFF):
//   0      number of listed ports - 1 (mod 3)
//   1      virtual milliseconds per event-pump turn - 1 (mod 64)
//   2..7   the call (0..31) on which open, flush, write, bytes-waiting,
//          read-bytes and close fail; 32 and above: never
//   8      block size of the write - 1 (mod 128)
//   9      block size of the read - 1 (mod 128)
//   10     last address of the read (mod 256)
//   11     bit 0: search as at start-up
//   then one record per frame the programmer sends, answered in order:
//          delay high, delay low (ms after the frame, mod 8192), bytes per
//          millisecond (0: all at once), length high, length low, the bytes
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "link/usb/board_frame.h"
#include "link/silent_views.h"
#include "link/usb/usb_link.h"

using namespace pagerprog;

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_usb_replies: %s\n", what);
        std::abort();
    }
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0xFF; }
    int word() { return (byte() << 8) | byte(); }
    bool empty() const { return pos_ >= size_; }
    std::vector<std::uint8_t> bytes(std::size_t wanted) {
        const std::size_t n = std::min(wanted, size_ - pos_);
        std::vector<std::uint8_t> out(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

class VirtualClock final : public Clock {
public:
    std::uint32_t now_ms() override { return now; }
    // Starts just below the wrap so every wait also crosses it.
    std::uint32_t now = 0xFFFFF000u;
};

// How the board answers one frame.
struct Reply {
    std::uint32_t delay_ms = 0;
    int bytes_per_ms = 0;
    std::vector<std::uint8_t> bytes;
};

enum Call { kOpen, kFlush, kWrite, kWaiting, kRead, kClose, kCallKinds };

class ScriptedPort final : public SerialPort {
public:
    ScriptedPort(VirtualClock& clock, std::deque<Reply> replies, const std::uint8_t (&fail_at)[kCallKinds])
        : clock_(clock), replies_(std::move(replies)) {
        std::copy(std::begin(fail_at), std::end(fail_at), fail_at_);
    }

    bool open(const std::string&) override {
        if (fails(kOpen))
            return false;
        open_ = true;
        return true;
    }
    bool close() override {
        const bool was_open = open_;
        open_ = false;
        line_.clear();
        pending_.reset();
        return was_open && !fails(kClose);
    }
    bool is_open() const override { return open_; }
    bool flush_buffers() override {
        line_.clear();
        return open_ && !fails(kFlush);
    }
    bool write_frame(std::span<const std::uint8_t> frame) override {
        require(frame_checksum_ok(frame), "the programmer sent a frame with a wrong checksum");
        if (!open_ || fails(kWrite))
            return false;
        if (!replies_.empty()) {
            pending_ = std::move(replies_.front());
            replies_.pop_front();
            sent_at_ = clock_.now;
            delivered_ = 0;
        }
        return true;
    }
    int read_byte() override {
        arrive();
        if (!open_ || line_.empty())
            return -1;
        const int b = line_.front();
        line_.pop_front();
        return b;
    }
    int bytes_waiting() override {
        arrive();
        if (!open_ || fails(kWaiting))
            return -1;
        return static_cast<int>(line_.size());
    }
    bool read_bytes(std::span<std::uint8_t> out) override {
        arrive();
        if (!open_ || line_.size() < out.size() || fails(kRead))
            return false;
        std::copy_n(line_.begin(), out.size(), out.begin());
        line_.erase(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(out.size()));
        return true;
    }
    // Blocks in virtual time: until the bytes are there or the time is up.
    bool wait_for_input(int count, int max_ms) override {
        require(max_ms >= 0 && max_ms <= 1000, "a single block on the port is too long");
        for (int waited = 0; waited < max_ms && open_ && static_cast<int>(line_.size()) < count; ++waited) {
            ++clock_.now;
            arrive();
        }
        return open_ && static_cast<int>(line_.size()) >= count;
    }

private:
    static constexpr int kNever = 32;
    bool fails(Call call) { return fail_at_[call] < kNever && calls_[call]++ == fail_at_[call]; }

    // Moves the bytes whose time has come onto the line.
    void arrive() {
        if (!pending_ || !open_)
            return;
        const std::uint32_t since = clock_.now - sent_at_;
        if (since < pending_->delay_ms)
            return;
        std::size_t due = pending_->bytes.size();
        if (pending_->bytes_per_ms > 0)
            due = std::min<std::size_t>(due, (since - pending_->delay_ms + 1) * pending_->bytes_per_ms);
        line_.insert(line_.end(), pending_->bytes.begin() + static_cast<std::ptrdiff_t>(delivered_),
                     pending_->bytes.begin() + static_cast<std::ptrdiff_t>(due));
        delivered_ = due;
    }

    VirtualClock& clock_;
    std::deque<Reply> replies_;
    std::uint8_t fail_at_[kCallKinds]{};
    int calls_[kCallKinds]{};
    bool open_ = false;
    std::deque<std::uint8_t> line_;
    std::optional<Reply> pending_;
    std::uint32_t sent_at_ = 0;
    std::size_t delivered_ = 0;
};

class Ports final : public SerialPortList {
public:
    explicit Ports(int count) {
        for (int i = 1; i <= count; ++i)
            names.push_back("COM" + std::to_string(i));
    }
    std::vector<std::string> port_names() override { return names; }
    std::vector<std::string> names;
};

class Pump final : public EventPump {
public:
    Pump(VirtualClock& clock, std::uint32_t step_ms) : clock_(clock), step_ms_(step_ms) {}
    void process_events(int wait_ms) override {
        require(wait_ms >= 0 && wait_ms <= 1000, "a single wait in the event pump is too long");
        clock_.now += wait_ms > 0 ? static_cast<std::uint32_t>(wait_ms) : step_ms_;
    }

private:
    VirtualClock& clock_;
    std::uint32_t step_ms_;
};

class Messages final : public MessageSink {
public:
    void message(std::string_view, Icon) override { ++shown; }
    bool ask_yes_no(std::string_view) override { return false; }
    int shown = 0;
};


// Virtual time an operation may take: its time-outs plus some turns of slack
// for each wait.
std::uint32_t slack(std::uint32_t step_ms) { return 4 * (step_ms + UsbLink::kPollSliceMs) + 2; }

int frames_for(int first, int last, int chunk) { return (last - first) / chunk + 1; }

// The read lets events run after every step of its progress bar, which it
// steps from 0 to the end of each block received.
std::uint32_t read_progress_turns(int last, int chunk) {
    std::uint32_t turns = 0;
    for (int end = chunk; end - chunk <= last; end += chunk)
        turns += static_cast<std::uint32_t>(end) + 1;
    return turns;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const int port_count = in.byte() % 3 + 1;
    const std::uint32_t step_ms = in.byte() % 64 + 1;
    std::uint8_t fail_at[kCallKinds];
    for (std::uint8_t& f : fail_at)
        f = in.byte();
    const int write_chunk = in.byte() % kMaxBlock + 1;
    const int read_chunk = in.byte() % kMaxBlock + 1;
    const int read_last = in.byte();
    const bool at_startup = (in.byte() & 1) != 0;
    std::deque<Reply> replies;
    while (!in.empty()) {
        Reply r;
        r.delay_ms = static_cast<std::uint32_t>(in.word() % 8192);
        r.bytes_per_ms = in.byte();
        r.bytes = in.bytes(static_cast<std::size_t>(in.word()));
        replies.push_back(std::move(r));
    }

    VirtualClock clock;
    ScriptedPort port(clock, std::move(replies), fail_at);
    Ports ports(port_count);
    Pump pump(clock, step_ms);
    Messages messages;
    SilentStatus status;
    SilentProgress progress;
    SilentMonitorTimer timer;
    std::int16_t op_failed = 7;
    UsbLink link({port, ports, clock, pump, messages, status, timer}, op_failed);
    const std::uint32_t per_wait = slack(step_ms);

    std::uint32_t start = clock.now;
    link.at_startup = at_startup;
    const bool found = link.usb_find_board();
    link.at_startup = false;
    require(clock.now - start <= static_cast<std::uint32_t>(port_count) * (2 * (UsbLink::kQueryReplyMs + per_wait)),
            "the search outlived its time-outs");
    require(!port.is_open(), "the search left a port open");
    require(found == link.board_port.has_value(), "the search result and board_port disagree");
    require(messages.shown == (at_startup && !found ? 1 : 0), "the search reported the wrong number of times");

    // Transfers run against the first port whether the search found it or not.
    link.board_port = ports.names.front();
    messages.shown = 0;
    start = clock.now;
    const PagerImage image;
    const bool written = link.usb_write_range(image, 0, kImageSize - 1, write_chunk, progress);
    require(clock.now - start <=
                static_cast<std::uint32_t>(frames_for(0, kImageSize - 1, write_chunk)) * (UsbLink::kWriteAckMs + per_wait),
            "the write outlived its time-outs");
    require(!port.is_open(), "the write left the port open");
    require(op_failed == 7, "the write touched op_failed");
    require(messages.shown == (written ? 0 : 1), "the write reported the wrong number of times");

    link.board_port = ports.names.front();
    messages.shown = 0;
    start = clock.now;
    const bool read = link.usb_read_range(0, read_last, read_chunk, progress);
    require(clock.now - start <= static_cast<std::uint32_t>(frames_for(0, read_last, read_chunk)) *
                                         (UsbLink::kReadPauseMs + UsbLink::kReadReplyMs + 2 * per_wait) +
                                     read_progress_turns(read_last, read_chunk) * step_ms,
            "the read outlived its time-outs");
    require(!port.is_open(), "the read left the port open");
    require(op_failed == (read ? 0 : -1), "the read left op_failed wrong");
    require(messages.shown == (read ? 0 : 1), "the read reported the wrong number of times");
    require(link.usb_read_image.size() == static_cast<std::size_t>(read_last) + 1, "the read image has the wrong size");
    if (read) {
        require(std::all_of(link.usb_read_image.begin(), link.usb_read_image.end(),
                            [](const auto& b) { return b.has_value(); }),
                "a successful read left bytes unfilled");
    }

    link.Timer1_tick();
    require(!port.is_open(), "the monitor left a port open");
    return 0;
}
