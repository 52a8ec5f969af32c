#include "ledger/ledger_schema.h"

namespace pagerprog::ledger_schema {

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
