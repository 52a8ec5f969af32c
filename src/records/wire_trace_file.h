#pragma once
// The wire trace as a text file, one line per exchange:
//
//     1234.567  ->  54 65 73 ... 2E 00  AS, length 76, checksum right
//     5301.012  <-  54 65 73 ... 01 52  reply to AS: AS, length 1, checksum right
//       12.345  ->  5A  byte, port writes FF FE FF FE ..., 10.234 ms
//
// The time is in milliseconds with microseconds since the trace began. Every
// line is pushed to the disk as it is written, so a trace ends where the
// program did. Only a trace (or an empty file) is written over: a table file
// named by mistake, a FIFO or a device is refused (files/output_file.h).

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "link/wire_trace.h"

namespace pagerprog {

// What a USB frame says of itself: its opcode, its length byte and whether
// its checksum is right; or why it is no frame.
std::string describe_frame(std::span<const std::uint8_t> bytes);

class WireTraceFile final : public WireTrace {
public:
    // Starts the file afresh. `tell` hears once why the trace cannot be
    // written, at the start or when the disk fills.
    WireTraceFile(const std::string& path, std::function<void(const std::string&)> tell);
    ~WireTraceFile() override;
    WireTraceFile(const WireTraceFile&) = delete;
    WireTraceFile& operator=(const WireTraceFile&) = delete;

    void frame_sent(std::span<const std::uint8_t> frame) override;
    void reply_taken(std::span<const std::uint8_t> bytes) override;
    void port_written(std::uint8_t value) override;
    void unit_done(std::string_view what, int value, bool sent) override;

private:
    using Clock = std::chrono::steady_clock;

    void write_line(bool sent, const std::string& bytes, const std::string& meaning);
    void fail(const std::string& why);

    std::string path_;
    std::function<void(const std::string&)> tell_;
    OutputFile file_;
    bool open_ = false;
    Clock::time_point start_ = Clock::now();
    std::string last_opcode_;                 // of the last frame sent: what a reply answers
    std::vector<std::uint8_t> unit_writes_;   // the data register writes of the byte or pattern under way
    Clock::time_point unit_start_;
};

}  // namespace pagerprog
