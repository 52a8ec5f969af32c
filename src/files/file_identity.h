#pragma once
// Which names are one file: a table file and the page written from it, a
// serial adapter under its /dev/serial/by-id link and under ttyUSB0. Files
// are looked at without being opened for real, so no driver sees the look
// (opening a serial port raises its DTR line).

#include <optional>
#include <string>
#include <vector>

#include "files/system_calls.h"

namespace pagerprog {

bool same_identity(const FileStatus& a, const FileStatus& b);

// What the file `path` names is, its links followed; nothing when it cannot be looked at.
std::optional<FileStatus> identity_of(const std::string& path);

// Whether the two paths name one file.
bool same_file(const std::string& a, const std::string& b);

// The names in order, each file named once (by its first name); a name that
// cannot be looked at is kept, for its use to say why.
std::vector<std::string> one_name_per_file(const std::vector<std::string>& names);

}  // namespace pagerprog
