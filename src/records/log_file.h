#pragma once
// Appending to the production log (files/appended_file.h). Each record is
// written with one write under the file's lock and pushed to the disk before
// the call returns, so a crash can at worst leave a partial last line; the
// next append first ends that line, closing a quote it left open, so the
// damage stays on it (the reader names it and skips it) and never runs into
// the next record.

#include <string>

#include "records/log_record.h"

namespace pagerprog {

struct AppendResult {
    bool ok = false;
    std::string error;  // why not, in the system's words
};

// Adds `record` to the log at `path`, creating the file with its header line.
AppendResult append_log_record(const std::string& path, const LogRecord& record);

}  // namespace pagerprog
