#pragma once
// `labels` and `handover`: a label for every passed pager of the ledger, and
// the hand-over sheet of a series for the customer.

#include <string>

#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/records_options.h"
#include "labels/label_selection.h"
#include "labels/label_sheets.h"

namespace pagerprog::cli {

struct LabelsCommand {
    RecordsOptions records;
    labels::LabelFilter filter;
    std::string plan;    // --plan: the customer's list the pagers were dealt from
    labels::Sheet sheet;
    int skipped = 0;     // places of the first sheet used before (--start N: N - 1)
    std::string output;  // a PDF file; a folder (ending in '/') for a PNG and an SVG a label
};

// Refused when no passed pager is named, a serial named is not one, or the
// labels do not fit their size; Failed when the ledger or the output fails.
ExitStatus run_labels(const LabelsCommand& command, Console& console);

struct HandoverCommand {
    RecordsOptions records;
    std::string series;
    std::string output;
};

// Refused when the series has no passed pager.
ExitStatus run_handover(const HandoverCommand& command, Console& console);

}  // namespace pagerprog::cli
