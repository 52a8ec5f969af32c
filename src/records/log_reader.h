#pragma once
// Reading the production log back. The log may have been edited by hand,
// cut short by a crash or written by a later version with more columns:
// every line that can be read is, columns are found by the header's names,
// and every other line is named and skipped.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/log_record.h"

namespace pagerprog {

struct SkippedLine {
    int line = 0;     // counted from 1, the header included
    std::string why;
};

struct LogReading {
    std::vector<LogRecord> records;  // oldest first
    std::vector<SkippedLine> skipped;
    std::string error;               // the file could not be read at all
};

// The whole text of a log file.
LogReading parse_log(std::string_view text);

// The log file; a file that does not exist yet is an empty log.
LogReading read_log_file(const std::string& path);

// The log read from its start in pieces of `piece_bytes`, each handed to
// `take` with the records and skipped lines of its whole lines and the
// offset of the first line not yet handed: a log of any length costs the
// memory of one piece. An error text when the file cannot be read (a log
// that does not exist yet is an empty one), else empty.
std::string read_log_in_pieces(const std::string& path, std::size_t piece_bytes,
                               const std::function<void(LogReading&, std::int64_t)>& take);

// The log file's last `count` records (oldest first) and the lines skipped
// among them, read from its end: a long log costs what its last lines do.
// The lines read go by the first line's header; a header met on the way
// (two logs joined by hand) has the log read whole instead.
LogReading read_log_tail(const std::string& path, std::size_t count);

// The last `count` records, oldest first.
std::vector<LogRecord> last_records(const LogReading& log, std::size_t count);

}  // namespace pagerprog
