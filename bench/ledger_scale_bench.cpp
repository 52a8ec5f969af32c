#include "ledger_scale_bench.h"

#include <sqlite3.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_host.h"
#include "child_run.h"
#include "image/capcode.h"
#include "image/default_image.h"
#include "image/field_map.h"
#include "ledger/ledger_store.h"
#include "records/records_location.h"
#include "tables/table_file.h"

namespace pagerprog::bench {

namespace {

constexpr int kSettledPagers = 100000;
constexpr int kRuns = 3;
constexpr double kScaleTarget = 1.5;
constexpr int kImportSmall = 10000;
constexpr int kImportLarge = 100000;
// Ten times the lines in at most this many times the time: linear, with
// room for a machine that is shared.
constexpr double kImportLinearTarget = 11.0;

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

ChildRun median_run(std::vector<ChildRun> runs) {
    std::sort(runs.begin(), runs.end(), [](const ChildRun& a, const ChildRun& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
}

// A records folder with a table file whose 1st capcode rises and whose 2nd
// every pager of the series shares, both enabled.
class Bench {
public:
    explicit Bench(const std::string& port) : port_(port) {
        PagerImage image = default_image();
        store_capcode(image, 0, 100000);
        store_capcode(image, 1, 1234567);
        image[capcode_base(0)] |= 0x80;
        image[capcode_base(1)] |= 0x80;
        if (!write_table_file(table(), image, 4, 1).ok) throw std::runtime_error("cannot write " + table());
        std::ofstream(enters()) << "\n\n\n";
    }
    std::string folder() const { return dir_.path().toStdString(); }
    std::string table() const { return folder() + "/big.tbl"; }
    std::string enters() const { return folder() + "/enters"; }
    std::string output() const { return folder() + "/output"; }

    // `pagerprog-cli write` of `pagers` pagers of the series.
    ChildRun write(int pagers, bool continuing) const {
        std::vector<std::string> arguments = {PAGERPROG_CLI_EXE, "write", "--port", port_, table(), "--count",
                                              std::to_string(pagers), "--auto-increase", "1", "--records", folder()};
        if (continuing) arguments.push_back("--continue");
        return checked(run_child(arguments, enters(), output()));
    }
    ChildRun ledger(const std::vector<std::string>& more) const {
        std::vector<std::string> arguments = {PAGERPROG_CLI_EXE, "ledger", "--records", folder()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return checked(run_child(arguments, {}, output()));
    }

private:
    ChildRun checked(const ChildRun& run) const {
        if (run.status == 0) return run;
        std::ifstream said(output());
        const std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
        throw std::runtime_error("pagerprog-cli ended with " + std::to_string(run.status) + ": " + text);
    }

    QTemporaryDir dir_;
    std::string port_;
};

void execute(sqlite3* db, const std::string& sql) {
    char* why = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &why) != SQLITE_OK) {
        const std::string text = why ? why : "?";
        sqlite3_free(why);
        throw std::runtime_error("filling the ledger: " + text);
    }
}

// The ledger's first pager, as the program dealt it, copied until the
// series holds `pagers` settled pagers: each copy with the next 1st capcode
// and its own claim on the air, and a holder of every claim the first has
// (the 2nd capcode, which the series shares, has them all).
void copy_first_pager(const std::string& folder, int pagers) {
    sqlite3* db = nullptr;
    if (sqlite3_open((folder + "/" + kLedgerFileName).c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the bench's ledger");
    const std::string copies = std::to_string(pagers - 1);
    const std::string columns =
        "series, capcode1, capcode2, state, station, port, table_file, serial, reserved_at, settled_at, address1, "
        "address2, address3, address4, enabled, frequency_hz, baud, holder, kind, owner_process, owner_started";
    try {
        execute(db, "BEGIN");
        execute(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + copies +
                        ") INSERT INTO dealings(" + columns + ") SELECT series, capcode1 + i, capcode2, state, station, "
                        "port, table_file, 'SN' || i, reserved_at, settled_at, address1 + i, address2, address3, address4, "
                        "enabled, frequency_hz, baud, holder, kind, owner_process, owner_started FROM dealings, n "
                        "WHERE id = 1 ORDER BY i");
        execute(db, "INSERT INTO air_claims SELECT frequency_hz, baud, capcode1, 'pager:' || id FROM dealings WHERE id > 1");
        execute(db, "INSERT INTO air_holders SELECT d.id, h.frequency_hz, h.baud, CASE WHEN h.capcode = f.capcode1 THEN "
                    "d.capcode1 ELSE h.capcode END FROM dealings f JOIN air_holders h ON h.dealing_id = f.id JOIN "
                    "dealings d ON d.id > 1 WHERE f.id = 1");
        execute(db, "COMMIT");
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

struct SeriesCost {
    ChildRun one;      // a one-pager run, --continue
    double further_s;  // each further pager of a running series
};

SeriesCost series_cost(const Bench& bench) {
    std::vector<ChildRun> ones, twos;
    for (int r = 0; r < kRuns; ++r) {
        ones.push_back(bench.write(1, true));
        twos.push_back(bench.write(2, true));
    }
    const ChildRun one = median_run(ones);
    return {one, median_run(twos).seconds - one.seconds};
}

void print_series_scale(const std::string& port) {
    const Bench empty(port);
    const Bench full(port);
    for (const Bench* bench : {&empty, &full}) bench->write(1, false);
    copy_first_pager(full.folder(), kSettledPagers);
    const SeriesCost few = series_cost(empty);
    const SeriesCost many = series_cost(full);
    const double one_ratio = many.one.seconds / few.one.seconds;
    const double further_ratio = many.further_s / few.further_s;
    std::printf("Ledger at %d settled pagers: one-pager run %.2f s = %.2f x the nearly empty ledger's %.2f s (target "
                "<= %.1f: %s), CPU %.2f s against %.2f s, %.1f MB against %.1f MB peak resident; each further pager "
                "%.3f s = %.2f x %.3f s (target <= %.1f: %s) [pagerprog-cli write --continue --count 1 and 2 on the "
                "simulated USB board, median of %d]\n",
                kSettledPagers, many.one.seconds, one_ratio, few.one.seconds, kScaleTarget,
                verdict(one_ratio <= kScaleTarget), many.one.cpu_s, few.one.cpu_s, many.one.peak_mb, few.one.peak_mb,
                many.further_s, further_ratio, few.further_s, kScaleTarget, verdict(further_ratio <= kScaleTarget),
                kRuns);
    const std::string capcode = std::to_string(100000 + kSettledPagers / 2);
    for (const auto& [what, arguments] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"ledger", {}}, {"ledger --find-capcode", {"--find-capcode", capcode}}, {"ledger --find", {"--find", "SN" + std::to_string(kSettledPagers / 2)}}}) {
        std::vector<ChildRun> runs;
        for (int r = 0; r < kRuns; ++r) runs.push_back(full.ledger(arguments));
        const ChildRun run = median_run(runs);
        std::printf("Ledger at %d settled pagers: %s %.3f s, CPU %.3f s, %.1f MB peak resident [median of %d]\n",
                    kSettledPagers, what.c_str(), run.seconds, run.cpu_s, run.peak_mb, kRuns);
    }
}

// A production log of `lines` series pagers, as a bench's log before the ledger.
void write_log(const std::string& folder, int lines) {
    std::ofstream log(folder + "/" + kLogFileName);
    log << "time,operation,result,link,port,capcode1,capcode1_enabled,capcode2,capcode2_enabled,capcode3,"
           "capcode3_enabled,capcode4,capcode4_enabled,frequency,band,baud,table_file,image_hash,auto_increase,report\n";
    for (int i = 0; i < lines; ++i)
        log << "2026-12-01T09:00:00+01:00,batch pager," << (i % 50 == 49 ? "failed" : "ok") << ",USB,/dev/ttyUSB0,"
            << 100000 + i << ",1,7,1,0,0,0,0,15300000,137-175MHz,1200,batch.tbl,0,1,\n";
}

double import_seconds(int lines) {
    const QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    write_log(folder, lines);
    const double t0 = wall_s();
    const auto ledger = open_ledger(folder, folder);
    return wall_s() - t0;
}

void print_import_scale() {
    const double small = import_seconds(kImportSmall);
    const double large = import_seconds(kImportLarge);
    const double ratio = large / small;
    std::printf("Ledger, production log taken in: %d lines in %.2f s = %.0f lines/s; %d lines in %.2f s, %.1f x the "
                "time of %.0f x the lines (target <= %.0f: %s) [a new SQLite ledger opened on a folder with log.csv, "
                "in batches of %zu bytes, each its own transaction]\n",
                kImportLarge, large, kImportLarge / large, kImportSmall, small, ratio,
                static_cast<double>(kImportLarge) / kImportSmall, kImportLinearTarget,
                verdict(ratio <= kImportLinearTarget), kImportBatchBytes);
}

}  // namespace

void print_ledger_scale_figures(const std::string& port) {
    print_series_scale(port);
    print_import_scale();
}

}  // namespace pagerprog::bench
