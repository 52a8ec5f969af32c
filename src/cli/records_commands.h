#pragma once
// The records around the board commands: the records of a command line, a
// series continued from the production log, and where an operation ran.

#include <string>

#include "cli/board_session.h"
#include "cli/console.h"
#include "cli/records_options.h"
#include "cli/series_ledger.h"
#include "records/qt_operation_records.h"
#include "records/qt_records.h"
#include "model/form1_model.h"

namespace pagerprog::cli {

// The records folder the options name; trouble keeping records is said once
// on standard error.
Records command_records(const RecordsOptions& options, Console& console);

// The series a write deals its capcodes from, opened in the ledger of the
// records in force: when continuing, the window's boxes show where it goes
// on, and its auto-increase is the series' unless the command gave its own.
// Nothing (`status` set, why said) when the run may not start.
std::unique_ptr<SeriesLedger> open_write_series(const std::string& records, const std::string& file,
                                                const SeriesOptions& options, const SynthSettings& synth, int count,
                                                CommandLineMain& main, Console& console, ExitStatus& status);

RecordedPlace recorded_place(const Board& board, const std::string& file, const Form1Model& window);

}  // namespace pagerprog::cli
