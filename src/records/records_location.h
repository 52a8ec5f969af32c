#pragma once
// Where the records are kept: the `--records` value (or the window's
// setting) is either a folder, holding the production log, the backups and
// the ledger's SQLite file, or a PostgreSQL URL, holding the ledger alone
// so that several stations share one series (their logs stay local).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pagerprog {

// The production log's name in a records folder.
inline constexpr const char* kLogFileName = "log.csv";

// A `postgresql://` or `postgres://` connection URL.
bool is_database_url(std::string_view records);

// A database URL taken apart once, into the keyword/value form PostgreSQL's
// client library connects with, and the form every message, trace and log
// line shows: built from the parts that hold no password, so that no text
// that held it is ever printed, however odd the URL.
struct DatabaseAddress {
    std::vector<std::pair<std::string, std::string>> keywords;  // "password" among them
    std::string shown;
    std::string error;  // why it is no URL that can be connected to; never quotes it
};
DatabaseAddress parse_database_url(std::string_view url);

// The URL as shown (parse_database_url's `shown`).
std::string without_password(std::string_view url);

}  // namespace pagerprog
