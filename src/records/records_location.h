#pragma once
// Where the records are kept: the `--records` value (or the window's
// setting) is either a folder, holding the production log, the backups and
// the ledger's SQLite file, or a PostgreSQL URL, holding the ledger alone
// so that several stations share one series (their logs stay local).

#include <string>
#include <string_view>

namespace pagerprog {

// The production log's name in a records folder.
inline constexpr const char* kLogFileName = "log.csv";

// A `postgresql://` or `postgres://` connection URL.
bool is_database_url(std::string_view records);

// The URL without its password, both as user:password@ and as a `password=`
// parameter: every message, trace and log line shows this form only.
std::string without_password(std::string_view url);

}  // namespace pagerprog
