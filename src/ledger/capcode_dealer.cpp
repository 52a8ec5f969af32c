#include "ledger/capcode_dealer.h"

#include <algorithm>
#include <set>

#include "image/capcode.h"

namespace pagerprog {

namespace {

// How often a fresh capcode is tried again after another process took it
// meanwhile; each try starts after the highest the series holds by then.
constexpr int kFreshTries = 64;

bool holds(const Dealing& d) { return d.state == DealingState::Reserved || d.state == DealingState::Passed; }

// "1003", "1003 and 1005", "1003, 1004 and 1005".
std::string listed(const std::vector<std::int32_t>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
        text += std::to_string(numbers[i]);
    }
    return text;
}

}  // namespace

std::int32_t named_capcode(const Dealing& dealing) {
    return dealing.capcodes[0] ? *dealing.capcodes[0] : dealing.capcodes[1].value_or(0);
}

std::optional<std::string> unsettled_notice(const std::string& series, const std::vector<Dealing>& dealings) {
    std::vector<std::int32_t> unsettled;
    for (const Dealing& d : dealings)
        if (d.state == DealingState::Reserved) unsettled.push_back(named_capcode(d));
    if (unsettled.empty()) return std::nullopt;
    const bool one = unsettled.size() == 1;
    return std::string(one ? "capcode " : "capcodes ") + listed(unsettled) + " of series " + series +
           (one ? " was reserved and never settled: check that pager; "
                : " were reserved and never settled: check those pagers; ") +
           "pagerprog-cli ledger settle";
}

CapcodeDealer::CapcodeDealer(CapcodeLedger& ledger, SeriesRun run)
    : ledger_(ledger), run_(std::move(run)), next_(run_.first) {
    const std::vector<Dealing> dealings = ledger_.dealings(run_.series);
    unsettled_notice_ = pagerprog::unsettled_notice(run_.series, dealings);
    if (run_.continue_series) {
        if (dealings.empty()) {
            refusal_ = "the capcode ledger " + ledger_.where() + " holds no series " + run_.series;
            return;
        }
        // The series goes on with the capcodes it rose by, unless the run says otherwise.
        if (!run_.rising[0] && !run_.rising[1])
            for (std::size_t k = 0; k < 2; ++k) run_.rising[k] = dealings.back().capcodes[k].has_value();
        next_ = after_highest(dealings);
        // Failed capcodes that no pager holds since go out first.
        std::set<CapcodePair> owed;
        for (const Dealing& d : dealings) {
            if (d.state != DealingState::Failed) continue;
            const bool held_since = std::any_of(dealings.begin(), dealings.end(), [&](const Dealing& h) {
                if (!holds(h)) return false;
                for (std::size_t k = 0; k < 2; ++k)
                    if (d.capcodes[k] && h.capcodes[k] == d.capcodes[k]) return true;
                return false;
            });
            if (held_since) continue;
            CapcodePair capcodes = run_.first;
            for (std::size_t k = 0; k < 2; ++k)
                if (run_.rising[k] && d.capcodes[k]) capcodes[k] = *d.capcodes[k];
            owed.insert(capcodes);
        }
        orphaned_.assign(owed.begin(), owed.end());
        return;
    }
    if (run_.force) return;
    const CapcodePair free = after_highest(dealings);
    for (const Dealing& d : dealings) {
        if (!holds(d)) continue;
        for (std::size_t k = 0; k < 2; ++k) {
            if (!run_.rising[k] || d.capcodes[k] != run_.first[k]) continue;
            const std::size_t shown = run_.rising[0] ? 0 : 1;
            refusal_ = "capcode " + std::to_string(run_.first[k]) + " of series " + run_.series +
                       " was dealt already; the next free capcode is " + std::to_string(free[shown]) +
                       ": add --continue to go on from there, or --force to deal it again";
            return;
        }
    }
}

CapcodePair CapcodeDealer::after_highest(const std::vector<Dealing>& dealings) const {
    CapcodePair after = run_.first;
    std::array<bool, 2> seen{};
    for (const Dealing& d : dealings)
        for (std::size_t k = 0; k < 2; ++k) {
            if (!run_.rising[k] || !d.capcodes[k]) continue;
            after[k] = seen[k] ? std::max(after[k], *d.capcodes[k] + 1) : *d.capcodes[k] + 1;
            seen[k] = true;
        }
    return after;
}

void CapcodeDealer::orphan(const CapcodePair& capcodes) {
    orphaned_.insert(std::upper_bound(orphaned_.begin(), orphaned_.end(), capcodes), capcodes);
}

void CapcodeDealer::start_round(const std::vector<std::string>& ports) {
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (std::find(ports.begin(), ports.end(), it->first) != ports.end()) {
            ++it;
            continue;
        }
        orphan(it->second);
        it = kept_.erase(it);
    }
}

