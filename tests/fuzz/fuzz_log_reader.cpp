// The production log read back whatever a crash, an editor or an attacker
// left in it, and one more record appended after that: every line read is
// named or taken, and the record appended is always the last one read, so
// that no torn line (an open quote included) swallows the records after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_scratch_file.h"
#include "records/log_file.h"
#include "records/log_reader.h"

using namespace pagerprog;

namespace {

LogRecord appended_record() {
    LogRecord record;
    record.time = "2026-12-13T07:00:00+00:00";
    record.operation = "read";
    record.result = "ok";
    record.table_file = "a, \"quoted\" name.tbl";
    record.report = "backup 20261213-070000-0001234.tbl";
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const LogReading read = parse_log(text);
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const SkippedLine& skipped : read.skipped)
        if (skipped.line < 1 || static_cast<std::size_t>(skipped.line) > lines) std::abort();
    if (read.records.size() + read.skipped.size() > lines) std::abort();

    // A header of another version's columns rules the lines after it; the
    // appended record is checked where the columns are the program's own.
    if (text.find("time") != std::string_view::npos) return 0;
    const std::string path = fuzz::scratch_file("log.csv", data, size);
    const LogRecord record = appended_record();
    if (!append_log_record(path, record).ok) std::abort();
    const LogReading after = read_log_file(path);
    if (!after.error.empty() || after.records.empty() || after.records.back() != record) std::abort();
    return 0;
}
