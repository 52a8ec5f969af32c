// pagerprog-bench: how close the programmer comes to what the line, the port
// and the machine allow. One line per figure, each measured in this run and
// set against its target.
//
//   pagerprog-bench [--program PATH] [--startup-only | --test-page-only | --labels-only | --ledger-only]
//
// PATH is the pagerprog executable whose start-up is measured (by default the
// one built beside this program).

#include "gang_bench.h"
#include "labels_bench.h"
#include "ledger_bench.h"
#include "lpt_bench.h"
#include "paging_bench.h"
#include "serial_wire.h"
#include "startup_bench.h"
#include "usb_bench.h"

#include <QCoreApplication>
#include <QSerialPortInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace pagerprog::bench;

// What the simulated board takes to program the pager before it acknowledges.
constexpr int kProgrammingMs = 100;
constexpr int kCycles = 5;
constexpr int kBatchPagers = 10;
constexpr int kTraceCycles = 9;
constexpr int kStartUps = 3;
constexpr int kLptTransfers = 3;

constexpr double kCycleTarget = 1.03;
constexpr double kCpuTarget = 0.03;
constexpr double kTraceTarget = 0.01;
constexpr double kLptTarget = 1.10;
// The programmer's start-up against a bare Qt main window's in the same run.
constexpr double kStartUpTarget = 1.5;
constexpr double kMemoryTarget = 1.3;
constexpr double kPagingTarget = 1000;
constexpr double kPagingCpuS = 0.5;

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void print_usb_figures(const SerialWire& wire) {
    const UsbCycles cycles = measure_usb_cycles(wire, kCycles);
    const double floor = protocol_floor_s(wire.programming_ms());
    const double overlapped = overlapped_floor_s(wire.programming_ms());
    const double ratio = cycles.median_s / floor;
    std::printf("USB cycle: %.3f s / floor %.3f s = %.3f (target <= %.2f: %s) [write + verify of the whole image at "
                "9600 baud, board programs in %d ms, median of %d after a warm-up, slowest %.3f s; %.3f of the %.3f s floor that "
                "lets the read's bytes cross during its 300 ms pause]\n",
                cycles.median_s, floor, ratio, kCycleTarget, verdict(ratio <= kCycleTarget), wire.programming_ms(),
                kCycles, cycles.slowest_s, cycles.median_s / overlapped, overlapped);
    std::printf("CPU while waiting: %.4f (target <= %.2f: %s) [process CPU time / wall time over the same cycles; "
                "the board runs in another process]\n",
                cycles.cpu_per_wall, kCpuTarget, verdict(cycles.cpu_per_wall <= kCpuTarget));

    const Batch batch = measure_batch(wire, kBatchPagers);
    std::printf("Batch: %.1f pagers/min; floor-derived maximum %.1f/min (%.1f/min with the read's bytes inside its "
                "pause) [auto-increase writing of %d pagers, write + verify each]\n",
                batch.pagers_per_minute(), 60.0 / floor, 60.0 / overlapped, batch.pagers);
}

// The cycles' own spread is about a percent, so the verdict is on the time
// spent inside the trace, which the cycle pays in full; the two medians are
// the check that nothing else got slower.
void print_trace_figure(const SerialWire& wire) {
    const QTemporaryDir dir;
    const TraceCost cost = measure_trace_cost(wire, kTraceCycles, dir.filePath("trace.txt").toStdString());
    const double share = cost.in_trace_ms_per_cycle / (cost.untraced_median_s * 1000.0);
    std::printf("Wire trace: %.3f ms of a %.3f s cycle spent in the trace = %.5f (target <= %.2f: %s) [write + "
                "verify cycle with --trace, every frame decoded and flushed to the file line by line; cycle medians "
                "%.3f s traced / %.3f s untraced = %.3f, %d of each taking turns; without --trace nothing is "
                "called]\n",
                cost.in_trace_ms_per_cycle, cost.untraced_median_s, share, kTraceTarget, verdict(share <= kTraceTarget),
                cost.traced_median_s, cost.untraced_median_s, cost.ratio(), kTraceCycles);
}

