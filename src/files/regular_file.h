#pragma once
// Reading the head of a file that must be a plain file. The file is opened
// without waiting and its descriptor looked at before a byte is read, so a
// FIFO, a device or a directory named by mistake is refused at once instead
// of blocking. The bytes are read once: whatever is checked about the file
// afterwards is checked on what was read, never on the path again.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "files/descriptor.h"

namespace pagerprog {

struct FileHead {
    bool ok = false;
    std::vector<std::uint8_t> bytes;  // at most the bytes asked for
    std::int64_t file_size = 0;       // the whole file's size when it was opened
    std::string error;                // why it failed, in the system's words

    // The size the checks go by when `asked` bytes were asked for: that of
    // the bytes read when the file ended before them, else (a longer file)
    // its size when opened, at least what was read.
    std::int64_t checked_size(std::size_t asked) const {
        const auto read = static_cast<std::int64_t>(bytes.size());
        return bytes.size() < asked ? read : std::max(read, file_size);
    }
};

FileHead read_file_head(const std::string& path, std::size_t max_bytes);

// A plain file opened to be read in pieces anywhere in it (a long log from
// its end), checked the same way as a head read is.
struct OpenedFile {
    Descriptor file;            // not valid when it failed
    std::int64_t size = 0;      // when it was opened
    std::string error;          // why it failed, in the system's words
    int system_error = 0;       // errno of an open that failed, 0 otherwise
};
OpenedFile open_regular_file(const std::string& path);

// Up to `size` bytes from `offset` (fewer where the file ends); false and
// `error` when the system refuses.
bool read_piece(const OpenedFile& opened, std::int64_t offset, std::size_t size, std::string& bytes,
                std::string& error);

}  // namespace pagerprog
