#include "ledger/ledger_schema.h"

#include <algorithm>

namespace pagerprog::ledger_schema {

std::optional<std::string> refusal(std::string_view text, int& found) {
    // Digits only: "v2" or "2.0" is a ledger of some other program, and is
    // never read as a version this program knows.
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), digit))
        return "its version \"" + std::string(text) + "\" is not a number: it was not written by this program";
    found = std::stoi(std::string(text));
    if (found > kVersion)
        return "written by a later version of the program (ledger version " + std::to_string(found) +
               "): it is left as it is";
    return std::nullopt;
}

std::string upgrade(int from_version) {
    // Version 1 is the first: nothing older to bring up yet.
    (void)from_version;
    return {};
}

std::string tables(std::string_view numbered_key) {
    return R"(
CREATE TABLE IF NOT EXISTS ledger_meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
INSERT INTO ledger_meta VALUES('schema_version', ')" +
           std::to_string(kVersion) + R"(') ON CONFLICT DO NOTHING;
CREATE TABLE IF NOT EXISTS dealings(
  id )" + std::string(numbered_key) +
           R"(,
  series TEXT NOT NULL, capcode1 INTEGER, capcode2 INTEGER, state TEXT NOT NULL,
  station TEXT NOT NULL, port TEXT NOT NULL, table_file TEXT NOT NULL, serial TEXT NOT NULL,
  reserved_at TEXT NOT NULL, settled_at TEXT NOT NULL DEFAULT '');
CREATE UNIQUE INDEX IF NOT EXISTS held_capcode1 ON dealings(series, capcode1) WHERE state IN ('reserved', 'passed');
CREATE UNIQUE INDEX IF NOT EXISTS held_capcode2 ON dealings(series, capcode2) WHERE state IN ('reserved', 'passed');
CREATE UNIQUE INDEX IF NOT EXISTS held_serial ON dealings(series, serial)
  WHERE serial <> '' AND state IN ('reserved', 'passed');
)";
}

}  // namespace pagerprog::ledger_schema
