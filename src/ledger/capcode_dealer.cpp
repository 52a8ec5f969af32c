/*
 * Deals the capcodes of one series run, always reserving them in the ledger before any board gets
 * them. The constructor reads the series state once, sets the first fresh capcodes, gathers
 * capcodes owed to the run and checks the whole plan or list, leaving a refusal for the caller to
 * read before dealing. `deal` tries the port's kept capcodes, then the lowest orphaned pair, then
 * fresh ones, so `start_round` must run first to free the pairs of boards that are gone. `settle`
 * and `give_back` then put failed or untouched pairs back into `kept_` or `orphaned_` and record
 * the outcome in the ledger.
 */
#include "ledger/capcode_dealer.h"

#include <algorithm>
#include <set>
#include <map>

#include "image/capcode.h"

namespace pagerprog {

namespace {

// How often a fresh capcode is tried again after another process took it
// meanwhile; each try starts after the highest the series holds by then.
constexpr int kFreshTries = 64;

// "1003", "1003 and 1005", "1003, 1004 and 1005".
std::string listed(const std::vector<std::int32_t>& numbers) {
    std::string text;
    // Joins with ", " except before the last item, which gets " and ": {1003, 1004, 1005} gives
    // "1003, 1004 and 1005", {1003, 1005} gives "1003 and 1005", and an empty vector gives an
    // empty string.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
        text += std::to_string(numbers[i]);
    }
    return text;
}

}  // namespace

// Falls back from the 1st capcode to the 2nd, then to the table address of slot 0 when neither
// slot has its own capcode.
std::int32_t named_capcode(const Dealing& dealing) {
    // A pager whose capcodes do not rise is named by its 1st capcode.
    return dealing.capcodes[0] ? *dealing.capcodes[0] : dealing.capcodes[1].value_or(dealing.addresses[0].capcode);
}

std::optional<std::string> unsettled_notice(const std::string& series, const std::vector<Dealing>& dealings) {
    std::vector<std::int32_t> unsettled;
    // A reservation whose program still runs is a pager being written now:
    // it holds its capcode all the same, and is not one to check.
    for (const Dealing& d : dealings)
        if (d.state == DealingState::Reserved && !d.owner.running) unsettled.push_back(named_capcode(d));
    if (unsettled.empty()) return std::nullopt;
    // Picks singular or plural wording; with two it reads "capcodes 1003 and 1005 ... were
    // reserved ...".
    const bool one = unsettled.size() == 1;
    return std::string(one ? "capcode " : "capcodes ") + listed(unsettled) + " of series " + series +
           (one ? " was reserved and never settled: check that pager; "
                : " were reserved and never settled: check those pagers; ") +
           "pagerprog-cli ledger settle";
}

CapcodeDealer::CapcodeDealer(CapcodeLedger& ledger, SeriesRun run)
    : ledger_(ledger), run_(std::move(run)), next_(run_.first) {
    // This is the only time the constructor reads the series; later checks query the ledger for
    // single ranges.
    const SeriesState series = ledger_.series_state(run_.series);
    unsettled_notice_ = pagerprog::unsettled_notice(run_.series, series.unsettled);
    if (run_.continue_series) {
        // Continuing needs an earlier dealing to go on from, so a series never dealt is refused
        // here.
        if (!series.last) {
            refusal_ = "the capcode ledger " + ledger_.where() + " holds no series " + run_.series;
            return;
        }
        // The series goes on with the capcodes it rose by, unless the run says otherwise.
        if (!run_.rising[0] && !run_.rising[1])
            for (std::size_t k = 0; k < 2; ++k) run_.rising[k] = (*series.last)[k].has_value();
        next_ = after_highest(series);
        // Failed capcodes that no pager holds since go out first.
        std::set<CapcodePair> owed;
        // Each failed capcode is mapped onto a full pair: rising slots take the failed value and
        // the other slot keeps the table's capcode. The set drops duplicates and orders the pairs,
        // so `orphaned_` starts out lowest first.
        for (const SeriesCapcodes& failed : series.failed_free) {
            CapcodePair capcodes = run_.first;
            for (std::size_t k = 0; k < 2; ++k)
                if (run_.rising[k] && failed[k]) capcodes[k] = *failed[k];
            owed.insert(capcodes);
        }
        orphaned_.assign(owed.begin(), owed.end());
        // A continued run without a list is checked from `next_`, after the series' highest, and
        // skips the first-capcode check below.
        if (run_.list.empty()) {
            refusal_ = plan_refusal();
            return;
        }
    }
    // A list run gets only the list's checks; a continued list run has already filled `orphaned_`
    // above.
    if (!run_.list.empty()) {
        refusal_ = list_refusal();
        return;
    }
    // Forcing skips both the first-capcode check and the plan check.
    if (run_.force) return;
    if (const auto held = first_capcode_held()) {
        // The message shows the 1st capcode's next free value when slot 0 rises, else the 2nd's.
        const std::size_t shown = run_.rising[0] ? 0 : 1;
        refusal_ = "capcode " + std::to_string(run_.first[*held]) + " of series " + run_.series +
                   " was dealt already; the next free capcode is " + std::to_string(after_highest(series)[shown]) +
                   ": add --continue to go on from there, or --force to deal it again";
        return;
    }
    refusal_ = plan_refusal();
}

