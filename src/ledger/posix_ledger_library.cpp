/*
 * Names the SQLite library file on POSIX systems, and tells how to install a missing ledger
 * library with apt.
 */
#include "ledger/ledger_library.h"
#include "ledger/sqlite_ledger.h"

namespace pagerprog {

const char* const SqliteLedger::kLibrary = "libsqlite3.so.0";

std::string how_to_get(const LedgerLibrary& library) {
    const std::string package = library.package;
    return "install the package " + package + " (sudo apt install " + package + ")";
}

}  // namespace pagerprog
