#pragma once
// The hand-over list of the ledger's pagers as CSV: what `ledger --csv`
// prints and the ledger window saves, byte for byte the same.

#include <optional>
#include <string>
#include <vector>

#include "ledger/capcode_ledger.h"

namespace pagerprog {

// The hand-over list: one RFC 4180 line per pager, a header first.
std::vector<std::string> handover_csv(const std::vector<Dealing>& dealings);

// Writes the hand-over list to `path`, each line ended by a newline as the
// command prints it. A folder, a FIFO or a file that holds something other
// than such a list (a table file named by mistake) is refused: the reason.
std::optional<std::string> save_handover_csv(const std::string& path, const std::vector<Dealing>& dealings);

// The time a pager's line shows: when it was settled, else when it was reserved.
const std::string& dealing_time(const Dealing& dealing);

}  // namespace pagerprog
