#pragma once
// What a pager's label and its line on the hand-over sheet say, from its
// dealing in the ledger: plain text, before any layout.

#include <string>
#include <vector>

#include "ledger/capcode_ledger.h"

namespace pagerprog::labels {

// The capcodes a pager answers to, in the window's seven-digit form
// ("0001234"), 1st capcode first. A dealing from before the ledger kept all
// four capcodes knows only those that rose in its series.
std::vector<std::string> enabled_capcodes(const Dealing& dealing);

// "153.2125 MHz", or empty when the ledger has no channel for the pager.
std::string frequency_text(const Dealing& dealing);
// "1200 baud", or empty likewise.
std::string baud_text(const Dealing& dealing);

// What the barcode holds: "CAPCODES 0001234 0001235 SERIAL SN0042", so that
// a scanner gives both the pager's addresses and its identity.
std::string barcode_text(const Dealing& dealing);

struct LabelText {
    std::string holder;  // may be shortened with an ellipsis to fit
    std::string serial;  // "SN 0042", or empty
    std::vector<std::string> capcodes;
    std::string frequency;
    std::string baud;
    std::string barcode;
};

LabelText label_text(const Dealing& dealing);

}  // namespace pagerprog::labels
