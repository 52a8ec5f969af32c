#pragma once
// Where a write lands: the path with its symbolic links followed the way the
// kernel's protected-symlinks rule follows them, and what is there now.
// Every writer asks here first and opens the answer without following any
// further link, so a link swapped in between is refused, not followed.

#include <optional>
#include <string>

#include "files/system_calls.h"

namespace pagerprog {

struct WritePlace {
    std::string path;                   // links followed
    std::optional<FileStatus> existing;  // nothing when no file is there yet
    std::string error;                  // set when nothing may be written there
};

// In a sticky folder that every user may write (such as /tmp) a link is
// followed only when its owner is this user or the folder's owner: someone
// else's link there may point anywhere its maker chose.
WritePlace place_to_write(const std::string& path);

std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);

// "is a FIFO, not a regular file: ..." for what a writer will not replace.
std::string not_regular_text(unsigned mode, const char* consequence);

}  // namespace pagerprog