// Asks the ledger for each rising slot's first capcode alone and keeps the slot whose holder has
// the smallest id; on equal ids slot 0 stays. Non-rising slots are never checked.
std::optional<std::size_t> CapcodeDealer::first_capcode_held() const {
    // Named as the earliest pager holding one of them has it.
    std::optional<std::size_t> slot;
    std::int64_t earliest = 0;
    for (std::size_t k = 0; k < 2; ++k) {
        if (!run_.rising[k]) continue;
        for (const SeriesHeld& held : ledger_.held_in_series(run_.series, k, run_.first[k], run_.first[k]))
            if (!slot || held.id < earliest) {
                slot = k;
                earliest = held.id;
            }
    }
    return slot;
}

namespace {

// Indexed by slot, 0 to 3, to match the four table addresses.
constexpr std::array<const char*, 4> kSlotNames = {"1st", "2nd", "3rd", "4th"};

// The largest number of held capcodes looked past for a free start.
constexpr int kFreeStartTries = 10000;

}  // namespace

std::string pager_named(const Dealing& d) {
    // A pager with no serial is named by its state word and its settle time, or its reserve time
    // when it was never settled.
    std::string named = d.serial.empty() ? "the pager " + std::string(state_word(d.state)) + " at " +
                                               (d.settled_at.empty() ? d.reserved_at : d.settled_at)
                                         : "the pager with serial " + d.serial;
    if (!d.holder.empty()) named += " (" + d.holder + ")";
    return named + " of series " + d.series;
}

std::string channel_text(const Channel& channel) {
    // A frequency is what the synthesizer words give, below zero too for
    // words no band can make.
    const std::int64_t hz = channel.frequency_hz < 0 ? -channel.frequency_hz : channel.frequency_hz;
    const std::int64_t mhz = hz / 1000000;
    std::string fraction = std::to_string(hz % 1000000);
    fraction.insert(0, 6 - std::min<std::size_t>(6, fraction.size()), '0');
    return (channel.frequency_hz < 0 ? "-" : "") + std::to_string(mhz) + "." + fraction + " MHz, " + std::to_string(channel.baud) + " baud";
}

std::string held_text(std::int32_t capcode, const Channel& channel, const Dealing& holder) {
    // A holder with no channel is reported whatever channel the run uses, with the command that
    // records one.
    if (!holder.channel)
        return "capcode " + std::to_string(capcode) + " is held by " + pager_named(holder) +
               ", whose channel the ledger does not know, so it meets every channel (name it with: pagerprog-cli "
               "ledger channel --id " + std::to_string(holder.id) + " --frequency MHZ --baud BAUD)";
    return "capcode " + std::to_string(capcode) + " is held on " + channel_text(channel) + " by " + pager_named(holder);
}

// A series continued while another program or station deals it too finds
// that one's pagers in its range, holding the capcode in the slot that
// rises: they are its own, and dealing goes on after them.
std::vector<HeldCapcode> CapcodeDealer::held_in_the_way(std::size_t slot, std::int32_t lowest,
                                                        std::int32_t highest) const {
    std::vector<HeldCapcode> held = ledger_.held_between(run_.channel, lowest, highest);
    // Only a continued run drops its own series' pagers whose capcode in this slot is the one
    // found; a pager of the series holding it in another slot still counts.
    if (run_.continue_series)
        std::erase_if(held, [&](const HeldCapcode& h) {
            return h.holder.series == run_.series && h.holder.capcodes[slot] == h.capcode;
        });
    return held;
}

