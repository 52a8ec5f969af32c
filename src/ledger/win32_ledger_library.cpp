#include "ledger/ledger_library.h"
#include "ledger/sqlite_ledger.h"

namespace pagerprog {

// Windows has no SQLite of its own: the program brings its build of it,
// found beside the program's executable as every DLL of its own.
const char* const SqliteLedger::kLibrary = "sqlite3.dll";

std::string how_to_get(const LedgerLibrary&) {
    return "it comes with the program and belongs beside its .exe file: install the program again";
}

}  // namespace pagerprog
