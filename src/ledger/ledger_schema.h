#pragma once
// The ledger's tables, one text for both stores: SQLite and PostgreSQL
// differ only in the key each numbers by itself.
//
// `dealings` holds one row per pager. While a row is reserved or passed its
// pager is held: its series' rising capcodes and its serial by the unique
// indexes of the series, and every enabled capcode on the air by the claims
// of its channel. `air_claims` has one row per capcode on a channel
// (frequency in Hz, baud rate) with its one owner: a pager ("pager:ID", its
// own capcode) or a series ("series:NAME", a capcode every pager of that
// series shares, such as a group call). The primary key makes a second owner
// impossible, whichever station writes. `air_holders` says which pagers hold
// each claim; a claim goes when its last holder does. Pagers dealt before
// channels were kept claim on channel 0/0, which meets every channel. A
// reservation keeps the process that made it (its number and when it
// started), so that one being written is told from one whose program is gone.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/capcode_ledger.h"

namespace pagerprog::ledger_schema {

inline constexpr int kVersion = 3;

// The states in which a dealing holds its capcodes and its serial, as a
// condition on a row of `dealings`: reserved (its pager may hold them
// already) and passed. The unique
// indexes are kept on the rows it picks, so a statement that looks there
// says it in the very same words.
inline constexpr const char* kHeld = "state IN ('reserved', 'passed')";

// The columns of a dealing, in the order a row is read back.
inline constexpr const char* kColumns =
    "id, series, capcode1, capcode2, state, station, port, table_file, serial, reserved_at, settled_at, "
    "address1, address2, address3, address4, enabled, frequency_hz, baud, holder, kind, owner_process, owner_started";

// kColumns of the table named `d` in a join.
std::string columns_of(std::string_view d);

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
    const std::int32_t enabled = row.capcode(15).value_or(0);
    for (std::size_t k = 0; k < 4; ++k)
        d.addresses[k] = {row.capcode(11 + static_cast<int>(k)).value_or(0), ((enabled >> k) & 1) != 0};
    // NULL for a pager kept before channels were; the frequency is read whole
    // (Hz do not fit a capcode's width).
    if (row.capcode(16)) d.channel = Channel{row.id(16), static_cast<int>(row.id(17))};
    d.holder = row.text(18);
    d.kind = kind_of_word(row.text(19)).value_or(DealingKind::Series);
    // NULL for a reservation kept before owners were: its owner is unknown.
    d.owner.process = row.capcode(20) ? row.id(20) : 0;
    d.owner.started = row.text(21);
    return d;
}

// Opening a ledger goes: its version read before anything is written
// (`refusal` of it), then whatever is missing made (`tables`), then a ledger
// of an earlier version brought up to this one (`upgrade`), then used.

// The ledger's version as it keeps it, read before anything is written.
inline constexpr const char* kVersionQuery = "SELECT value FROM ledger_meta WHERE key = 'schema_version'";

// Why a ledger whose version reads `text` is not opened here: a later
// program's ledger, or a version that is no number (a ledger this program
// did not write); nothing when it may be opened. `found` is set to it.
std::optional<std::string> refusal(std::string_view text, int& found);

// The tables and indexes `tables` makes, by name, the meta table first.
// Those after the first nine answer what a dealing asks of a long-kept
// ledger by index (see `tables`); a ledger of this version made before them
// gets them when next opened.
inline constexpr std::array<const char*, 15> kNamedObjects = {
    "ledger_meta",      "dealings",         "held_capcode1",        "held_capcode2",        "held_serial",
    "air_claims",       "air_holders",      "air_holders_by_claim", "air_claims_by_capcode", "dealt_capcode1",
    "dealt_capcode2",   "series_dealings",  "dealings_by_state",    "dealings_by_serial",   "air_holders_first"};

// The statements that make whatever tables are missing, at kVersion;
// `numbered_key` is the store's own type for an auto-numbered primary key.
std::string tables(std::string_view numbered_key);

// The statements that put on channel 0/0 (every channel) the capcodes of the
// held pagers whose channel is not known: those of an older ledger, or taken
// in from a production log.
std::vector<std::string> claims_of_pagers_without_channel();

// The statements that bring a ledger of `version` up to kVersion, one
// statement each, in order; nothing when it is there already.
std::vector<std::string> upgrade(int version);

}  // namespace pagerprog::ledger_schema
