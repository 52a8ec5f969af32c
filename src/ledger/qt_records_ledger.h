#pragma once
// The ledger of the records in force, for the window and the command line
// alike: the --records value (or the environment's setting) names a
// PostgreSQL URL or a records folder, whose SQLite ledger lives in it.

#include <QString>

#include <memory>

#include "ledger/capcode_ledger.h"
#include "ledger/ledger_store.h"

namespace pagerprog {

// Makes the records folder when the ledger is to live in it. Throws
// LedgerError, naming the folder and the system's reason.
std::unique_ptr<CapcodeLedger> open_records_ledger(const QString& records_option, const LedgerOpening& opening = {});

}  // namespace pagerprog
