#include "ledger/database_ledger.h"
#include "records/records_location.h"

namespace pagerprog {

// A build without libpq (Windows): the ledger is kept in the records
// folder's SQLite file.
std::unique_ptr<CapcodeLedger> open_database_ledger(const std::string& url) {
    throw LedgerError("capcode ledger " + without_password(url) +
                      ": this build of the program keeps the ledger in the records folder only, not in a "
                      "PostgreSQL database: give --records a folder");
}

}  // namespace pagerprog
