#pragma once
// Which pagers of the ledger get a label: those that passed. A failed pager
// holds nothing worth a label, and a superseded one no longer holds the
// capcodes it was dealt.

#include <optional>
#include <string>
#include <vector>

#include "ledger/capcode_dealer.h"
#include "ledger/capcode_ledger.h"

namespace pagerprog::labels {

struct LabelFilter {
    std::string series;    // empty: every series
    std::string from;      // a time as the ledger keeps it ("2024-05-01", "2024-05-01T10:30"); empty: any
    std::vector<std::string> serials;  // empty: any
    // A customer's list (--plan): only the pagers dealt from it, known by
    // their listed capcodes. Nothing: any pager.
    std::optional<std::vector<ListedPager>> plan;
};

// Whether `text` is a date or a date and time the ledger's times can be
// compared with: "YYYY-MM-DD", optionally "THH", ":MM", ":SS".
bool is_ledger_time(const std::string& text);

// The passed pagers `filter` names, in the order they were dealt.
std::vector<Dealing> pagers_to_label(const std::vector<Dealing>& dealings, const LabelFilter& filter);

// The serials of `filter` that name no passed pager.
std::vector<std::string> serials_not_found(const std::vector<Dealing>& labelled, const LabelFilter& filter);

}  // namespace pagerprog::labels
