#include "ledger_bench.h"

#include "ledger_scale_bench.h"

#include "bench_host.h"
#include "gang/qt_gang_boards.h"
#include "image/capcode.h"
#include "image/default_image.h"
#include "ledger/capcode_dealer.h"
#include "ledger/ledger_store.h"
#include "ledger/postgres_ledger.h"
#include "postgres_cluster.h"
#include "usb_bench.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace pagerprog::bench {

namespace {

constexpr int kCycles = 7;
constexpr int kRounds = 5;
constexpr int kBoardsPerStation = 4;
constexpr double kSingleShareTarget = 0.02;
constexpr double kRoundTarget = 1.02;
constexpr double kStationsTarget = 7.6;

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

SeriesRun series_run(const std::string& series, const std::string& station) {
    SeriesRun run;
    run.series = series;
    run.table_file = "bench.tbl";
    run.station = station;
    run.first = {1000, 1234567};
    run.rising = {true, false};
    return run;
}

PagerImage image_for(const CapcodePair& capcodes) {
    PagerImage image = default_image();
    store_capcode(image, 0, capcodes[0]);
    store_capcode(image, 1, capcodes[1]);
    return image;
}

std::vector<std::string> ports_of(const std::vector<std::unique_ptr<SerialWire>>& wires, std::size_t from,
                                  std::size_t count) {
    std::vector<std::string> ports;
    for (std::size_t i = from; i < from + count; ++i) {
        const std::string& port = wires.at(i)->port_path();
        if (!board_answers(port, system_board_time))
            throw std::runtime_error("the simulated board does not answer on " + port);
        ports.push_back(port);
    }
    return ports;
}

// A gang round as the gang command runs it: the boards' capcodes dealt and
// reserved first, then every board writes and verifies in its own thread
// and settles its pager as soon as it is done. Returns the pagers that passed.
int ledger_round(const std::vector<std::string>& ports, CapcodeDealer& dealer) {
    dealer.start_round(ports);
    std::vector<CapcodeDeal> deals;
    for (const std::string& port : ports) {
        const DealOutcome outcome = dealer.deal(port);
        if (!outcome.deal) throw std::runtime_error("no capcodes dealt: " + outcome.refusal);
        deals.push_back(*outcome.deal);
    }
    std::deque<SharedProgress> progress(deals.size());
    std::mutex settling;
    int passed = 0;
    on_board_threads(
        deals.size(),
        [&](std::size_t i) {
            const bool ok = write_and_verify(deals[i].port, image_for(deals[i].capcodes), progress[i],
                                             system_board_time)
                                .passed;
            const std::lock_guard one_at_a_time(settling);
            dealer.settle(deals[i], ok);
            passed += ok ? 1 : 0;
        },
        [] {}, 100);
    return passed;
}

// The single cycle with its reservation and settlement, timed apart.
void print_single_share(const SerialWire& wire, CapcodeLedger& ledger) {
    CapcodeDealer dealer(ledger, series_run("single", "bench"));
    const std::string port = wire.port_path();
    SharedProgress progress;
    std::vector<double> in_ledger;
    std::vector<double> cycles;
    for (int c = 0; c <= kCycles; ++c) {
        const double t0 = wall_s();
        const DealOutcome outcome = dealer.deal(port);
        const double t1 = wall_s();
        if (!outcome.deal) throw std::runtime_error("no capcodes dealt: " + outcome.refusal);
        const bool ok = write_and_verify(port, image_for(outcome.deal->capcodes), progress, system_board_time).passed;
        const double t2 = wall_s();
        dealer.settle(*outcome.deal, ok);
        const double t3 = wall_s();
        if (!ok) throw std::runtime_error("a pager of the single-board cycles failed");
        if (c == 0) continue;  // the first pays for first use
        in_ledger.push_back((t1 - t0) + (t3 - t2));
        cycles.push_back(t3 - t0);
    }
    const double share = median(in_ledger) / median(cycles);
    std::printf("Ledger, single board: %.2f ms of a %.3f s cycle in the ledger = %.4f (target <= %.2f: %s) [SQLite "
                "in a records folder, WAL, every reservation and settlement its own transaction synced to disk; "
                "median of %d write + verify cycles after a warm-up]\n",
                median(in_ledger) * 1000.0, median(cycles), share, kSingleShareTarget,
                verdict(share <= kSingleShareTarget), kCycles);
}

void print_gang_round(const std::vector<std::unique_ptr<SerialWire>>& wires, double single_cycle_s,
                      CapcodeLedger& ledger) {
    const auto ports = ports_of(wires, 0, kBoardsPerStation);
    CapcodeDealer dealer(ledger, series_run("gang", "bench"));
    ledger_round(ports, dealer);
    std::vector<double> rounds;
    for (int r = 0; r < kRounds; ++r) {
        const double t0 = wall_s();
        const int passed = ledger_round(ports, dealer);
        rounds.push_back(wall_s() - t0);
        if (passed != kBoardsPerStation) throw std::runtime_error("a pager of a gang round with the ledger failed");
    }
    const double ratio = median(rounds) / single_cycle_s;
    std::printf("Ledger, gang of four: round %.3f s = %.3f x the single-board cycle (%.3f s) (target <= %.2f: %s) "
                "[SQLite ledger, capcodes reserved before the round, each board settled as it finishes; median of %d "
                "rounds after a warm-up]\n",
                median(rounds), ratio, single_cycle_s, kRoundTarget, verdict(ratio <= kRoundTarget), kRounds);
}

void print_two_stations(const std::vector<std::unique_ptr<SerialWire>>& wires, double single_cycle_s) {
    test::PostgresCluster cluster(true);
    if (!cluster.skip_reason().empty()) {
        std::printf("Ledger, two stations on PostgreSQL: n/a (target >= %.1f) [%s]\n", kStationsTarget,
                    cluster.skip_reason().c_str());
        return;
    }
    const std::string url = cluster.new_database("bench");
    const std::vector<std::vector<std::string>> stations = {ports_of(wires, 0, kBoardsPerStation),
                                                            ports_of(wires, kBoardsPerStation, kBoardsPerStation)};
    PostgresLedger ledger_a(url);
    PostgresLedger ledger_b(url);
    // Station A starts the series; then both go on with it, as two stations
    // do with --continue.
    {
        CapcodeDealer starter(ledger_a, series_run("stations", "station A"));
        ledger_round(stations[0], starter);
    }
    SeriesRun run_a = series_run("stations", "station A");
    SeriesRun run_b = series_run("stations", "station B");
    run_a.continue_series = run_b.continue_series = true;
    CapcodeDealer dealer_a(ledger_a, run_a);
    CapcodeDealer dealer_b(ledger_b, run_b);
    CapcodeDealer* dealers[] = {&dealer_a, &dealer_b};
    int passed[2] = {0, 0};
    const auto both_stations = [&](int rounds) {
        std::vector<std::thread> threads;
        for (int s = 0; s < 2; ++s)
            threads.emplace_back([&, s] {
                for (int r = 0; r < rounds; ++r) passed[s] += ledger_round(stations[static_cast<std::size_t>(s)], *dealers[s]);
            });
        for (std::thread& t : threads) t.join();
    };
    both_stations(1);
    passed[0] = passed[1] = 0;
    const double t0 = wall_s();
    both_stations(kRounds);
    const double wall = wall_s() - t0;
    const int pagers = passed[0] + passed[1];
    if (pagers != 2 * kBoardsPerStation * kRounds)
        throw std::runtime_error("a pager of the two stations failed");
    const double per_minute = pagers * 60.0 / wall;
    const double single_per_minute = 60.0 / single_cycle_s;
    const double ratio = per_minute / single_per_minute;
    std::printf("Ledger, two stations of four on one PostgreSQL database: %.1f pagers/min = %.2f x one board's %.1f "
                "(target >= %.1f: %s) [%d rounds at each station at once, one series, one connection per station, "
                "the server committing durably on a Unix socket]\n",
                per_minute, ratio, single_per_minute, kStationsTarget, verdict(ratio >= kStationsTarget), kRounds);
}

}  // namespace

void print_ledger_figures(const std::vector<std::unique_ptr<SerialWire>>& wires, const SerialWire& single) {
    const UsbCycles cycle = measure_usb_cycles(single, kCycles);
    const QTemporaryDir records;
    const auto ledger = open_ledger(records.path().toStdString(), records.path().toStdString());
    print_single_share(single, *ledger);
    print_gang_round(wires, cycle.median_s, *ledger);
    print_two_stations(wires, cycle.median_s);
    print_ledger_scale_figures(single.port_path());
}

}  // namespace pagerprog::bench
