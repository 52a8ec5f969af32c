#pragma once
// Writing a file that is made a piece at a time: the test page's audio and
// the wire trace.
// - A regular file is replaced whole once the last piece is on the disk
//   (files/safe_save.h), or, for a file read while it grows (the trace),
//   written as it goes so that it ends where the program did.
// - With streams allowed, "-" is the standard output and a FIFO is written
//   into, so the output can be piped into a player or a decoder; neither is
//   ever replaced by a file.
// - A device, a socket or a directory is refused, and so is a regular file
//   that does not hold what this output writes (a table file named by
//   mistake), unless forced.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "files/descriptor.h"
#include "files/safe_save.h"

namespace pagerprog {

struct OutputRules {
    bool streams = false;     // "-" and FIFOs are written into
    bool as_it_goes = false;  // a regular file is written in place as the pieces come
    // Whether a regular file already there holds what this output writes,
    // judged by its first bytes; an empty file always does.
    std::function<bool(std::span<const std::uint8_t> head)> holds_ours;
    std::size_t head_size = 16;
    std::string what_it_holds;  // "a WAV file", for the refusal
    bool force = false;
};

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The reason when nothing may be written at `path`.
    std::optional<std::string> open(const std::string& path, const OutputRules& rules);
    std::optional<std::string> write(std::span<const std::uint8_t> bytes);
    // Pushes what was written to the disk (and puts a replaced file in place).
    std::optional<std::string> finish();
    bool is_stream() const { return stream_fd_ >= 0; }

private:
    enum class Way { Replaced, InPlace, Stream };
    std::optional<std::string> open_stream(const WritePlace& place);
    std::optional<std::string> open_in_place(const WritePlace& place);

    Way way_ = Way::Replaced;
    ReplacedFile replaced_;
    Descriptor own_;          // a FIFO or a file written in place
    int stream_fd_ = -1;      // where the bytes go when not replaced: own_ or the standard output
};

}  // namespace pagerprog
