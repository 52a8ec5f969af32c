// The POSIX form of a folder's lock: flock on the folder's own descriptor.
// Nothing is written in the folder, a folder that may only be read can be
// locked, and the kernel lets go when the last descriptor of the holder is
// closed, which its end does however it comes.

#include <cerrno>

#include "files/file_kind.h"
#include "files/folder_lock.h"

namespace pagerprog {

FolderLock::FolderLock(const std::string& folder)
    : held_on_("the folder"), home_(system_calls().open(folder.c_str(), kOpenRead | kOpenFolder, 0)) {
    if (!home_.valid()) opening_error_ = held_on_ + " cannot be opened: " + system_reason(errno);
}

}  // namespace pagerprog
