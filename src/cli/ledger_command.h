#pragma once
// `ledger`: what the capcode ledger holds, and settling by hand a
// reservation that was never settled.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/exit_status.h"
#include "ledger/capcode_ledger.h"

#include <string_view>
#include <vector>

namespace pagerprog::cli {

struct LedgerQuery {
    RecordsOptions records;
    std::string series;  // empty: every series
    Format format = Format::Text;
    bool history = false;
    std::optional<std::string> serial;      // --find
    std::optional<std::int32_t> capcode;    // --find-capcode
    bool csv = false;                       // --csv: the hand-over list
};

// Each series with its next capcodes, its counts and its unsettled
// reservations; or the dealings in order, or those of a serial or capcode.
// Refused when a search finds nothing.
ExitStatus run_ledger(const LedgerQuery& query, Console& console);

// `ledger settle`: Refused when the capcode has no unsettled reservation, or
// when the program that reserved it still runs (its pager is being written).
// Opens the ledger of the records, leaving out of a new one a production log
// that cannot be read (the technician's word that its pagers' capcodes are
// known otherwise).
ExitStatus run_ledger_start_without_log(const RecordsOptions& records, Console& console);

ExitStatus run_ledger_settle(const RecordsOptions& records, const std::string& series, std::int32_t capcode,
                             DealingState state, Console& console);

// `ledger channel`: tells the ledger the channel of a pager it keeps
// without one; Refused where another pager holds one of its capcodes there.
ExitStatus run_ledger_channel(const RecordsOptions& records, std::int64_t id, const Channel& channel,
                              Console& console);

// "152.875" (MHz) as 152875000 Hz; nothing for anything but a decimal
// number of at most six places.
std::optional<std::int64_t> hz_of_mhz(std::string_view mhz);

}  // namespace pagerprog::cli
