#include "records/log_file.h"

#include <algorithm>

#include "files/appended_file.h"
#include "records/csv.h"

namespace pagerprog {

namespace {

// RFC 4180 ends every record with CR LF.
constexpr const char* kLineEnd = "\r\n";

// A line a crash cut short inside a quoted field would take every later
// record into that field for a CSV reader: the quote is closed first, so
// the damage stays on that one line (the reader names it and skips it).
std::string end_of_torn_line(std::string_view torn) {
    const bool quote_open = std::count(torn.begin(), torn.end(), '"') % 2 == 1;
    return std::string(quote_open ? "\"" : "") + kLineEnd;
}

}  // namespace

AppendResult append_log_record(const std::string& path, const LogRecord& record) {
    const AppendRules rules{format_csv_line(log_columns()) + kLineEnd, end_of_torn_line};
    if (const auto why = append_to_file(path, format_csv_line(log_fields(record)) + kLineEnd, rules))
        return {false, path + ": " + *why};
    return {true, {}};
}

}  // namespace pagerprog
