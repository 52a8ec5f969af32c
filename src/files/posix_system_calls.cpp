// The POSIX form of the file code's system calls.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cerrno>

#include "files/system_calls.h"

namespace pagerprog {

namespace {

// Maps the program's kOpen bits onto open(2) flags. Every descriptor gets O_CLOEXEC so that a
// child process inherits none, and O_NOCTTY so that opening a terminal never makes it the
// controlling one. When neither read nor write is asked, the file opens read-only.
int posix_flags(unsigned flags) {
    int out = O_CLOEXEC | O_NOCTTY;
    if ((flags & kOpenRead) && (flags & kOpenWrite)) out |= O_RDWR;
    else if (flags & kOpenWrite) out |= O_WRONLY;
    else out |= O_RDONLY;
    if (flags & kOpenCreate) out |= O_CREAT;
    if (flags & kOpenExclusive) out |= O_EXCL;
    if (flags & kOpenAppend) out |= O_APPEND;
    if (flags & kOpenNoFollow) out |= O_NOFOLLOW;
    if (flags & kOpenNoWait) out |= O_NONBLOCK;
    if (flags & kOpenFolder) out |= O_DIRECTORY;
    // A path-only look discards the flags built above: O_PATH gives a descriptor that fstat
    // accepts but that cannot be read or written, and it keeps only NoFollow.
    if (flags & kOpenPathOnly) out = O_PATH | O_CLOEXEC | (flags & kOpenNoFollow ? O_NOFOLLOW : 0);
    return out;
}

// Fills FileStatus in its declared order: mode, owner, group, size, device and inode.
FileStatus status_of(const struct stat& s) {
    return {static_cast<unsigned>(s.st_mode), static_cast<unsigned>(s.st_uid), static_cast<unsigned>(s.st_gid),
            static_cast<std::int64_t>(s.st_size), static_cast<std::uint64_t>(s.st_dev),
            static_cast<std::uint64_t>(s.st_ino)};
}

// Serves fstat, lstat and stat alike: the FileStatus is filled only on success, and on failure the
// call returns -1 with errno left as the call set it.
template <typename Stat>
int stat_into(FileStatus* status, Stat&& call) {
    struct stat s {};
    if (call(&s) != 0) return -1;
    *status = status_of(s);
    return 0;
}

// Where the file system has no renameat2, a hard link does the same: it
// fails when the name is taken.
int rename_no_replace(const char* from, const char* to) {
    // RENAME_NOREPLACE fails with EEXIST when `to` exists; the link fallback runs only on EINVAL
    // or ENOSYS, which mean the kernel or file system lacks the flag.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // Like the rename, link fails with EEXIST when `to` is taken; on success the old name is then
    // removed.
    if (::link(from, to) != 0) return -1;
    return ::unlink(from);
}

// Aggregate initialisation is positional, so these entries must stay in the order of SystemCalls's
// members.
const SystemCalls kPosix{
    [](const char* path, unsigned flags, unsigned mode) { return ::open(path, posix_flags(flags), mode); },
    [](int fd) { return ::close(fd); },
    [](int fd, FileStatus* status) { return stat_into(status, [fd](struct stat* s) { return ::fstat(fd, s); }); },
    [](const char* path, FileStatus* status) {
        return stat_into(status, [path](struct stat* s) { return ::lstat(path, s); });
    },
    [](const char* path, FileStatus* status) {
        return stat_into(status, [path](struct stat* s) { return ::stat(path, s); });
    },
    [](int fd, void* buffer, unsigned long size) { return static_cast<long>(::read(fd, buffer, size)); },
    [](int fd, void* buffer, unsigned long size, std::int64_t offset) {
        // pread reads at the given offset without moving the descriptor's file position.
        return static_cast<long>(::pread(fd, buffer, size, static_cast<off_t>(offset)));
    },
    [](int fd, const void* buffer, unsigned long size) { return static_cast<long>(::write(fd, buffer, size)); },
    [](int fd) { return ::fsync(fd); },
    [](int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)); },
    [](int fd, unsigned owner, unsigned group) { return ::fchown(fd, owner, group); },
    [](int fd, std::int64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)); },
    [](const char* from, const char* to) { return ::rename(from, to); },
    rename_no_replace,
    [](const char* path, unsigned mode) { return ::mkdir(path, static_cast<mode_t>(mode)); },
    [](const char* path) { return ::unlink(path); },
    [](int fd) { return ::flock(fd, LOCK_EX | LOCK_NB); },
    [](int fd) { return ::flock(fd, LOCK_UN); },
    [](const char* path, char* buffer, unsigned long size) {
        // readlink adds no terminating NUL and returns the number of bytes it placed in the
        // buffer.
        return static_cast<long>(::readlink(path, buffer, size));
    },
    [](int fd) {
        // Reads the status flags and writes them back without O_NONBLOCK, so that writes on the
        // descriptor wait instead of failing with EAGAIN.
        const int flags = ::fcntl(fd, F_GETFL);
        return flags < 0 ? -1 : ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    },
    [](int pid) { return ::kill(pid, 0) == 0 || errno == EPERM ? 1 : 0; },
    [](const char* path) { return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS); },
};

}  // namespace

// The table is a namespace-scope constant, so the returned reference stays valid for the whole
// run.
const SystemCalls& native_system_calls() { return kPosix; }

// The effective user ID, which is the one that file permission checks use.
unsigned effective_user() { return static_cast<unsigned>(::geteuid()); }
int process_number() { return static_cast<int>(::getpid()); }

}  // namespace pagerprog