std::optional<std::string> CapcodeDealer::held_refusal(std::size_t slot, std::int32_t lowest, std::int32_t highest,
                                                       int pagers) const {
    const std::vector<HeldCapcode> held = held_in_the_way(slot, lowest, highest);
    if (held.empty()) return std::nullopt;
    std::string why = held_text(held.front().capcode, run_.channel, held.front().holder) + ", the " +
                      kSlotNames[slot] + " capcode of pager " + std::to_string(held.front().capcode - lowest + 1) +
                      " of this run";
    // Looks for a start after the first held capcode: lowest 100, 5 pagers, held at 102 is pager
    // 3; the next try checks 103 to 107, and if the last capcode found there is 106 it tries 107
    // to 111. The search stops at `kFreeStartTries` or once the window would pass
    // `kCapcodeMaxEntry`.
    std::int32_t start = held.front().capcode + 1;
    for (int tries = 0; tries < kFreeStartTries && start + pagers - 1 <= kCapcodeMaxEntry; ++tries) {
        const std::vector<HeldCapcode> in_way = held_in_the_way(slot, start, start + pagers - 1);
        if (in_way.empty())
            return why + "; the next start free for all " + std::to_string(pagers) + " pagers is " + std::to_string(start);
        start = in_way.back().capcode + 1;
    }
    return why + "; no start is free for all " + std::to_string(pagers) + " pagers below 2097151";
}

std::optional<std::string> CapcodeDealer::plan_refusal() const {
    // An unknown count (0) checks the plan as one pager; each slot's top is clamped to
    // `kCapcodeMaxEntry`.
    const int pagers = std::max(run_.count, 1);
    std::array<std::int32_t, 2> highest{};
    for (std::size_t k = 0; k < 2; ++k) highest[k] = std::min(next_[k] + pagers - 1, kCapcodeMaxEntry);
    if (run_.rising[0] && run_.rising[1]) {
        const std::int32_t meet = std::max(next_[0], next_[1]);
        // Example: next_ {100, 103} and 5 pagers give tops {104, 107}; meet 103 is at most 104, so
        // the 2nd capcode is named as reaching 103, the 1st capcode of pager 103 - 100 + 1 = 4.
        if (meet <= std::min(highest[0], highest[1])) {
            // The capcode that gets there first reaches the other's.
            const std::size_t early = next_[1] == meet ? 1 : 0;
            const std::size_t late = 1 - early;
            return std::string("the ") + kSlotNames[early] + " capcode reaches " + std::to_string(meet) + ", the " +
                   kSlotNames[late] + " capcode of pager " + std::to_string(meet - next_[late] + 1) +
                   ": the two rising capcodes would put one capcode into two pagers";
        }
    }
    for (std::size_t f = 0; f < run_.addresses.size(); ++f) {
        // Only enabled slots that do not rise hold a capcode every pager shares; slots 2 and 3
        // never rise here.
        if (!run_.addresses[f].enabled || (f < 2 && run_.rising[f])) continue;
        const std::int32_t fixed = run_.addresses[f].capcode;
        for (std::size_t k = 0; k < 2; ++k)
            if (run_.rising[k] && fixed >= next_[k] && fixed <= highest[k])
                return std::string("the ") + kSlotNames[k] + " capcode reaches " + std::to_string(fixed) + ", the " +
                       kSlotNames[f] + " capcode every pager of the series shares";
        // The same fixed capcode shared by this series' other pagers is allowed; any other holder
        // on the channel refuses the run.
        for (const HeldCapcode& held : ledger_.held_between(run_.channel, fixed, fixed))
            if (!held.shared_by_series || held.holder.series != run_.series)
                return held_text(fixed, run_.channel, held.holder) + ": the " + kSlotNames[f] +
                       " capcode of every pager of this run";
    }
    // Last, each enabled rising slot's whole range is checked against the channel, with a free
    // start suggested.
    for (std::size_t k = 0; k < 2; ++k)
        if (run_.rising[k] && run_.addresses[k].enabled)
            if (auto why = held_refusal(k, next_[k], highest[k], pagers)) return why;
    return std::nullopt;
}

