// The Windows form of a folder's lock. Windows locks no byte range of a
// folder, so the lock is held on a file in it, kFolderLockFileName, opened
// (made the first time) and locked with LockFileEx through system_calls().
//
// A named mutex, named from the folder's path, would need no file, but:
// - it is owned by a thread, not by a lock object: a second lock taken on
//   the same thread would find it already its own, and one taken on a
//   worker thread is let go only when that thread ends;
// - one folder has many paths (a mapped drive and its UNC name, a SUBST
//   drive, a junction, short 8.3 names) and each would name another mutex;
// - the Local\ namespace is one logon session's, and other machines on a
//   shared records folder see none of it.
// The byte-range lock of a file is the file's own: every path to it, every
// session and every machine reaching it over the network meet the same
// lock, two handles exclude each other even in one thread, and Windows lets
// go when the holder's handle is closed, which its end does however it
// comes.

#include <cerrno>

#include "files/file_kind.h"
#include "files/file_modes.h"
#include "files/folder_lock.h"

namespace pagerprog {

FolderLock::FolderLock(const std::string& folder)
    : held_on_(std::string("the folder's lock file ") + kFolderLockFileName),
      home_(system_calls().open((folder + "/" + kFolderLockFileName).c_str(), kOpenRead | kOpenCreate,
                                S_IRUSR | S_IWUSR)) {
    if (!home_.valid()) opening_error_ = held_on_ + " cannot be opened: " + system_reason(errno);
}

}  // namespace pagerprog
