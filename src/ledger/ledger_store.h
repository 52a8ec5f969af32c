#pragma once
// Opening the ledger of a records location, and what the `ledger` command
// and the window's ledger view show of it.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ledger/capcode_dealer.h"
#include "ledger/capcode_ledger.h"
#include "records/log_reader.h"

namespace pagerprog {

// The production log is taken into a new ledger this many bytes of it at a
// time, each batch one transaction: short enough that every other program's
// dealing waits well within its time-out, and the memory of one batch.
inline constexpr std::size_t kImportBatchBytes = std::size_t{1} << 20;

// How a folder's ledger is opened.
struct LedgerOpening {
    // The technician's word that a production log that cannot be read is
    // left out of a new ledger (`ledger start-without-log`).
    bool without_unreadable_log = false;
    // Told what the opening waits for: another program taking the log in.
    std::function<void(const std::string&)> tell;
};

// The ledger of `records` (the --records value): the PostgreSQL database of
// a URL, else the SQLite file in `folder` (which must exist). A folder's
// first ledger takes in every series capcode of its production log, so no
// capcode already in a pager is dealt again. Throws LedgerError.
std::unique_ptr<CapcodeLedger> open_ledger(const std::string& records, const std::string& folder,
                                           const LedgerOpening& opening = {});

// The series lines of a production log as dealings: passed where the line is
// ok, failed otherwise.
std::vector<Dealing> dealings_of_log(const LogReading& log);

// Every series of `dealings` (in the order each was first dealt).
std::vector<SeriesSummary> summarize(const std::vector<Dealing>& dealings);

// What settling a reservation by hand came to. A reservation whose owner
// still runs is being written at this moment: that program settles it after
// its pager's verify, and a hand that settled it as failed would give its
// capcode to a second pager.
enum class HandSettling { Settled, NoneWaiting, BeingWritten };
struct HandSettled {
    HandSettling outcome = HandSettling::NoneWaiting;
    Dealing pager;  // the reservation found
    explicit operator bool() const { return outcome == HandSettling::Settled; }
};

// Settles by hand the unsettled reservation of `capcode` in `series`.
HandSettled settle_by_hand(CapcodeLedger& ledger, const std::string& series, std::int32_t capcode, DealingState state);
// The same for the reservation `id`.
HandSettled settle_reservation_by_hand(CapcodeLedger& ledger, std::int64_t id, DealingState state);
// Why a reservation being written is not settled by hand, naming where.
std::string being_written_text(const Dealing& pager);

}  // namespace pagerprog
