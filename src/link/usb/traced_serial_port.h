#pragma once
// A serial port that tells a wire trace what goes over it: each frame sent,
// and each reply as the link took it in, the header byte it hunted for
// together with the rest it then read. Put in front of the real port only
// when a trace is kept.

#include <vector>

#include "link/usb/serial_port.h"
#include "link/wire_trace.h"

namespace pagerprog {

class TracedSerialPort final : public SerialPort {
public:
    TracedSerialPort(SerialPort& port, WireTrace& trace) : port_(port), trace_(trace) {}

    bool open(const std::string& name) override { return port_.open(name); }
    bool close() override;
    bool is_open() const override { return port_.is_open(); }
    bool flush_buffers() override;
    bool write_frame(std::span<const std::uint8_t> frame) override;
    int read_byte() override;
    int bytes_waiting() override { return port_.bytes_waiting(); }
    bool read_bytes(std::span<std::uint8_t> out) override;
    bool wait_for_input(int count, int max_ms) override { return port_.wait_for_input(count, max_ms); }
    // Why the port would not open is the real port's to say.
    OpenFailure open_failure() const override { return port_.open_failure(); }

private:
    // Bytes taken one by one that no read of the rest has followed yet.
    void report_taken();

    SerialPort& port_;
    WireTrace& trace_;
    std::vector<std::uint8_t> taken_;
};

}  // namespace pagerprog
