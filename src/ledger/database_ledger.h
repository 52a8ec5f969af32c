#pragma once
// The ledger of a database URL (`--records postgresql://...`): PostgreSQL's
// where the build has it (postgres_ledger.cpp), else a refusal that says so
// (no_postgres_ledger.cpp).

#include <memory>
#include <string>

#include "ledger/capcode_ledger.h"

namespace pagerprog {

// Throws LedgerError, which never holds the URL's password.
std::unique_ptr<CapcodeLedger> open_database_ledger(const std::string& url);

}  // namespace pagerprog
