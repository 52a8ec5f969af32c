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
// dealt once as a rising capcode: a capcode that can rise no further is never
// written into a second pager, so the series stops there with the single
// write's warning.
//
// A capcode is an address on a channel: before the first pager the run's
// plan is checked whole against every pager on its channel, whatever series
// or slot holds a capcode, and against itself (the two rising capcodes
// meeting, a rising capcode reaching one every pager shares).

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

// A pager of a customer's list: its 1st capcode, its 2nd when the list gives
// one, and who it is for.
struct ListedPager {
    std::int32_t capcode1 = 0;
    std::optional<std::int32_t> capcode2;
    std::string holder;
    int line = 0;  // in the list file, for messages
};

struct SeriesRun {
    std::string series;
    std::string table_file;
    std::string station;
    CapcodePair first{};  // the table file's capcodes
    std::array<bool, 2> rising{};
    // The table file's four capcodes with their enable flags, and its channel.
    PagerAddresses addresses{};
    Channel channel;
    // The pagers the run means to write (0: not known), for the plan's check.
    int count = 0;
    // A customer's list: its capcodes are dealt in its order, not counted up.
    std::vector<ListedPager> list;
    // Go on after the highest capcode the series has dealt.
    bool continue_series = false;
    // Deal the table file's capcodes even where the series dealt them before.
    bool force = false;
};

struct CapcodeDeal {
    std::string port;
    CapcodePair capcodes{};
    std::int64_t id = 0;  // the reservation
    std::string holder;   // from a customer's list
    // Earlier pagers whose capcodes a forced dealing took.
    std::vector<Dealing> superseded;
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
    // The same, from the customer's list when the run has one.
    CapcodePair next_fresh() const;
    // The capcodes the board at `port` gets next: those it kept, else the
    // first waiting for any board, else the next fresh ones.
    CapcodePair next_for(const std::string& port) const;
    // The pagers of the customer's list not yet dealt.
    std::size_t listed_left() const { return run_.list.size() - next_listed_; }
    // Capcodes failed and not yet written again, by the board that keeps them.
    const std::map<std::string, CapcodePair>& kept() const { return kept_; }
    // Capcodes waiting for any board, lowest first.
    const std::vector<CapcodePair>& orphaned() const { return orphaned_; }

private:
    std::optional<std::string> plan_refusal() const;
    std::optional<std::string> list_refusal();
    // The slot whose first capcode the series holds already, when one does.
    std::optional<std::size_t> first_capcode_held() const;
    std::vector<HeldCapcode> held_in_the_way(std::size_t slot, std::int32_t lowest, std::int32_t highest) const;
    std::optional<std::string> held_refusal(std::size_t slot, std::int32_t lowest, std::int32_t highest, int pagers) const;
    const ListedPager* listed(const CapcodePair& capcodes) const;
    std::optional<DealOutcome> at_end() const;
    CapcodePair fresh_capcodes() const;
    void step_past(const CapcodePair& dealt);
    std::string holder_of(const CapcodePair& capcodes) const;
    Dealing dealing_of(const CapcodePair& capcodes, const std::string& port, const std::string& serial) const;
    std::optional<CapcodeDeal> reserve(const CapcodePair& capcodes, const std::string& port, const std::string& serial,
                                       bool supersede, Reservation& reservation);
    DealOutcome fresh(const std::string& port, const std::string& serial);
    void orphan(const CapcodePair& capcodes);
    // The capcodes after the highest the series has dealt.
    CapcodePair after_highest(const SeriesState& series) const;

    CapcodeLedger& ledger_;
    SeriesRun run_;
    CapcodePair next_;
    std::map<std::string, CapcodePair> kept_;
    std::vector<CapcodePair> orphaned_;
    std::optional<std::string> unsettled_notice_;
    std::optional<std::string> refusal_;
    std::size_t next_listed_ = 0;
};

// How a held capcode is named in a refusal: the capcode, the channel, the
// pager holding it (serial, else time), its series, and how to name a channel
// the ledger does not know.
std::string held_text(std::int32_t capcode, const Channel& channel, const Dealing& holder);
// "the pager with serial SN-1 (Ward 3) of series order-17", or its time
// where it has no serial.
std::string pager_named(const Dealing& pager);
// "152.875000 MHz, 1200 baud".
std::string channel_text(const Channel& channel);

// "capcodes 1003 and 1005 of series X were reserved and never settled: ...";
// nothing when `dealings` has no reservation left whose program is gone.
std::optional<std::string> unsettled_notice(const std::string& series, const std::vector<Dealing>& dealings);

// The capcode a dealing is named by: its 1st capcode, or its 2nd when only that rises.
std::int32_t named_capcode(const Dealing& dealing);

}  // namespace pagerprog
