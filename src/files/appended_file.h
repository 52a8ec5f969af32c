#pragma once
// Appending whole lines to a file that several programs (and users sharing a
// bench folder) add to: each append holds a lock on the file for its lines,
// so two appends never interleave, and pushes them to the disk before it
// returns. A new file gets the permissions the user's umask allows, so a
// folder shared by a group stays writable for the group.
//
// Only a regular file is appended to: a FIFO would stop the program until
// someone reads it, a device such as /dev/zero would be read back without
// end, and someone else's link in a shared sticky folder is not followed
// (files/write_place.h).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pagerprog {

struct AppendRules {
    std::string header;  // what a new or empty file begins with
    // What has to come before the lines when the file's last line was cut
    // short (a power cut mid-line), given that line: at least its line end.
    std::function<std::string(std::string_view torn_line)> end_torn_line;
};

// Appends `lines`; the reason, in the system's words, when it could not.
// A write that fails half way is taken back.
std::optional<std::string> append_to_file(const std::string& path, const std::string& lines, const AppendRules& rules);

}  // namespace pagerprog
