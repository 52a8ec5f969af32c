#pragma once
// The ledger's tables, one text for both stores: SQLite and PostgreSQL
// differ only in the key each numbers by itself. A capcode or a serial is
// held by one row at most while that row is reserved or passed.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "ledger/capcode_ledger.h"

namespace pagerprog::ledger_schema {

inline constexpr int kVersion = 1;

// The columns of a dealing, in the order a row is read back.
inline constexpr const char* kColumns =
    "id, series, capcode1, capcode2, state, station, port, table_file, serial, reserved_at, settled_at";

// A row read back in kColumns' order. `Row` gives a column as a number
// (`id`), as text, and as a capcode that is empty where the row holds NULL.
template <typename Row>
Dealing dealing_of(const Row& row) {
    Dealing d;
    d.id = row.id(0);
    d.series = row.text(1);
    d.capcodes = {row.capcode(2), row.capcode(3)};
    d.state = state_of_word(row.text(4)).value_or(DealingState::Reserved);
    d.station = row.text(5);
    d.port = row.text(6);
    d.table_file = row.text(7);
    d.serial = row.text(8);
    d.reserved_at = row.text(9);
    d.settled_at = row.text(10);
    return d;
}

// Opening a ledger goes: its version read before anything is written
// (`refusal` of it), then whatever is missing made (`tables`), then a ledger
// of an earlier version brought up to this one (`upgrade`), then used.

// Why a ledger whose version reads `text` is not opened here: a later
// program's ledger, or a version that is no number (a ledger this program
// did not write); nothing when it may be opened. `found` is set to it.
std::optional<std::string> refusal(std::string_view text, int& found);

// The tables and indexes `tables` makes, by name, the meta table first.
inline constexpr std::array<const char*, 5> kNamedObjects = {"ledger_meta", "dealings", "held_capcode1",
                                                              "held_capcode2", "held_serial"};

// The statements that make whatever tables are missing, at kVersion;
// `numbered_key` is the store's own type for an auto-numbered primary key.
std::string tables(std::string_view numbered_key);

// The statements that bring a ledger of `from_version` up to kVersion, in
// the transaction that made what was missing; empty when it is current.
std::string upgrade(int from_version);

}  // namespace pagerprog::ledger_schema