std::array<bool, 2> CapcodeDealer::rising_now() const {
    std::array<bool, 2> rising = run_.rising;
    for (std::size_t k = 0; k < 2; ++k) rising[k] = rising[k] && next_[k] <= kCapcodeMaxEntry;
    return rising;
}

Dealing CapcodeDealer::dealing_of(const CapcodePair& capcodes, const std::string& port,
                                  const std::string& serial) const {
    Dealing d;
    d.series = run_.series;
    const std::array<bool, 2> rising = rising_now();
    for (std::size_t k = 0; k < 2; ++k)
        if (rising[k]) d.capcodes[k] = capcodes[k];
    d.station = run_.station;
    d.port = port;
    d.table_file = run_.table_file;
    d.serial = serial;
    return d;
}

std::optional<CapcodeDeal> CapcodeDealer::reserve(const CapcodePair& capcodes, const std::string& port,
                                                  const std::string& serial, bool supersede,
                                                  Reservation& reservation) {
    reservation = ledger_.reserve(dealing_of(capcodes, port, serial), supersede);
    if (!reservation.reserved) return std::nullopt;
    return CapcodeDeal{port, capcodes, reservation.id};
}

namespace {
// The pager's serial is what the series holds already (not its capcodes).
std::optional<std::string> serial_refusal(const Reservation& r, const std::string& serial, const std::string& series) {
    if (serial.empty() || !r.holder || r.holder->serial != serial) return std::nullopt;
    return "serial " + serial + " is already in series " + series + " with capcode " +
           std::to_string(named_capcode(*r.holder));
}
}  // namespace

DealOutcome CapcodeDealer::deal(const std::string& port, const std::string& serial) {
    Reservation r;
    if (const auto kept = kept_.find(port); kept != kept_.end()) {
        if (auto deal = reserve(kept->second, port, serial, false, r)) {
            kept_.erase(kept);
            return {deal, {}, false, {}};
        }
        if (auto why = serial_refusal(r, serial, run_.series)) return {std::nullopt, *why, false, {}};
        kept_.erase(kept);  // another process has written them since
    }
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

DealOutcome CapcodeDealer::fresh(const std::string& port, const std::string& serial) {
    for (int tries = 0; tries < kFreshTries; ++tries) {
        std::vector<std::string> warnings;
        CapcodePair capcodes = next_;
        for (int k = 0; k < 2; ++k) {
            const auto i = static_cast<std::size_t>(k);
            if (!run_.rising[i] || next_[i] <= kCapcodeMaxEntry) continue;
            capcodes[i] = kCapcodeMaxEntry;
            warnings.push_back(capcode_limit_warning(k));
        }
        const std::array<bool, 2> rising = rising_now();
        if (!rising[0] && !rising[1])
            return {std::nullopt, warnings.empty() ? std::string() : warnings.front(), true, {}};
        Reservation r;
        if (auto deal = reserve(capcodes, port, serial, run_.force, r)) {
            for (std::size_t k = 0; k < 2; ++k)
                if (rising[k]) ++next_[k];
            return {deal, {}, false, warnings};
        }
        if (auto why = serial_refusal(r, serial, run_.series)) return {std::nullopt, *why, false, {}};
        if (!run_.continue_series) {
            const CapcodePair free = after_highest(ledger_.dealings(run_.series));
            const std::size_t shown = run_.rising[0] ? 0 : 1;
            return {std::nullopt,
                    "capcode " + std::to_string(next_[shown]) + " of series " + run_.series +
                        " was dealt meanwhile by " + (r.holder ? r.holder->station + " " + r.holder->port : "another station") +
                        "; the next free capcode is " + std::to_string(free[shown]),
                    true,
                    {}};
        }
        // Another process or station dealt it meanwhile: go on after the series' highest.
        const CapcodePair free = after_highest(ledger_.dealings(run_.series));
        for (std::size_t k = 0; k < 2; ++k)
            if (rising[k]) next_[k] = std::max(next_[k] + 1, free[k]);
    }
    return {std::nullopt, "the capcode ledger " + ledger_.where() + " is dealing too fast to keep up with", true, {}};
}

void CapcodeDealer::settle(const CapcodeDeal& deal, bool passed) {
    if (passed)
        kept_.erase(deal.port);
    else
        kept_[deal.port] = deal.capcodes;
    ledger_.settle(deal.id, passed ? DealingState::Passed : DealingState::Failed);
}

void CapcodeDealer::give_back(const CapcodeDeal& deal) {
    orphan(deal.capcodes);
    ledger_.settle(deal.id, DealingState::Failed);
}

}  // namespace pagerprog
