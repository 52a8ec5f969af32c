#pragma once
// The kinds of file a path may name, in the words of the refusals: a FIFO
// opened for reading waits for a writer for ever, and a device or socket
// replaced by a saved file takes the system's own node away.

#include <cstdint>
#include <string>
#include <string_view>

namespace pagerprog {

enum class FileKind { Missing, Regular, Directory, Fifo, CharacterDevice, BlockDevice, Socket, Other };

// The kind in a sentence: "a FIFO", "a directory".
std::string_view kind_name(FileKind kind);

// The kind of an lstat/fstat mode.
FileKind kind_of_mode(unsigned mode);

// The system's reason for an errno, as strerror words it.
std::string system_reason(int error);

}  // namespace pagerprog
