#include "ledger/ledger_store.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "files/folder_lock.h"
#include "ledger/capcode_dealer.h"

#include "ledger/database_ledger.h"
#include "records/records_location.h"
#include "ledger/sqlite_ledger.h"

namespace pagerprog {

namespace {
// The station of the dealings taken in from a production log.
constexpr const char* kImportedStation = "log.csv";
}  // namespace

std::vector<Dealing> dealings_of_log(const LogReading& log) {
    std::vector<Dealing> dealings;
    for (const LogRecord& record : log.records) {
        if (!record.in_series()) continue;
        Dealing d;
        d.series = record.table_file;
        for (std::size_t k = 0; k < 2; ++k)
            if (record.auto_increase[k]) d.capcodes[k] = record.capcodes[k].value;
        d.state = record.ok() ? DealingState::Passed : DealingState::Failed;
        d.station = kImportedStation;
        d.port = record.port;
        d.table_file = record.table_file;
        d.reserved_at = record.time;
        dealings.push_back(std::move(d));
    }
    return dealings;
}

namespace {

// How often a program waiting for another's import looks again.
constexpr auto kImportPoll = std::chrono::milliseconds(200);

// The records folder's lock, held while its log is taken in: it says which
// program is taking it in, and goes with that program however it ends.
class ImportLock {
public:
    explicit ImportLock(const std::string& folder) : name_(folder), lock_(folder) {
        if (!lock_.opening_error().empty())
            throw LedgerError("capcode ledger in " + folder + ": " + lock_.opening_error());
    }
    // Whether the lock is now this program's; false while another program
    // holds it. A lock the system refuses for another reason stops the
    // opening: waiting for it would never end.
    bool try_take() {
        switch (lock_.try_take()) {
            case FolderLocking::Taken: return true;
            case FolderLocking::HeldElsewhere: return false;
            case FolderLocking::Refused: break;
        }
        throw LedgerError("capcode ledger in " + name_ + ": " + lock_.refusal());
    }

private:
    std::string name_;
    FolderLock lock_;
};

std::string unreadable_log_text(const std::string& ledger, const std::string& why) {
    return "capcode ledger " + ledger + ": the production log " + why +
           "; the capcodes of the pagers it lists would be dealt again without it: make it readable, or start "
           "the ledger without it with pagerprog-cli ledger start-without-log";
}

// Takes the folder's production log into `ledger`, once: the first program
// to open the ledger does, in batches, while the others wait for it and
// say so. A log that exists and cannot be read stops the ledger (it would
// deal again the capcodes of its pagers) unless the technician said to
// start without it.
void take_in_log(SqliteLedger& ledger, const std::string& folder, const LedgerOpening& opening) {
    if (ledger.log_taken_in()) return;
    ImportLock lock(folder);
    bool told = false;
    while (!lock.try_take()) {
        if (!told && opening.tell)
            opening.tell("waiting: another program is taking the production log " + folder + "/" + kLogFileName +
                         " into the capcode ledger");
        told = true;
        std::this_thread::sleep_for(kImportPoll);
    }
    if (ledger.log_taken_in()) return;
    // An import cut short stopped at the end of a batch: the batches of one
    // log end where they ended then, and those up to it are not read in again.
    const std::int64_t done = ledger.log_import_offset();
    const std::string error =
        read_log_in_pieces(folder + "/" + kLogFileName, kImportBatchBytes, [&](LogReading& piece, std::int64_t next) {
            if (next > done) ledger.import_batch(dealings_of_log(piece), next);
        });
    if (error.empty()) return ledger.finish_import(ledger_time_now());
    if (!opening.without_unreadable_log) throw LedgerError(unreadable_log_text(ledger.where(), error));
    ledger.finish_import("left out at " + ledger_time_now() + ": " + error);
}

}  // namespace

std::unique_ptr<CapcodeLedger> open_ledger(const std::string& records, const std::string& folder,
                                           const LedgerOpening& opening) {
    if (is_database_url(records)) return open_database_ledger(records);
    auto ledger = std::make_unique<SqliteLedger>(folder + "/" + kLedgerFileName);
    take_in_log(*ledger, folder, opening);
    return ledger;
}

std::vector<SeriesSummary> summarize(const std::vector<Dealing>& dealings) {
    std::vector<SeriesSummary> all;
    for (const Dealing& d : dealings) {
        auto it = std::find_if(all.begin(), all.end(), [&](const SeriesSummary& s) { return s.name == d.series; });
        if (it == all.end()) it = all.insert(all.end(), SeriesSummary{d.series, {}, 0, 0, 0, {}});
        for (std::size_t k = 0; k < 2; ++k)
            if (d.capcodes[k]) it->next[k] = std::max(it->next[k].value_or(0), *d.capcodes[k] + 1);
        switch (d.state) {
            case DealingState::Passed: ++it->passed; break;
            case DealingState::Failed: ++it->failed; break;
            case DealingState::Reserved:
                ++it->unsettled;
                it->unsettled_dealings.push_back(d);
                break;
            case DealingState::Superseded: break;
        }
    }
    return all;
}

namespace {

HandSettled settle_found(CapcodeLedger& ledger, const Dealing& pager, DealingState state) {
    if (pager.owner.running) return {HandSettling::BeingWritten, pager};
    return {ledger.settle(pager.id, state) ? HandSettling::Settled : HandSettling::NoneWaiting, pager};
}

}  // namespace

HandSettled settle_by_hand(CapcodeLedger& ledger, const std::string& series, std::int32_t capcode, DealingState state) {
    for (const Dealing& d : ledger.unsettled(series))
        if (d.capcodes[0] == capcode || d.capcodes[1] == capcode || named_capcode(d) == capcode)
            return settle_found(ledger, d, state);
    return {};
}

HandSettled settle_reservation_by_hand(CapcodeLedger& ledger, std::int64_t id, DealingState state) {
    for (const Dealing& d : ledger.unsettled(""))
        if (d.id == id) return settle_found(ledger, d, state);
    return {};
}

std::string being_written_text(const Dealing& pager) {
    return "capcode " + std::to_string(named_capcode(pager)) + " of series " + pager.series +
           " is not settled by hand: its pager is being written at this moment on " + pager.station + " " +
           pager.port + " by process " + std::to_string(pager.owner.process) +
           ", which settles it after the pager's verify";
}

}  // namespace pagerprog
