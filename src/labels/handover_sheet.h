#pragma once
// The hand-over sheet the customer checks and files with an order: the
// passed pagers of a series as a table, the series' totals and the pagers
// still unsettled, named. Plain text here; the pages are drawn in Qt.

#include <array>
#include <string>
#include <vector>

#include "ledger/capcode_ledger.h"

namespace pagerprog::labels {

inline constexpr std::array<const char*, 7> kHandoverColumns = {"Serial", "Holder",   "Capcodes", "Frequency",
                                                                "Baud",   "Date",     "Station"};
using HandoverRow = std::array<std::string, kHandoverColumns.size()>;

struct HandoverSheet {
    std::string title;   // "Pagers of series NAME"
    std::string totals;  // "12 passed, 1 failed, 2 unsettled"
    std::vector<std::string> unsettled;  // one line for each pager not yet settled
    std::vector<HandoverRow> rows;       // the passed pagers, in the order dealt
};

// The sheet of `series` from its dealings (those of other series are left out).
HandoverSheet handover_sheet(const std::string& series, const std::vector<Dealing>& dealings);

// The first row of each page, given each row's height and the room for rows
// on the first page (under the title and totals) and on the others. A row
// taller than a page has a page of its own.
std::vector<std::size_t> page_starts(const std::vector<double>& row_heights, double first_page_room, double page_room);

}  // namespace pagerprog::labels
