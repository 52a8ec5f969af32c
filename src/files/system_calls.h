#pragma once
// The few system calls the file code makes, behind one table. Tests put a
// layer in front of it that fails a chosen call (a full disk, an fsync or a
// chmod refused) and then see what the program did about it; each system
// fills the table in its own file (posix_system_calls.cpp).
//
// Every call answers as the POSIX one does: -1 and errno on failure.

#include <cstdint>

namespace pagerprog {

// What fstat and lstat tell, in the program's own terms.
struct FileStatus {
    unsigned mode = 0;  // kind and permission bits, as st_mode
    unsigned owner = 0;
    unsigned group = 0;
    std::int64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// How open() is to treat the path, beyond reading or writing.
enum OpenFlag : unsigned {
    kOpenRead = 1u << 0,
    kOpenWrite = 1u << 1,
    kOpenCreate = 1u << 2,     // make it when missing
    kOpenExclusive = 1u << 3,  // and only then
    kOpenAppend = 1u << 4,
    kOpenNoFollow = 1u << 5,   // a link at the last step is refused
    kOpenNoWait = 1u << 6,     // never wait for a FIFO's other end nor a device
    kOpenFolder = 1u << 7,     // a folder, opened to be synced
    kOpenPathOnly = 1u << 8,   // only to look at: no driver sees the open
};

struct SystemCalls {
    int (*open)(const char* path, unsigned flags, unsigned mode);
    int (*close)(int fd);
    int (*fstat)(int fd, FileStatus* status);
    int (*lstat)(const char* path, FileStatus* status);
    int (*stat)(const char* path, FileStatus* status);
    long (*read)(int fd, void* buffer, unsigned long size);
    long (*pread)(int fd, void* buffer, unsigned long size, std::int64_t offset);
    long (*write)(int fd, const void* buffer, unsigned long size);
    int (*fsync)(int fd);
    int (*fchmod)(int fd, unsigned mode);
    int (*fchown)(int fd, unsigned owner, unsigned group);
    int (*ftruncate)(int fd, std::int64_t size);
    int (*rename)(const char* from, const char* to);
    int (*rename_no_replace)(const char* from, const char* to);  // EEXIST when `to` is there
    int (*mkdir)(const char* path, unsigned mode);
    int (*unlink)(const char* path);
    int (*try_lock)(int fd);  // a whole-file lock of its own, not waited for
    int (*unlock)(int fd);
    long (*readlink)(const char* path, char* buffer, unsigned long size);
    int (*wait_blocking)(int fd);  // later reads and writes wait again
    int (*process_alive)(int pid);  // 1 when it runs, 0 when not
    int (*may_write)(const char* path);  // 0 when this process's rights allow writing it
};

// The table in use: the system's own unless a test has put another in front.
const SystemCalls& system_calls();
// The system's own table.
const SystemCalls& native_system_calls();

// Puts `calls` in front for as long as it lives (tests).
class SystemCallsReplaced {
public:
    explicit SystemCallsReplaced(const SystemCalls& calls);
    ~SystemCallsReplaced();
    SystemCallsReplaced(const SystemCallsReplaced&) = delete;
    SystemCallsReplaced& operator=(const SystemCallsReplaced&) = delete;

private:
    const SystemCalls* previous_;
};

// The process's own numbers, for the ownership rules.
unsigned effective_user();
int process_number();

}  // namespace pagerprog
