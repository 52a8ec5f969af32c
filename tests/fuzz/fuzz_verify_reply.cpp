// Any reply to the read-back of a USB verify, arriving in pieces: the verify
// passes exactly when the reply is the board's whole frame, its checksum
// holding and its data the image, and every other reply is reported once.
//
// Input layout: byte 0, bytes per pump turn - 1 (mod 128); then the reply.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "image/default_image.h"
#include "link/silent_views.h"
#include "link/usb/board_frame.h"
#include "operations/usb_sequences.h"

using namespace pagerprog;

namespace {

class VirtualClock final : public Clock {
public:
    std::uint32_t now_ms() override { return now; }
    std::uint32_t now = 0xFFFFF000u;  // every wait also crosses the wrap
};

// The board's reply comes a few bytes a turn of the event pump, each turn 10 ms.
class ReplyingPort final : public SerialPort {
public:
    ReplyingPort(VirtualClock& clock, std::vector<std::uint8_t> reply, std::size_t per_turn)
        : clock_(clock), reply_(std::move(reply)), per_turn_(per_turn) {}

    void turn() {
        clock_.now += 10;
        if (asked_) arrived_ = std::min(reply_.size(), arrived_ + per_turn_);
    }

    bool open(const std::string&) override { return open_ = true; }
    bool close() override { return std::exchange(open_, false); }
    bool is_open() const override { return open_; }
    bool flush_buffers() override { return open_; }
    bool write_frame(std::span<const std::uint8_t> frame) override {
        if (!frame_checksum_ok(frame)) std::abort();
        asked_ = true;
        return open_;
    }
    int read_byte() override { return -1; }
    int bytes_waiting() override { return open_ ? static_cast<int>(arrived_ - taken_) : -1; }
    bool read_bytes(std::span<std::uint8_t> out) override {
        if (!open_ || arrived_ - taken_ < out.size()) return false;
        std::copy_n(reply_.begin() + static_cast<std::ptrdiff_t>(taken_), out.size(), out.begin());
        taken_ += out.size();
        return true;
    }
    bool wait_for_input(int, int) override { return false; }

private:
    VirtualClock& clock_;
    std::vector<std::uint8_t> reply_;
    std::size_t per_turn_;
    bool open_ = false;
    bool asked_ = false;
    std::size_t arrived_ = 0;
    std::size_t taken_ = 0;
};

class TurningPump final : public EventPump {
public:
    explicit TurningPump(ReplyingPort& port) : port_(port) {}
    void process_events(int) override { port_.turn(); }

private:
    ReplyingPort& port_;
};

class CountingMessages final : public MessageSink {
public:
    void message(std::string_view, Icon) override { ++shown; }
    bool ask_yes_no(std::string_view) override { return false; }
    int shown = 0;
};

class NoPorts final : public SerialPortList {
public:
    std::vector<std::string> port_names() override { return {}; }
};

// What the verify rule accepts: a whole-image reply with the board's header
// "Tessaloran" first (the opcode and length bytes after it are the
// firmware's), whose checksum holds and whose data bytes are the image.
bool matches(const std::vector<std::uint8_t>& reply, const PagerImage& image) {
    constexpr std::size_t kReply = kImageSize + 15;
    constexpr std::string_view kPrefix = "Tessaloran";
    if (reply.size() < kReply || !std::equal(kPrefix.begin(), kPrefix.end(), reply.begin())) return false;
    unsigned sum = 0;
    for (std::size_t i = 10; i < 13 + kImageSize; ++i) sum = (sum + reply[i]) % 65536;
    if (reply[13 + kImageSize] != sum / 256 || reply[14 + kImageSize] != sum % 256) return false;
    return std::equal(image.bytes().begin(), image.bytes().end(), reply.begin() + 13);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::vector<std::uint8_t> reply(data + 1, data + size);
    VirtualClock clock;
    ReplyingPort port(clock, reply, data[0] % 128 + 1u);
    TurningPump pump(port);
    NoPorts ports;
    CountingMessages messages;
    SilentStatus status;
    SilentMonitorTimer timer;
    SilentProgress progress;
    std::int16_t op_failed = 0;
    UsbLink link({port, ports, clock, pump, messages, status, timer}, op_failed);
    link.board_port = "board";
    PagerImage image = default_image();
    UsbSequences sequences(link, op_failed, image, progress, messages, pump);

    sequences.verify();
    const bool passed = op_failed == 0;
    if (passed != matches(reply, image)) std::abort();
    if (messages.shown != (passed ? 0 : 1)) std::abort();
    if (port.is_open()) std::abort();
    return 0;
}
