#include "ledger/ledger_schema.h"

#include <algorithm>

namespace pagerprog::ledger_schema {

namespace {

// The columns version 2 added to a dealing: every capcode of the pager, the
// enable flags as bits 0 to 3, its channel, its holder and how it was dealt.
// A row of version 1 keeps NULL for its channel.
constexpr const char* kVersion2Columns[] = {
    "address1 INTEGER", "address2 INTEGER", "address3 INTEGER", "address4 INTEGER",
    "enabled INTEGER NOT NULL DEFAULT 0", "frequency_hz INTEGER", "baud INTEGER",
    "holder TEXT NOT NULL DEFAULT ''", "kind TEXT NOT NULL DEFAULT 'series'"};

// The columns version 3 added: the process that made a reservation, by its
// number and when it started. A row of an earlier version keeps NULL: its
// owner is not known, and it counts as gone.
constexpr const char* kVersion3Columns[] = {"owner_process INTEGER", "owner_started TEXT"};

template <std::size_t N>
std::string listed_columns(const char* const (&columns)[N]) {
    std::string all;
    for (const char* column : columns) all += std::string(",\n  ") + column;
    return all;
}

template <std::size_t N>
void add_columns(std::vector<std::string>& steps, const char* const (&columns)[N]) {
    for (const char* column : columns) steps.push_back(std::string("ALTER TABLE dealings ADD COLUMN ") + column);
}

constexpr const char* kAirTables = R"(
CREATE TABLE IF NOT EXISTS air_claims(
  frequency_hz INTEGER NOT NULL, baud INTEGER NOT NULL, capcode INTEGER NOT NULL, owner TEXT NOT NULL,
  PRIMARY KEY(frequency_hz, baud, capcode));
CREATE TABLE IF NOT EXISTS air_holders(
  dealing_id INTEGER NOT NULL, frequency_hz INTEGER NOT NULL, baud INTEGER NOT NULL, capcode INTEGER NOT NULL,
  PRIMARY KEY(dealing_id, frequency_hz, baud, capcode));
CREATE INDEX IF NOT EXISTS air_holders_by_claim ON air_holders(frequency_hz, baud, capcode);
CREATE INDEX IF NOT EXISTS air_claims_by_capcode ON air_claims(capcode);
CREATE INDEX IF NOT EXISTS air_holders_first ON air_holders(frequency_hz, baud, capcode, dealing_id);
)";

// What a dealing asks of the ledger, each answered by an index however many
// pagers it keeps: the highest capcode a series dealt in each slot, its last
// dealing, its reservations never settled and its failed pagers, and a pager
// by its serial. (The first holder of a claim on the air: air_holders_first.)
constexpr const char* kLookupIndexes = R"(
CREATE INDEX IF NOT EXISTS dealt_capcode1 ON dealings(series, capcode1);
CREATE INDEX IF NOT EXISTS dealt_capcode2 ON dealings(series, capcode2);
CREATE INDEX IF NOT EXISTS series_dealings ON dealings(series, id);
CREATE INDEX IF NOT EXISTS dealings_by_state ON dealings(state, series);
CREATE INDEX IF NOT EXISTS dealings_by_serial ON dealings(serial);
)";

}  // namespace

std::string columns_of(std::string_view d) {
    std::string all;
    const std::string_view columns = kColumns;
    std::size_t start = 0;
    while (start < columns.size()) {
        std::size_t end = columns.find(", ", start);
        if (end == std::string_view::npos) end = columns.size();
        if (!all.empty()) all += ", ";
        all += std::string(d) + "." + std::string(columns.substr(start, end - start));
        start = end + 2;
    }
    return all;

}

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
  reserved_at TEXT NOT NULL, settled_at TEXT NOT NULL DEFAULT '')" +
           listed_columns(kVersion2Columns) + listed_columns(kVersion3Columns) + R"();
CREATE UNIQUE INDEX IF NOT EXISTS held_capcode1 ON dealings(series, capcode1) WHERE )" + kHeld + R"(;
CREATE UNIQUE INDEX IF NOT EXISTS held_capcode2 ON dealings(series, capcode2) WHERE )" + kHeld + R"(;
CREATE UNIQUE INDEX IF NOT EXISTS held_serial ON dealings(series, serial) WHERE serial <> '' AND )" + kHeld + R"(;
)" + kAirTables + kLookupIndexes;
}

std::vector<std::string> claims_of_pagers_without_channel() {
    // Two series that dealt one capcode before channels were kept keep both
    // holders on one claim.
    std::vector<std::string> steps;
    for (const char* capcode : {"capcode1", "capcode2"}) {
        const std::string held = std::string(" FROM dealings WHERE ") + kHeld + " AND frequency_hz IS NULL AND " +
                                 capcode + " IS NOT NULL";
        steps.push_back(std::string("INSERT INTO air_claims(frequency_hz, baud, capcode, owner) SELECT 0, 0, ") + capcode +
                        ", 'pager:' || MIN(id)" + held + " GROUP BY " + capcode + " ON CONFLICT DO NOTHING");
        steps.push_back(std::string("INSERT INTO air_holders(dealing_id, frequency_hz, baud, capcode) SELECT id, 0, 0, ") +
                        capcode + held + " ON CONFLICT DO NOTHING");
    }
    return steps;
}

std::vector<std::string> upgrade(int version) {
    std::vector<std::string> steps;
    if (version >= kVersion) return steps;
    if (version < 2) {
        add_columns(steps, kVersion2Columns);
        for (std::string& step : claims_of_pagers_without_channel()) steps.push_back(std::move(step));
    }
    add_columns(steps, kVersion3Columns);
    steps.push_back("UPDATE ledger_meta SET value = '" + std::to_string(kVersion) + "' WHERE key = 'schema_version'");
    return steps;
}

}  // namespace pagerprog::ledger_schema
