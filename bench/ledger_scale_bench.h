#pragma once
// What a long-kept ledger costs: a series run and the `ledger` command at
// a hundred thousand settled pagers against a nearly empty ledger, and the
// production log of a records folder taken into a new ledger at ten and a
// hundred thousand lines.

#include <string>

namespace pagerprog::bench {

// The figures, each pager written on the simulated board at `port`.
void print_ledger_scale_figures(const std::string& port);

}  // namespace pagerprog::bench
