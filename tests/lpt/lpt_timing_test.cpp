// The 0.6 ms pause and the calibrated fallback loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "link/steady_clock.h"
#include "lpt_test_host.h"

namespace pagerprog::testing {
namespace {

struct Host {
    explicit Host(HighResCounter& counter, Clock& clock)
        : link(port, counter, clock, pump, messages, progress, op_failed) {}
    FakeClock clock_for_port;
    LptBoardSim port{clock_for_port, 0x378};
    FakePump pump;
    RecordingMessages messages;
    RecordingProgress progress;
    std::int16_t op_failed = 0;
    LptLink link;
};

struct PauseCase {
    std::int64_t step;  // ticks per reading at 10 MHz
    int readings;
};

class DelayTest : public ::testing::TestWithParam<PauseCase> {};

// Ends at the first reading more than 6000 ticks (0.6 ms) after the first.
TEST_P(DelayTest, ReadsTheCounterUntilMoreThanSixTenthsOfAMillisecondPassed) {
    FakeCounter counter(10000000, GetParam().step);
    FakeClock clock;
    Host host(counter, clock);
    host.link.delay();
    EXPECT_EQ(counter.reads, GetParam().readings);
    EXPECT_EQ(clock.reads(), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, DelayTest,
                         ::testing::Values(PauseCase{1000, 8}, PauseCase{6000, 3}, PauseCase{6001, 2},
                                           PauseCase{3001, 3}));

struct CalibrationCase {
    int readings_per_ms;
    std::int32_t loops_per_ms;
};

class CaltimeTest : public ::testing::TestWithParam<CalibrationCase> {};

// n readings until the clock is more than 200 ms on; loops_per_ms = Int(n / 200 + 0.5).
TEST_P(CaltimeTest, CountsReadingsOverTwoHundredMillisecondsAndRounds) {
    FakeCounter counter(0, 0);
    FakeClock clock(1, GetParam().readings_per_ms);
    Host host(counter, clock);
    host.link.caltime();
    EXPECT_EQ(host.link.loops_per_ms(), GetParam().loops_per_ms);
    EXPECT_EQ(clock.reads(), 201 * GetParam().readings_per_ms + 1);
}

// 201 ms of readings: 10 a ms gives 10.05 + 0.5, 100 a ms gives 100.5 + 0.5.
INSTANTIATE_TEST_SUITE_P(Rates, CaltimeTest,
                         ::testing::Values(CalibrationCase{10, 10}, CalibrationCase{100, 101},
                                           CalibrationCase{1, 1}));

TEST(LptCalDelay, WithoutAHighResolutionCounterDelayTakesLoopsPerMsPlusTwoReadings) {
    FakeCounter counter(0, 0);
    FakeClock clock(1, 40);
    Host host(counter, clock);
    host.link.caltime();
    ASSERT_EQ(host.link.loops_per_ms(), 40);

    const int before = clock.reads();
    host.link.delay();
    EXPECT_EQ(clock.reads() - before, 42);
    EXPECT_EQ(counter.reads, 0);
}

// The machine's own clocks: a sanity check of the real pause, not a benchmark.
// A pause never ends early, however loaded the machine; how little it lasts
// beyond 0.6 ms is the bench's to measure (its LPT delay spread), since a
// busy machine takes the processor away in the middle of a pause. The upper
// bound only catches a pause in the wrong unit, a thousand times too long.
TEST(LptRealTime, DelayLastsALittleOverSixTenthsOfAMillisecond) {
    SteadyCounter counter;
    SteadyClock clock;
    Host host(counter, clock);
    using std::chrono::steady_clock;
    constexpr int kCalls = 200;
    std::vector<steady_clock::duration> took(kCalls);
    for (auto& t : took) {
        const auto start = steady_clock::now();
        host.link.delay();
        t = steady_clock::now() - start;
        ASSERT_GT(t, std::chrono::microseconds(600));
    }
    std::nth_element(took.begin(), took.begin() + kCalls / 2, took.end());
    EXPECT_LT(took[kCalls / 2], std::chrono::milliseconds(100)) << "the median pause";
}

TEST(LptRealTime, CaltimeFindsAPlausibleLoopCount) {
    SteadyCounter counter;
    SteadyClock clock;
    Host host(counter, clock);
    const auto start = std::chrono::steady_clock::now();
    host.link.caltime();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_GE(host.link.loops_per_ms(), 50);
    EXPECT_LE(host.link.loops_per_ms(), 100000000);
}

}  // namespace
}  // namespace pagerprog::testing
