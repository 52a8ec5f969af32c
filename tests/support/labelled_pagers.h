#pragma once
// Pagers as the ledger keeps them, for the labels' and the hand-over sheet's
// tests: each with a rising 1st capcode, a group capcode shared by the series
// and a disabled 3rd one.

#include <cstdio>
#include <string>

#include "ledger/capcode_ledger.h"

namespace pagerprog::test {

inline constexpr std::int32_t kGroupCapcode = 9999;

inline Dealing labelled_pager(const std::string& serial, std::int32_t capcode, DealingState state,
                              const std::string& holder = "") {
    Dealing d;
    d.series = "order-17";
    d.capcodes = {capcode, std::nullopt};
    d.addresses = {{{capcode, true}, {kGroupCapcode, true}, {4444, false}, {0, false}}};
    d.channel = Channel{153212500, 1200};
    d.holder = holder;
    d.state = state;
    d.station = "bench-2";
    d.port = "/dev/ttyUSB0";
    d.table_file = "order.tbl";
    d.serial = serial;
    d.reserved_at = "2026-03-02T10:00:00Z";
    d.settled_at = "2026-03-02T10:01:00Z";
    return d;
}

// What a pager's barcode must read as, written out here, not by the program.
inline std::string expected_barcode(const std::string& serial, std::int32_t capcode) {
    char text[96];
    std::snprintf(text, sizeof text, "CAPCODES %07d 0009999 SERIAL %s", static_cast<int>(capcode), serial.c_str());
    return text;
}

}  // namespace pagerprog::test
