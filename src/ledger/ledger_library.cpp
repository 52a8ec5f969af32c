#include "ledger/ledger_library.h"

#include "ledger/capcode_ledger.h"

namespace pagerprog {

void throw_missing_library(const LedgerLibrary& library, const char* lacking, const std::string& where) {
    // A library without a call the ledger makes is older than the one the
    // program was built against: installing the package brings it up to date.
    const std::string with_call = lacking ? std::string(" with the call ") + lacking : std::string();
    throw LedgerError("capcode ledger " + where + ": " + library.needed_by + " " + library.file_name + with_call +
                      ": " + how_to_get(library));
}

}  // namespace pagerprog