std::optional<std::string> CapcodeDealer::list_refusal() {
    std::map<std::int32_t, int> lines;  // capcode → the list line that gives it
    const auto listed_capcodes = [](const ListedPager& p) {
        std::vector<std::int32_t> capcodes{p.capcode1};
        if (p.capcode2) capcodes.push_back(*p.capcode2);
        return capcodes;
    };
    for (const ListedPager& p : run_.list)
        for (const std::int32_t c : listed_capcodes(p)) {
            // The duplicate check covers both capcodes of every line, so a 2nd capcode repeating
            // another line's 1st is refused too.
            if (const auto [it, fresh] = lines.emplace(c, p.line); !fresh)
                return "line " + std::to_string(p.line) + " of the list repeats capcode " + std::to_string(c) +
                       " of line " + std::to_string(it->second);
            if (c < 0 || c > kCapcodeMaxEntry)
                return "line " + std::to_string(p.line) + " of the list: capcode " + std::to_string(c) +
                       " is not between 0 and 2097151";
        }
    // The pagers the series dealt from the list already.
    std::set<std::int32_t> dealt;
    // The list is never empty here, so `lines` has a lowest and highest key; slot 0 holdings of
    // the series between them count as dealt.
    for (const SeriesHeld& held : ledger_.held_in_series(run_.series, 0, lines.begin()->first, lines.rbegin()->first))
        dealt.insert(held.capcode);
    // Only the leading list lines already dealt are skipped; the first line not dealt stops the
    // skipping even if later ones were.
    while (next_listed_ < run_.list.size() && dealt.count(run_.list[next_listed_].capcode1)) {
        if (!run_.continue_series && !run_.force)
            return "line " + std::to_string(run_.list[next_listed_].line) + " of the list: capcode " +
                   std::to_string(run_.list[next_listed_].capcode1) + " of series " + run_.series +
                   " was dealt already: add --continue to go on after the pagers written, or --force to deal it again";
        ++next_listed_;
    }
    // Forcing skips the channel check.
    if (run_.force || lines.empty()) return std::nullopt;
    for (const HeldCapcode& held : ledger_.held_between(run_.channel, lines.begin()->first, lines.rbegin()->first)) {
        const auto line = lines.find(held.capcode);
        // Capcodes inside the range but not on the list, and this series' own dealt pagers, are
        // not clashes.
        if (line == lines.end() || (held.holder.series == run_.series && dealt.count(held.capcode))) continue;
        // A holder of a line already skipped at the start is the pager dealt from that line, so it
        // is passed over.
        const bool passed_line = std::any_of(run_.list.begin(), run_.list.begin() + static_cast<std::ptrdiff_t>(next_listed_),
                                             [&](const ListedPager& p) { return p.line == line->second; });
        if (passed_line) continue;
        return "line " + std::to_string(line->second) + " of the list: " + held_text(held.capcode, run_.channel, held.holder);
    }
    return std::nullopt;
}

const ListedPager* CapcodeDealer::listed(const CapcodePair& capcodes) const {
    // Matches on the 1st capcode only and returns the first such line.
    for (const ListedPager& p : run_.list)
        if (p.capcode1 == capcodes[0]) return &p;
    return nullptr;
}

CapcodePair CapcodeDealer::after_highest(const SeriesState& series) const {
    // Non-rising slots, and rising slots the series never dealt, keep the table's capcode.
    CapcodePair after = run_.first;
    for (std::size_t k = 0; k < 2; ++k)
        if (run_.rising[k] && series.highest[k]) after[k] = *series.highest[k] + 1;
    return after;
}

void CapcodeDealer::orphan(const CapcodePair& capcodes) {
    // `upper_bound` keeps `orphaned_` sorted, placing an equal pair after the ones already there.
    orphaned_.insert(std::upper_bound(orphaned_.begin(), orphaned_.end(), capcodes), capcodes);
}

