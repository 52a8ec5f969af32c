#pragma once
// A lock on a folder that one program at a time holds: it goes with its
// holder however the holder ends (closed, crashed or killed), so none is
// ever left behind to be cleared by hand; and it is tried without waiting,
// so a program that finds it held can say what it waits for. Each system
// holds it on a thing of its own (posix_folder_lock.cpp,
// win32_folder_lock.cpp); every call goes through system_calls().

#include <string>

#include "files/descriptor.h"

namespace pagerprog {

enum class FolderLocking {
    Taken,           // this lock holds it now
    HeldElsewhere,   // another lock holds it, in this program or another
    Refused,         // the system will not lock it: waiting would never end
};

class FolderLock {
public:
    // Opens what the lock is held on, without taking it yet.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Empty when it was opened; else why not, as "the folder cannot be
    // opened: No such file or directory".
    const std::string& opening_error() const { return opening_error_; }
    FolderLocking try_take();
    // Why the last try_take was refused, as "the folder cannot be locked:
    // ...".
    const std::string& refusal() const { return refusal_; }

private:
    std::string held_on_;  // what the texts name: "the folder", or its lock file
    Descriptor home_;
    bool taken_ = false;
    std::string opening_error_;
    std::string refusal_;
};

// The file that holds a folder's lock where a folder itself cannot be
// locked (Windows). It stays in the folder for good: removed when one
// holder lets go, it would leave a program that had it open already
// holding a lock on a file no later program opens.
inline constexpr const char* kFolderLockFileName = "pagerprog.lock";

}  // namespace pagerprog
