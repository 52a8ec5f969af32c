#pragma once
// The sub-millisecond time base of the parallel-port signalling. The
// millisecond clock cannot time the 0.6 ms pause after each port write, so
// the pause counts ticks of a monotonic high-resolution counter instead.

#include <chrono>
#include <cstdint>

namespace pagerprog {

class HighResCounter {
public:
    virtual ~HighResCounter() = default;
    // Ticks per second; 0 when the machine has no such counter.
    virtual std::int64_t frequency() = 0;
    virtual std::int64_t count() = 0;
};

// The machine's monotonic clock, in its native ticks.
class SteadyCounter final : public HighResCounter {
    using Clock = std::chrono::steady_clock;
    static_assert(Clock::is_steady);

public:
    std::int64_t frequency() override { return Clock::period::den / Clock::period::num; }
    std::int64_t count() override { return Clock::now().time_since_epoch().count(); }
};

}  // namespace pagerprog