void CapcodeDealer::start_round(const std::vector<std::string>& ports) {
    // Each kept pair whose port is not in this round's list is moved to `orphaned_`.
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (std::find(ports.begin(), ports.end(), it->first) != ports.end()) {
            ++it;
            continue;
        }
        orphan(it->second);
        it = kept_.erase(it);
    }
}

Dealing CapcodeDealer::dealing_of(const CapcodePair& capcodes, const std::string& port,
                                  const std::string& serial) const {
    Dealing d;
    d.series = run_.series;
    const ListedPager* line = run_.list.empty() ? nullptr : listed(capcodes);
    // A list line owns slot 0 always and slot 1 only when it gives a 2nd capcode; otherwise the
    // rising slots are owned. Unowned slots keep the table's addresses.
    const std::array<bool, 2> own = line ? std::array<bool, 2>{true, line->capcode2.has_value()} : run_.rising;
    d.addresses = run_.addresses;
    for (std::size_t k = 0; k < 2; ++k) {
        if (!own[k]) continue;
        d.capcodes[k] = capcodes[k];
        d.addresses[k].capcode = capcodes[k];
    }
    d.channel = run_.channel;
    d.kind = run_.list.empty() ? DealingKind::Series : DealingKind::List;
    if (line) d.holder = line->holder;
    d.station = run_.station;
    d.port = port;
    d.table_file = run_.table_file;
    d.serial = serial;
    return d;
}

std::optional<CapcodeDeal> CapcodeDealer::reserve(const CapcodePair& capcodes, const std::string& port,
                                                  const std::string& serial, bool supersede,
                                                  Reservation& reservation) {
    const Dealing dealing = dealing_of(capcodes, port, serial);
    // `reservation` is filled even when nothing is reserved, so callers can read the holder and
    // any on-air clash.
    reservation = ledger_.reserve(dealing, supersede);
    if (!reservation.reserved) return std::nullopt;
    return CapcodeDeal{port, capcodes, reservation.id, dealing.holder, reservation.superseded};
}

namespace {
// The pager's serial is what the series holds already (not its capcodes).
std::optional<std::string> serial_refusal(const Reservation& r, const std::string& serial, const std::string& series) {
    // Refuses only when a serial was scanned and the conflicting holder has the same serial.
    if (serial.empty() || !r.holder || r.holder->serial != serial) return std::nullopt;
    return "serial " + serial + " is already in series " + series + " with capcode " +
           std::to_string(named_capcode(*r.holder));
}
}  // namespace

DealOutcome CapcodeDealer::deal(const std::string& port, const std::string& serial) {
    Reservation r;
    if (const auto kept = kept_.find(port); kept != kept_.end()) {
        // Kept capcodes are never forced over another's reservation.
        if (auto deal = reserve(kept->second, port, serial, false, r)) {
            kept_.erase(kept);
            return {deal, {}, false, {}};
        }
        // A serial clash returns before the erase, so the board keeps its capcodes.
        if (auto why = serial_refusal(r, serial, run_.series)) return {std::nullopt, *why, false, {}};
        kept_.erase(kept);  // another process has written them since
    }
    // Orphaned pairs are tried lowest first; one that cannot be reserved for another reason is
    // dropped and the next is tried.
    while (!orphaned_.empty()) {
        const CapcodePair capcodes = orphaned_.front();
        if (auto deal = reserve(capcodes, port, serial, false, r)) {
            orphaned_.erase(orphaned_.begin());
            return {deal, {}, false, {}};
        }
        if (auto why = serial_refusal(r, serial, run_.series)) return {std::nullopt, *why, false, {}};
        orphaned_.erase(orphaned_.begin());
    }
    return fresh(port, serial);
}

// Why the series stops: its list has ended, or a rising capcode can rise no
// further (2097151 is never written into a second pager).
std::optional<DealOutcome> CapcodeDealer::at_end() const {
    if (!run_.list.empty()) {
        // A list run ends only once `next_listed_` passes the last line.
        if (next_listed_ < run_.list.size()) return std::nullopt;
        return DealOutcome{std::nullopt, "every pager of the list is written", true, {}};
    }
    for (int k = 0; k < 2; ++k)
        if (run_.rising[static_cast<std::size_t>(k)] && next_[static_cast<std::size_t>(k)] > kCapcodeMaxEntry)
            return DealOutcome{std::nullopt, capcode_limit_warning(k), true, {}};
    // With no list and no rising slot, fresh capcodes are never dealt; only kept or orphaned pairs
    // go out.
    if (!run_.rising[0] && !run_.rising[1]) return DealOutcome{std::nullopt, {}, true, {}};
    return std::nullopt;
}

