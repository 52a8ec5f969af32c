// The Windows form of the file code's system calls. Files are opened with
// CreateFile, so that the share modes are the program's choice, and then
// handed to the C run-time as descriptors, which the file code works with.
//
// - Every file is shared for reading, writing and deleting: a reader (the
//   technician's editor, `pagerprog-cli log`) gets in while the log is being
//   appended, and a saved file can take the place of one that is open.
// - Replacing a file is MoveFileEx with MOVEFILE_REPLACE_EXISTING and
//   MOVEFILE_WRITE_THROUGH: one rename that is on the disk when it returns.
// - The kind of what lies at a path comes from GetFileType: a disk file or
//   folder, a character device (NUL, CON, a COM port) or a pipe.
// - The append lock is a byte range far beyond the end of the file: Windows
//   locks keep out reads of the bytes they cover, and readers must get in.
// - Windows files have no POSIX owner and no permission bits beyond
//   read-only: the read-only attribute stands for a missing write bit.
//
// Every call answers as the POSIX one does: -1 and errno on failure.

#include "files/file_modes.h"
#include "files/system_calls.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>

#include <windows.h>

namespace pagerprog {

namespace {

int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
            return EBUSY;
        case ERROR_LOCK_VIOLATION:
            return EWOULDBLOCK;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        default:
            return EIO;
    }
}

// -1 with errno set from the last Windows error.
int failed_call() {
    errno = errno_of(GetLastError());
    return -1;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

DWORD access_for(unsigned flags) {
    if (flags & kOpenPathOnly)
        return FILE_READ_ATTRIBUTES;
    DWORD access = FILE_READ_ATTRIBUTES;
    if (flags & kOpenRead)
        access |= GENERIC_READ;
    if (flags & kOpenAppend)
        access |= FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES;
    else if (flags & kOpenWrite)
        access |= GENERIC_WRITE;
    return access;
}

DWORD disposition_for(unsigned flags) {
    if ((flags & kOpenCreate) && (flags & kOpenExclusive))
        return CREATE_NEW;
    if (flags & kOpenCreate)
        return OPEN_ALWAYS;
    return OPEN_EXISTING;
}

int crt_flags_for(unsigned flags) {
    int out = _O_BINARY | _O_NOINHERIT;
    if ((flags & kOpenRead) && (flags & (kOpenWrite | kOpenAppend)))
        out |= _O_RDWR;
    else if (flags & (kOpenWrite | kOpenAppend))
        out |= _O_WRONLY;
    else
        out |= _O_RDONLY;
    if (flags & kOpenAppend)
        out |= _O_APPEND;
    return out;
}

// A folder opens only with backup semantics; a file does not mind them.
int open_file(const char* path, unsigned flags, unsigned mode) {
    const DWORD attributes = (flags & kOpenCreate) && !(mode & S_IWUSR) ? FILE_ATTRIBUTE_READONLY
                                                                        : FILE_ATTRIBUTE_NORMAL;
    const HANDLE handle = CreateFileA(path, access_for(flags), kShareAll, nullptr, disposition_for(flags),
                                      attributes | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed_call();
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), crt_flags_for(flags));
    if (fd < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

unsigned permission_bits(DWORD attributes) {
    const unsigned read = S_IRUSR | S_IRGRP | S_IROTH;
    const unsigned write = S_IWUSR | S_IWGRP | S_IWOTH;
    return (attributes & FILE_ATTRIBUTE_READONLY) ? read : read | write;
}

int status_of_handle(HANDLE handle, FileStatus* status) {
    *status = {};
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK: {
            BY_HANDLE_FILE_INFORMATION info{};
            if (!GetFileInformationByHandle(handle, &info))
                return failed_call();
            const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            status->mode = (folder ? S_IFDIR | S_IXUSR | S_IXGRP | S_IXOTH : S_IFREG) |
                           permission_bits(info.dwFileAttributes);
            status->size = folder ? 0
                                  : static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                                              info.nFileSizeLow);
            status->device = info.dwVolumeSerialNumber;
            status->inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
            return 0;
        }
        case FILE_TYPE_CHAR: status->mode = S_IFCHR | S_IRUSR | S_IWUSR; return 0;
        case FILE_TYPE_PIPE: status->mode = S_IFIFO | S_IRUSR | S_IWUSR; return 0;
        default: return 0;  // a kind the file code calls "other"
    }
}

