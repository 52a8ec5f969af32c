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

}  // namespace pagerprog