CapcodePair CapcodeDealer::next_fresh() const {
    // Same as `fresh_capcodes` but safe once the list is used up, when it returns `next_`.
    return next_listed_ < run_.list.size() ? fresh_capcodes() : next_;
}

CapcodePair CapcodeDealer::next_for(const std::string& port) const {
    if (const auto kept = kept_.find(port); kept != kept_.end()) return kept->second;
    return orphaned_.empty() ? next_fresh() : orphaned_.front();
}

CapcodePair CapcodeDealer::fresh_capcodes() const {
    if (run_.list.empty()) return next_;
    const ListedPager& line = run_.list[next_listed_];
    // A list line without a 2nd capcode takes the table's 2nd capcode.
    return {line.capcode1, line.capcode2.value_or(run_.first[1])};
}

void CapcodeDealer::step_past(const CapcodePair& dealt) {
    // Only `fresh` calls this, so kept and orphaned pairs never move the counters; rising slots go
    // to one past what was dealt.
    if (!run_.list.empty()) {
        ++next_listed_;
        return;
    }
    for (std::size_t k = 0; k < 2; ++k)
        if (run_.rising[k]) next_[k] = dealt[k] + 1;
}

DealOutcome CapcodeDealer::fresh(const std::string& port, const std::string& serial) {
    for (int tries = 0; tries < kFreshTries; ++tries) {
        if (auto end = at_end()) return *end;
        const CapcodePair capcodes = fresh_capcodes();
        Reservation r;
        // Only fresh capcodes are forced over earlier dealings, and only when the run forces.
        if (auto deal = reserve(capcodes, port, serial, run_.force, r)) {
            step_past(capcodes);
            return {deal, {}, false, {}};
        }
        if (auto why = serial_refusal(r, serial, run_.series)) return {std::nullopt, *why, false, {}};
        // A capcode already on the air on this channel stops the series.
        if (r.capcode_on_air && r.holder)
            return {std::nullopt, held_text(*r.capcode_on_air, run_.channel, *r.holder), true, {}};
        // Only a continued run without a list retries; the others stop with who took the capcode.
        if (!run_.continue_series || !run_.list.empty()) {
            const CapcodePair free = after_highest(ledger_.series_state(run_.series));
            const std::size_t shown = run_.rising[0] ? 0 : 1;
            return {std::nullopt,
                    "capcode " + std::to_string(capcodes[shown]) + " of series " + run_.series +
                        " was dealt meanwhile by " + (r.holder ? r.holder->station + " " + r.holder->port : "another station") +
                        (run_.list.empty() ? "; the next free capcode is " + std::to_string(free[shown]) : std::string()),
                    true,
                    {}};
        }
        // Another process or station dealt it meanwhile: go on after the series' highest.
        const CapcodePair free = after_highest(ledger_.series_state(run_.series));
        // Moves on by at least one: next 100 with the series' next free at 105 becomes 105; with
        // next free at 90 it becomes 101.
        for (std::size_t k = 0; k < 2; ++k)
            if (run_.rising[k]) next_[k] = std::max(next_[k] + 1, free[k]);
    }
    return {std::nullopt, "the capcode ledger " + ledger_.where() + " is dealing too fast to keep up with", true, {}};
}

void CapcodeDealer::settle(const CapcodeDeal& deal, bool passed) {
    // A failed pager's board keeps its pair for its next pager; a passed one drops any kept pair.
    if (passed)
        kept_.erase(deal.port);
    else
        kept_[deal.port] = deal.capcodes;
    ledger_.settle(deal.id, passed ? DealingState::Passed : DealingState::Failed);
}

void CapcodeDealer::give_back(const CapcodeDeal& deal) {
    // The capcodes go to the orphaned pairs, sorted, before the reservation is marked failed.
    orphan(deal.capcodes);
    ledger_.settle(deal.id, DealingState::Failed);
}

}  // namespace pagerprog
