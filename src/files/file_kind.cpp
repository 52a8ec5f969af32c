/*
 * Maps a stat mode's type bits to a FileKind, maps a kind to the words used in refusals, and turns
 * an errno into strerror's text.
 */
#include "files/file_kind.h"

#include "files/file_modes.h"

#include <cstring>

namespace pagerprog {

FileKind kind_of_mode(unsigned mode) {
    switch (mode & S_IFMT) {
        case S_IFREG: return FileKind::Regular;
        case S_IFDIR: return FileKind::Directory;
        case S_IFIFO: return FileKind::Fifo;
        case S_IFCHR: return FileKind::CharacterDevice;
        case S_IFBLK: return FileKind::BlockDevice;
        case S_IFSOCK: return FileKind::Socket;
        // A symbolic link from lstat and any type not listed land here, and kind_name words them
        // as "not a regular file".
        default: return FileKind::Other;
    }
}

std::string_view kind_name(FileKind kind) {
    switch (kind) {
        // kind_of_mode never returns Missing.
        case FileKind::Missing: return "missing";
        case FileKind::Regular: return "a regular file";
        case FileKind::Directory: return "a directory";
        case FileKind::Fifo: return "a FIFO";
        case FileKind::CharacterDevice: return "a character device";
        case FileKind::BlockDevice: return "a block device";
        case FileKind::Socket: return "a socket";
        case FileKind::Other: break;
    }
    return "not a regular file";
}

std::string system_reason(int error) { return std::strerror(error); }

}  // namespace pagerprog
