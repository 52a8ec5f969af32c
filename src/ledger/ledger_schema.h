#pragma once
// The ledger's tables, one text for both stores: SQLite and PostgreSQL
// differ only in the key each numbers by itself. A capcode or a serial is
// held by one row at most while that row is reserved or passed.

#include <string>
#include <string_view>

namespace pagerprog::ledger_schema {

inline constexpr int kVersion = 1;

// The columns of a dealing, in the order a row is read back.
inline constexpr const char* kColumns =
    "id, series, capcode1, capcode2, state, station, port, table_file, serial, reserved_at, settled_at";

// The statements that make whatever tables are missing, at kVersion;
// `numbered_key` is the store's own type for an auto-numbered primary key.
std::string tables(std::string_view numbered_key);

}  // namespace pagerprog::ledger_schema
