#pragma once
// The capcode series of a write series or a gang on the command line: the
// ledger of the records in force, the one dealer, and what the run says
// before its first pager (the unsettled reservations first of all).

#include <memory>
#include <optional>
#include <string>

#include "cli/console.h"
#include "cli/exit_status.h"
#include "frequency/synth_settings.h"
#include "image/pager_image.h"
#include "ledger/capcode_dealer.h"
#include "ledger/ledger_store.h"

namespace pagerprog::cli {

struct SeriesOptions {
    std::string name;  // --series; empty: the table file's name
    bool continue_series = false;
    bool force = false;
    bool scan = false;  // read each pager's serial before its write
    std::string plan;   // a customer's list of capcodes (--plan)
};

// A run of the table file's image, as the window's synthesizer settings give
// its channel: its capcodes, their enable flags, the channel, the options,
// and the customer's list when one is named (then the list's capcodes are
// the ones that change from pager to pager). Nothing, why said and `status`
// set, when the list cannot be taken.
std::optional<SeriesRun> table_run(const PagerImage& image, const SynthSettings& synth, const std::string& table_file,
                                   const SeriesOptions& options, std::array<bool, 2> rising, int count,
                                   Console& console, ExitStatus& status);

class SeriesLedger {
public:
    // Opens the ledger of `records` (the --records value) for `run`; says
    // the unsettled reservations of the series on the first line. Nothing
    // (and `status` set, why said) when the ledger cannot be had or refuses
    // the run.
    static std::unique_ptr<SeriesLedger> open(const std::string& records, SeriesRun run, bool scan, Console& console,
                                              ExitStatus& status);

    CapcodeDealer& dealer() { return dealer_; }
    bool scanning() const { return scan_; }
    // The serial of the next pager, when scanning: asked for `which` pager;
    // nothing when the input has ended.
    std::optional<std::string> scan_serial(const std::string& which, Console& console) const;

private:
    SeriesLedger(std::unique_ptr<CapcodeLedger> ledger, SeriesRun run, bool scan)
        : ledger_(std::move(ledger)), dealer_(*ledger_, std::move(run)), scan_(scan) {}

    std::unique_ptr<CapcodeLedger> ledger_;
    CapcodeDealer dealer_;
    bool scan_;
};

// The ledger of a write that raises no capcode: each pager holds every
// enabled capcode of the table file as its own on its channel, so a second
// pager with one of them is refused, unless it replaces the first.
// Why a pager is not written: said as the run's complaint, or, where several
// boards write at once, on the trouble stream after its board's port.
void tell_refusal(Console& console, const std::string& why, const std::string& board);

class SingleWriteLedger {
public:
    // Nothing (and `status` set, why said) when the ledger cannot be had.
    static std::unique_ptr<SingleWriteLedger> open(const std::string& records, Dealing pager, bool replace,
                                                   Console& console, ExitStatus& status);
    // Reserves the pager at `port`; nothing, why said, when another pager
    // on the channel holds one of its capcodes.
    std::optional<CapcodeDeal> reserve(const std::string& port, Console& console);
    // Reserves `pager` as given (its port, capcodes and channel filled in);
    // with `naming_board`, what is said starts with the board's port, one
    // board of several.
    std::optional<CapcodeDeal> reserve(const Dealing& pager, Console& console, bool naming_board = false);
    // What went wrong settling it, if anything, for the caller to say.
    std::optional<std::string> settle(const CapcodeDeal& deal, bool passed);
    const CapcodeLedger& ledger() const { return *ledger_; }
    // The pager each reservation starts from.
    const Dealing& pager() const { return pager_; }

private:
    SingleWriteLedger(std::unique_ptr<CapcodeLedger> ledger, Dealing pager, bool replace)
        : ledger_(std::move(ledger)), pager_(std::move(pager)), replace_(replace) {}

    std::unique_ptr<CapcodeLedger> ledger_;
    Dealing pager_;
    bool replace_;
};

// The ledger of `records` (the --records value's bytes, else the
// environment's, else the records folder), what its opening waits for told
// on `console`; throws LedgerError.
std::unique_ptr<CapcodeLedger> open_records_ledger(const std::string& records, Console& console,
                                                   LedgerOpening opening = {});

// The series a run deals from: --series, else the table file's name.
std::string series_name(const SeriesOptions& options, const std::string& table_file);

}  // namespace pagerprog::cli
