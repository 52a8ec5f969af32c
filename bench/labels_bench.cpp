#include "labels_bench.h"

#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

#include "child_run.h"
#include "ledger/ledger_store.h"

namespace pagerprog::bench {

namespace {

constexpr int kLabels = 1000;
constexpr double kSecondsTarget = 2.0;
constexpr double kMemoryTargetMb = 100;

// A batch as a bench leaves it: every pager passed, serial scanned.
void fill_ledger(const std::string& folder) {
    const auto ledger = open_ledger(folder, folder);
    for (int i = 0; i < kLabels; ++i) {
        Dealing d;
        d.series = "order";
        d.capcodes = {100000 + i, std::nullopt};
        d.addresses = {{{100000 + i, true}, {9999, true}, {0, false}, {0, false}}};
        d.channel = Channel{153212500, 1200};
        d.holder = "Ward " + std::to_string(i % 40);
        d.station = "bench";
        d.port = "/dev/ttyUSB0";
        d.serial = "SN" + std::to_string(200000 + i);
        d.reserved_at = ledger_time_now();
        const Reservation r = ledger->reserve(d, false);
        if (r.reserved) ledger->settle(r.id, DealingState::Passed);
    }
}

}  // namespace

void print_labels_figure() {
    const QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    fill_ledger(folder);
    const ChildRun run = run_child({PAGERPROG_CLI_EXE, "labels", "--records", folder, "--series", "order", "-o",
                                    folder + "/labels.pdf"});
    if (run.status != 0) {
        std::printf("Labels: n/a (target <= %.0f s and %.0f MB) [pagerprog-cli labels ended with %d]\n", kSecondsTarget,
                    kMemoryTargetMb, run.status);
        return;
    }
    const bool met = run.seconds <= kSecondsTarget && run.peak_mb <= kMemoryTargetMb;
    std::printf("Labels: %.2f s, %.1f MB peak resident (target <= %.0f s and %.0f MB: %s) [pagerprog-cli labels: %d "
                "passed pagers read from an SQLite ledger, laid out on %d A4 sheets of 3x7 with their QR codes, "
                "written as one PDF]\n",
                run.seconds, run.peak_mb, kSecondsTarget, kMemoryTargetMb, met ? "met" : "MISSED", kLabels,
                (kLabels + 20) / 21);
}

}  // namespace pagerprog::bench
