#pragma once
// A customer's list of capcodes: RFC 4180 comma-separated values with the
// header line "capcode1,capcode2,holder", one pager a line in the order they
// are to be written. capcode2 and holder may be empty.

#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ledger/capcode_dealer.h"

namespace pagerprog {

inline constexpr const char* kCustomerListHeader = "capcode1,capcode2,holder";

// The list's pagers, or why it cannot be taken (naming the line).
std::variant<std::vector<ListedPager>, std::string> parse_customer_list(std::string_view text);

// Which capcodes a list deals: the 1st in every pager, the 2nd where a line
// gives one (elsewhere the table file's 2nd capcode, which every pager of the
// list then shares).
std::array<bool, 2> rising_of_list(const std::vector<ListedPager>& list);

// The list in the file at `path`, read through the files layer's checks.
std::variant<std::vector<ListedPager>, std::string> read_customer_list(const std::string& path);

}  // namespace pagerprog
