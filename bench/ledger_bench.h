#pragma once
// What the capcode ledger costs: every pager's capcodes reserved durably
// before its write and settled after its verify, as the gang and the write
// series do it, measured against the single board's write-and-verify cycle.

#include "serial_wire.h"

#include <memory>
#include <vector>

namespace pagerprog::bench {

// Three figures: the SQLite ledger's share of a single board's cycle; a
// gang round of four with the ledger against the single cycle; two stations
// of four boards sharing one PostgreSQL database against one board's pagers
// per minute. `wires` holds at least eight boards.
void print_ledger_figures(const std::vector<std::unique_ptr<SerialWire>>& wires, const SerialWire& single);

}  // namespace pagerprog::bench