int status_of_path(const char* path, FileStatus* status) {
    const HANDLE handle = CreateFileA(path, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed_call();
    const int result = status_of_handle(handle, status);
    CloseHandle(handle);
    return result;
}

long read_at(int fd, void* buffer, unsigned long size, std::int64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    if (!ReadFile(handle_of(fd), buffer, static_cast<DWORD>(size), &got, &at) && GetLastError() != ERROR_HANDLE_EOF)
        return failed_call();
    return static_cast<long>(got);
}

int set_read_only(int fd, unsigned mode) {
    FILE_BASIC_INFO info{};
    const HANDLE handle = handle_of(fd);
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info))
        return failed_call();
    const DWORD wanted = (mode & S_IWUSR) ? info.FileAttributes & ~FILE_ATTRIBUTE_READONLY
                                          : info.FileAttributes | FILE_ATTRIBUTE_READONLY;
    if (wanted == info.FileAttributes)
        return 0;
    info.FileAttributes = wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
    return SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info) ? 0 : failed_call();
}

// A folder's entries are on the disk once the MoveFileEx that changed them
// has returned (MOVEFILE_WRITE_THROUGH): there is nothing left to push, and
// Windows would refuse to flush a folder opened for reading.
int flushed(int fd) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle_of(fd), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    return _commit(fd);
}

int moved(const char* from, const char* to, DWORD how) {
    return MoveFileExA(from, to, how | MOVEFILE_WRITE_THROUGH) ? 0 : failed_call();
}

// ReplaceFile puts the new file in the old one's place even while another
// program holds the old one open (shared for deleting), where a plain move
// is refused; a file not there yet is moved into place.
int replaced(const char* from, const char* to) {
    if (ReplaceFileA(to, from, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return 0;
    if (GetLastError() != ERROR_FILE_NOT_FOUND)
        return failed_call();
    return moved(from, to, MOVEFILE_REPLACE_EXISTING);
}

// The lock's byte range, beyond any file the program writes.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

int lock_range(int fd, bool take) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    const HANDLE handle = handle_of(fd);
    const BOOL done = take ? LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)
                           : UnlockFileEx(handle, 0, 1, 0, &at);
    return done ? 0 : failed_call();
}

int process_alive(int pid) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED ? 1 : 0;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running ? 1 : 0;
}

const SystemCalls kWin32{
    open_file,
    [](int fd) { return _close(fd); },
    [](int fd, FileStatus* status) { return status_of_handle(handle_of(fd), status); },
    status_of_path,  // no symbolic links to look at instead of following
    status_of_path,
    [](int fd, void* buffer, unsigned long size) { return static_cast<long>(_read(fd, buffer, size)); },
    read_at,
    [](int fd, const void* buffer, unsigned long size) { return static_cast<long>(_write(fd, buffer, size)); },
    flushed,
    set_read_only,
    [](int, unsigned, unsigned) { return 0; },  // no owners to keep
    [](int fd, std::int64_t size) {
        const errno_t error = _chsize_s(fd, size);
        errno = error;
        return error == 0 ? 0 : -1;
    },
    replaced,
    [](const char* from, const char* to) { return moved(from, to, 0); },
    [](const char* path, unsigned) { return CreateDirectoryA(path, nullptr) ? 0 : failed_call(); },
    [](const char* path) { return DeleteFileA(path) ? 0 : failed_call(); },
    [](int fd) { return lock_range(fd, true); },
    [](int fd) { return lock_range(fd, false); },
    [](const char*, char*, unsigned long) -> long {
        errno = EINVAL;  // not a link
        return -1;
    },
    [](int) { return 0; },  // opens never wait here
    process_alive,
    [](const char* path) { return _access(path, 2); },
};

}  // namespace

const SystemCalls& native_system_calls() { return kWin32; }

unsigned effective_user() { return 0; }
int process_number() { return static_cast<int>(GetCurrentProcessId()); }

}  // namespace pagerprog
