#include "files/folder_lock.h"

#include <cerrno>

#include "files/file_kind.h"

namespace pagerprog {

FolderLocking FolderLock::try_take() {
    if (system_calls().try_lock(home_.get()) == 0) {
        taken_ = true;
        return FolderLocking::Taken;
    }
    if (errno == EWOULDBLOCK || errno == EAGAIN) return FolderLocking::HeldElsewhere;
    refusal_ = held_on_ + " cannot be locked: " + system_reason(errno);
    return FolderLocking::Refused;
}

// Closing alone lets go too; unlocking first frees the lock at once, where
// Windows may take its time over the locks of a closed file.
FolderLock::~FolderLock() {
    if (taken_) system_calls().unlock(home_.get());
}

}  // namespace pagerprog
