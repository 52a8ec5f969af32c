#include "lpt_bench.h"

#include "bench_host.h"
#include "boardsim/lpt_board_sim.h"
#include "link/lpt/lpt_link.h"
#include "link/qt_event_pump.h"
#include "link/steady_clock.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace pagerprog::bench {

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

constexpr int kDelaySamples = 5000;

PagerImage patterned_image() {
    PagerImage image;
    for (int i = 0; i < kImageSize; ++i)
        image[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return image;
}

// Each delay() alone, as often as a whole image takes, for its spread.
std::vector<double> sample_delays(LptLink& link) {
    std::vector<double> samples(kDelaySamples);
    for (double& sample : samples) {
        const auto t0 = Clock::now();
        link.delay();
        sample = Millis(Clock::now() - t0).count();
    }
    std::sort(samples.begin(), samples.end());
    return samples;
}

}  // namespace

LptTransfer measure_lpt_transfer(int transfers) {
    SteadyClock clock;
    SteadyCounter counter;
    QtEventPump pump;
    CountingMessages messages;
    SilentProgress progress;
    std::int16_t op_failed = 0;
    LptBoardSim board(clock, kLptBases[0]);
    board.set_answer_ms(kLptAnswerMs);
    board.set_write_ms(kLptWriteMs);
    LptLink link(board, counter, clock, pump, messages, progress, op_failed);
    if (!link.lpt_find_board())
        throw std::runtime_error("the simulated parallel-port board does not answer");

    const PagerImage image = patterned_image();
    LptTransfer best;
    for (int i = 0; i < transfers; ++i) {
        const std::size_t writes_before = board.writes().size();
        const auto t0 = Clock::now();
        link.write_pager(image, 0, kImageSize - 1);
        link.read_pager(0, kImageSize - 1);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (op_failed != 0 || link.read_image_bytes() != image)
            throw std::runtime_error("the parallel-port write and read did not bring the image back");
        if (i == 0 || seconds < best.seconds) {
            best.seconds = seconds;
            best.port_writes = static_cast<long>(board.writes().size() - writes_before);
        }
    }
    const std::vector<double> delays = sample_delays(link);
    best.delay_mean_ms = std::accumulate(delays.begin(), delays.end(), 0.0) / static_cast<double>(delays.size());
    best.delay_p99_ms = delays[delays.size() * 99 / 100];
    return best;
}

}  // namespace pagerprog::bench
