#pragma once
// A simulated USB board at the end of a 9600-baud line, in a process of its
// own so that none of its work counts as the programmer's CPU time.
//
// The programmer opens one pseudo-terminal; the board serves another; between
// them a relay passes each byte on only when the line would have carried it:
// ten bit times (start, eight data, stop) after the previous byte in the same
// direction, or after its own arrival when the line was idle. Both directions
// run at once, as on a real full-duplex line, and the schedule is absolute so
// late wake-ups never add up.

#include <chrono>
#include <string>
#include <sys/types.h>

namespace pagerprog::bench {

// Ten bit times at 9600 baud.
constexpr std::chrono::nanoseconds kByteTime{10 * 1'000'000'000LL / 9600};

class SerialWire {
public:
    // Forks the board process. Call before any thread or Qt object exists.
    // `programming_ms` is how long the board takes to program the pager.
    explicit SerialWire(int programming_ms);
    ~SerialWire();
    SerialWire(const SerialWire&) = delete;
    SerialWire& operator=(const SerialWire&) = delete;

    // The device the programmer opens.
    const std::string& port_path() const { return port_path_; }
    int programming_ms() const { return programming_ms_; }

private:
    pid_t child_ = -1;
    int control_fd_ = -1;  // closing it ends the board process
    std::string port_path_;
    int programming_ms_;
};

}  // namespace pagerprog::bench
