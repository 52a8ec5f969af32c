#pragma once
// A whole-image write and read over the parallel port with the real delay,
// against the simulated board in this process.

namespace pagerprog::bench {

// What the board itself takes: to answer a rising CLK, and to write the pager.
constexpr int kLptAnswerMs = 5;
constexpr int kLptWriteMs = 20;
// The pause after each port write that the floor counts.
constexpr double kLptPauseMs = 0.6;

struct LptTransfer {
    double seconds = 0;
    long port_writes = 0;
    double delay_mean_ms = 0;
    double delay_p99_ms = 0;
    double floor_s() const { return static_cast<double>(port_writes) * kLptPauseMs / 1000.0; }
};

// The quickest of `transfers` runs: the busy-waits are at the mercy of
// whatever else the machine runs, and the quickest shows what the program
// itself costs. Throws std::runtime_error when the board is not found or a
// transfer fails.
LptTransfer measure_lpt_transfer(int transfers);

}  // namespace pagerprog::bench