void print_lpt_figure() {
    const LptTransfer t = measure_lpt_transfer(kLptTransfers);
    const double ratio = t.seconds / t.floor_s();
    std::printf("Parallel port: %.3f s / (%ld port writes x %.1f ms = %.3f s) = %.3f (target <= %.2f: %s) "
                "[whole-image write + read, quickest of %d; delay() mean %.4f ms, 99th percentile %.4f ms; board answers in %d ms, "
                "programs in %d ms]\n",
                t.seconds, t.port_writes, kLptPauseMs, t.floor_s(), ratio, kLptTarget, verdict(ratio <= kLptTarget),
                kLptTransfers, t.delay_mean_ms, t.delay_p99_ms, kLptAnswerMs, kLptWriteMs);
}

void print_startup_figure(const std::string& program) {
    std::string why_not;
    const auto bare = measure_startup(PAGERPROG_BARE_WINDOW_EXE, kStartUps, why_not);
    const auto startup = bare ? measure_startup(program, kStartUps, why_not) : std::nullopt;
    if (!startup) {
        std::printf("Start-up: n/a (target <= %.1f x a bare Qt main window) [%s]\n"
                    "Peak resident memory: n/a (target <= %.1f x a bare Qt main window)\n",
                    kStartUpTarget, why_not.c_str(), kMemoryTarget);
        return;
    }
    const double beyond = startup->shown_ms - kCalibrationMs;
    const double bare_beyond = bare->shown_ms - kCalibrationMs;
    const double ratio = beyond / bare_beyond;
    const double memory_ratio = startup->peak_rss_mb / bare->peak_rss_mb;
    const std::string ports = startup->serial_ports_hidden
                                  ? "serial ports hidden from it"
                                  : std::to_string(QSerialPortInfo::availablePorts().size()) + " serial ports listed";
    std::printf("Start-up: %.0f ms beyond the %.0f ms calibration / bare Qt main window %.0f ms beyond as long a "
                "pause = %.2f (target <= %.1f: %s) [process start to main window shown, offscreen, no default.tbl, "
                "median of %d; %s]\n",
                beyond, kCalibrationMs, bare_beyond, ratio, kStartUpTarget, verdict(ratio <= kStartUpTarget),
                kStartUps, ports.c_str());
    std::printf("Peak resident memory: %.1f MB / bare Qt main window %.1f MB = %.2f (target <= %.1f: %s)\n",
                startup->peak_rss_mb, bare->peak_rss_mb, memory_ratio, kMemoryTarget,
                verdict(memory_ratio <= kMemoryTarget));
}

void print_paging_figure() {
    const PagingSpeed s = measure_paging(kPagingCpuS);
    std::printf("Test page: %.0f s of audio per s of CPU (target >= %.0f: %s) [four capcodes, 40 digits, WAV bytes "
                "at 48000 Hz, slowest rate %d bit/s: %.1f s of audio in %.3f s of CPU]\n",
                s.ratio(), kPagingTarget, verdict(s.ratio() >= kPagingTarget), s.baud, s.audio_s, s.cpu_s);
}

std::string program_from(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == "--program")
            return argv[i + 1];
    }
    return PAGERPROG_EXE;
}

// `--startup-only`, `--test-page-only`, `--labels-only`, `--ledger-only`: one figure alone, to
// take it several times in a row without the minutes of the other figures.
bool given(int argc, char** argv, std::string_view option) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == option)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = program_from(argc, argv);
    if (given(argc, argv, "--startup-only")) {
        QCoreApplication app(argc, argv);
        print_startup_figure(program);
        return 0;
    }
    if (given(argc, argv, "--test-page-only")) {
        print_paging_figure();
        return 0;
    }
    if (given(argc, argv, "--labels-only")) {
        QCoreApplication app(argc, argv);
        print_labels_figure();
        return 0;
    }
    try {
        // Before anything starts a thread: the board's process is forked.
        const SerialWire wire(kProgrammingMs);
        const auto gang_wires = make_gang_wires(kProgrammingMs);
        QCoreApplication app(argc, argv);
        if (given(argc, argv, "--ledger-only")) {
            print_ledger_figures(gang_wires, wire);
            return 0;
        }
        print_usb_figures(wire);
        print_trace_figure(wire);
        print_gang_figures(gang_wires, wire);
        print_ledger_figures(gang_wires, wire);
        print_lpt_figure();
        print_startup_figure(program);
        print_paging_figure();
        print_labels_figure();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pagerprog-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
