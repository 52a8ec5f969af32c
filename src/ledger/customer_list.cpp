/*
 * Reads a customer's capcode list. The file is read with a size cap and split into lines that keep
 * quoted line breaks. Its first line must equal the header exactly, and each later non-empty line
 * becomes a ListedPager from three CSV fields, carrying its file line number. Every failure
 * returns a message naming the list's line instead of throwing.
 */
#include "ledger/customer_list.h"

#include <algorithm>
#include <charconv>

#include "files/regular_file.h"
#include "image/capcode.h"
#include "records/csv.h"

namespace pagerprog {

namespace {

// A list longer than any order a bench programs is a wrong file.
constexpr std::size_t kLargestList = 64 * 1024 * 1024;

// The whole field must be digits that from_chars consumes, so an empty field, "12a" or " 12" is
// refused. A negative value, an out-of-range value or one above kCapcodeMaxEntry is also refused.
std::optional<std::int32_t> capcode_field(std::string_view field) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || value < 0 || value > kCapcodeMaxEntry)
        return std::nullopt;
    return value;
}

// The next line of `text` from `at`, without its line break; a quoted field
// may hold line breaks, so a line ends only outside quotes.
std::string_view next_line(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    bool quoted = false;
    // A doubled quote inside a quoted field toggles twice, so the field stays quoted. A line ends
    // only at CR or LF found outside quotes.
    while (at < text.size() && (quoted || (text[at] != '\n' && text[at] != '\r'))) {
        if (text[at] == '"') quoted = !quoted;
        ++at;
    }
    const std::string_view line = text.substr(start, at - start);
    // A CR followed by LF is taken as one break, so a CRLF file gives no empty lines between
    // entries.
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    return line;
}

}  // namespace

std::variant<std::vector<ListedPager>, std::string> parse_customer_list(std::string_view text) {
    std::vector<ListedPager> pagers;
    std::size_t at = 0;
    int number = 0;
    bool header = true;
    while (at < text.size()) {
        const std::string_view line = next_line(text, at);
        ++number;
        const std::string where = "line " + std::to_string(number) + " of the list";
        if (header) {
            if (line != kCustomerListHeader)
                return where + " is not the header " + std::string(kCustomerListHeader);
            header = false;
            continue;
        }
        if (line.empty()) continue;
        const auto fields = parse_csv_line(line);
        if (!fields || fields->size() != 3) return where + " does not hold three comma-separated fields";
        const auto capcode1 = capcode_field((*fields)[0]);
        if (!capcode1) return where + ": capcode1 \"" + (*fields)[0] + "\" is not a capcode from 0 to 2097151";
        ListedPager pager{*capcode1, std::nullopt, (*fields)[2], number};
        if (!(*fields)[1].empty()) {
            pager.capcode2 = capcode_field((*fields)[1]);
            if (!pager.capcode2) return where + ": capcode2 \"" + (*fields)[1] + "\" is not a capcode from 0 to 2097151";
        }
        pagers.push_back(std::move(pager));
    }
    // The header flag is still set only when no line was read at all, that is, when the text is
    // empty.
    if (header) return std::string("the list is empty: its first line must be ") + kCustomerListHeader;
    if (pagers.empty()) return std::string("the list holds no pager");
    return pagers;
}

std::variant<std::vector<ListedPager>, std::string> read_customer_list(const std::string& path) {
    // Reading one byte beyond the limit shows that a file is too large without reading all of it.
    const FileHead head = read_file_head(path, kLargestList + 1);
    if (!head.ok) return path + ": " + head.error;
    if (head.bytes.size() > kLargestList) return path + ": too large for a list of capcodes";
    const std::string text(head.bytes.begin(), head.bytes.end());
    auto parsed = parse_customer_list(text);
    if (auto* why = std::get_if<std::string>(&parsed)) return path + ": " + *why;
    return parsed;
}

std::array<bool, 2> rising_of_list(const std::vector<ListedPager>& list) {
    // The 1st capcode always rises. The 2nd rises only if some line gives one. For example, lines
    // "5,,a" and "6,7,b" give {true, true}.
    return {true, std::any_of(list.begin(), list.end(), [](const ListedPager& p) { return p.capcode2.has_value(); })};
}

}  // namespace pagerprog
