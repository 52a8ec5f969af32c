#pragma once
// The one way a capcode of a series is dealt: the window's batch mode, a
// write series and a gang all deal through here, and every capcode dealt is
// first reserved in the ledger.
//
// Order of dealing: the first and second capcodes rise by one from pager to
// pager. A board whose pager fails keeps its capcodes for its next pager; the
// capcodes of a board that is gone (and, when a series is continued, the
// failed capcodes no pager holds) go to the first board needing new ones,
// lowest first, before any fresh capcode. The largest capcode, 2097151, is
// dealt once as a rising capcode: after it that capcode stops there, with the
// single write's warning, as the window's batch mode does, while the other
// still rises; when no capcode can rise any more the series has nothing left
// to deal and stops.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ledger/capcode_ledger.h"

namespace pagerprog {

// The 1st and 2nd capcode of one pager.
using CapcodePair = std::array<std::int32_t, 2>;

struct SeriesRun {
    std::string series;
    std::string table_file;
    std::string station;
    CapcodePair first{};  // the table file's capcodes
    std::array<bool, 2> rising{};
    // Go on after the highest capcode the series has dealt.
    bool continue_series = false;
    // Deal the table file's capcodes even where the series dealt them before.
    bool force = false;
};

struct CapcodeDeal {
    std::string port;
    CapcodePair capcodes{};
    std::int64_t id = 0;  // the reservation
};

// What asking for one board's capcodes came to.
struct DealOutcome {
    std::optional<CapcodeDeal> deal;
    // Why the board got none: its serial is in the series already, or the
    // series has no capcode left (then `exhausted`).
    std::string refusal;
    bool exhausted = false;
    // A capcode that reached 2097151 stops there, as in the window: the
    // single write's warning for each, while the other capcode still rises.
    std::vector<std::string> warnings;
};

class CapcodeDealer {
public:
    // Reads the series from the ledger once; throws LedgerError.
    CapcodeDealer(CapcodeLedger& ledger, SeriesRun run);

    // The first line of a run when the series has reservations never settled.
    std::optional<std::string> unsettled_notice() const { return unsettled_notice_; }
    // Why the run may not start: its first capcodes were dealt before (and it
    // neither continues nor forces), or it continues a series never dealt.
    std::optional<std::string> refusal() const { return refusal_; }

    // Boards that kept capcodes and are not among `ports` give them up to
    // the boards that need new ones. Call before the boards of a round deal.
    void start_round(const std::vector<std::string>& ports);
    // Deals and reserves the capcodes of the board at `port`, with the serial
    // of its pager when one was scanned; throws LedgerError.
    DealOutcome deal(const std::string& port, const std::string& serial = {});
    // After the pager's verify; throws LedgerError (the outcome is kept and
    // written when the store answers again, where it can).
    void settle(const CapcodeDeal& deal, bool passed);
    // A deal whose pager was never touched (a round stopped before it):
    // its capcodes are free again, and go out first.
    void give_back(const CapcodeDeal& deal);

    const SeriesRun& run() const { return run_; }
    // The capcodes the next fresh pager gets.
    const CapcodePair& next() const { return next_; }
    // Capcodes failed and not yet written again, by the board that keeps them.
    const std::map<std::string, CapcodePair>& kept() const { return kept_; }
    // Capcodes waiting for any board, lowest first.
    const std::vector<CapcodePair>& orphaned() const { return orphaned_; }

private:
    // The capcodes that still rise: a capcode stopped at 2097151 is the
    // same in every later pager, as a capcode that does not rise is.
    std::array<bool, 2> rising_now() const;
    Dealing dealing_of(const CapcodePair& capcodes, const std::string& port, const std::string& serial) const;
    std::optional<CapcodeDeal> reserve(const CapcodePair& capcodes, const std::string& port, const std::string& serial,
                                       bool supersede, Reservation& reservation);
    DealOutcome fresh(const std::string& port, const std::string& serial);
    void orphan(const CapcodePair& capcodes);
    // The capcodes after the highest the series has dealt.
    CapcodePair after_highest(const std::vector<Dealing>& dealings) const;

    CapcodeLedger& ledger_;
    SeriesRun run_;
    CapcodePair next_;
    std::map<std::string, CapcodePair> kept_;
    std::vector<CapcodePair> orphaned_;
    std::optional<std::string> unsettled_notice_;
    std::optional<std::string> refusal_;
};

// "capcodes 1003 and 1005 of series X were reserved and never settled: ...";
// nothing when `dealings` has no reservation left.
std::optional<std::string> unsettled_notice(const std::string& series, const std::vector<Dealing>& dealings);

// The capcode a dealing is named by: its 1st capcode, or its 2nd when only that rises.
std::int32_t named_capcode(const Dealing& dealing);

}  // namespace pagerprog
